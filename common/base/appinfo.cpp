/*
 * Keeps one process-wide version string, read and replaced through the same slot, and formats
 * window captions from values the caller passes in.
 */
#include "common/base/appinfo.h"

#include "common/base/format.h"

namespace tai {

namespace {
std::string& FileVersionSlot() {
  // Constructed on first use, so even static initializers elsewhere can call in.
  static std::string version;
  return version;
}
}  // namespace

std::string ApplicationFileVersion() { return FileVersionSlot(); }

void SetApplicationFileVersion(const std::string& majorMinor) { FileVersionSlot() = majorMinor; }

std::string MainWindowCaption(const std::string& title, const std::string& majorMinorVersion, int buildNumber,
                              const std::string& edition) {
  return Format("%s %s.0.%d %s", {title, majorMinorVersion, buildNumber, edition});
}

}  // namespace tai
