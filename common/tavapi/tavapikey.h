// The application key: the first parameter of every connect call, which
// tells the payroll server which program connects. A setting with a default,
// so that an installation can change it without a new build: the value
// "TavloraConnection\ApplicationKey" of the settings store, applied at
// start-up (ApplyStoredApplicationKey, connectionsettings.h).
#pragma once

#include <string>

namespace tai {

inline constexpr const char* kDefaultTavApplicationKey = "TAVLORA-ALOHA-IMPORT";

// kDefaultTavApplicationKey unless SetTavApplicationKey changed it.
const std::string& TavApplicationKey();
void SetTavApplicationKey(std::string key);

}  // namespace tai
