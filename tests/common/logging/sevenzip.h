// Test helper: the 7-Zip program of this platform's build (TAI_SEVEN_ZIP,
// set by the test build: Debian's on Linux, the one the installer ships on
// Windows).
#pragma once

#include <string>

namespace tai::test {

inline const std::string kSevenZip = TAI_SEVEN_ZIP;

}  // namespace tai::test
