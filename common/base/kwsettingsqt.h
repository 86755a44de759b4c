// The current user's settings store as the program keeps it: QSettings in
// its native format. On Windows that is the registry key
// HKEY_CURRENT_USER\Software\<organisation>\<application>; on Linux the file
// <config directory>/<organisation>/<application>.conf, where the config
// directory is $XDG_CONFIG_HOME (or ~/.config) unless SetUserSettingsDirectory
// chose another. The file is private to the user (mode 0600 after every
// write, its folder 0700 when the store creates it).
//
// The application's store: organisation "Quenvale", application the
// executable's file name without extension, root key path
// "Software\Quenvale\<application>\".
#pragma once

#include <memory>
#include <string>

#include "common/base/kwregistryaccessor.h"
#include "common/base/kwsettings.h"

namespace tai {

inline constexpr const char* kSettingsOrganization = "Quenvale";

// An accessor of the user's hive that reaches the keys at and below
// "Software\<organisation>\<application>" (letter case ignored, "\" or "/"
// between names); other keys never open. QSettings cannot keep an empty key:
// a key exists while it holds a value or a subkey. The default value of a key
// (the empty name) is kept under the name "Default", as QSettings does in the
// Windows registry.
std::unique_ptr<IkwRegistryAccessor> NewQtRegistryAccessor(const std::string& organization,
                                                           const std::string& application);

// The store of one application of the organisation, rooted at
// "Software\<organisation>\<application>\".
IkwSettingsPtr NewUserSettings(const std::string& organization, const std::string& application);

// The application's store (see above).
IkwSettingsPtr NewApplicationSettings();

// The application name the program's settings are kept under: the
// executable's file name without its extension.
std::string SettingsApplicationName();

// Where the settings of every store created from now on live: the folder
// that holds the "<organisation>" folders (a test's or a demo's private
// directory). On Windows the stores are then INI files there
// ("<organisation>\<application>.ini") instead of registry keys.
void SetUserSettingsDirectory(const std::string& directory);

// The settings file of an application (Linux), or the registry path it maps
// to (Windows).
std::string UserSettingsFileName(const std::string& organization, const std::string& application);

// The bureau's own Auto-map words: "<application>-words.txt" in the folder
// of the application's settings file (Linux).
std::string MatchWordsFileName();

}  // namespace tai
