// The application key: the first parameter of every connect call, which
// tells the payroll server which program connects. A setting with a default,
// so that an installation can change it without a new build.
#pragma once

#include <string>

namespace tai {

// "TAVLORA-ALOHA-IMPORT" unless SetTavApplicationKey changed it.
const std::string& TavApplicationKey();
void SetTavApplicationKey(std::string key);

}  // namespace tai
