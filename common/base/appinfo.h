// The program's name as the operator sees it, its build number and the
// window caption made of them.
#pragma once

#include <string>

namespace tai {

inline constexpr const char* kApplicationTitle = "Tavlora Aloha Import";
inline constexpr int kBuildNumber = 2642;

// The "major.minor" file version of the running program: empty until the
// executable tells it (a program without version information).
std::string ApplicationFileVersion();
void SetApplicationFileVersion(const std::string& majorMinor);

// The main window's caption: title, a blank, the version, ".0.", the build
// number, a blank and the edition ("Tavlora Aloha Import 1.4.0.2642 ").
std::string MainWindowCaption(const std::string& title, const std::string& majorMinorVersion, int buildNumber,
                              const std::string& edition);

}  // namespace tai
