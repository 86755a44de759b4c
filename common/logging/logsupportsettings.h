// Where packed logs go and how they are protected: the archive password and
// the support mail address(es), kept as settings of the program so that a
// bureau can set its own. Neither is ever logged or shown.
//
// Stored values, below the settings root:
//   LogSupport\ArchivePassword  the packed log archive's password
//   LogSupport\SupportAddress   the recipients of the log mail, one per line
// An absent or empty value means the default below.
#pragma once

#include <string>

#include "common/base/kwsettings.h"

namespace tai {

inline constexpr const char* kDefaultArchivePassword = "Quenvale9";
inline constexpr const char* kDefaultSupportAddress = "support@quenvale.com";

struct TLogSupportSettings {
  std::string ArchivePassword = kDefaultArchivePassword;
  std::string SupportAddress = kDefaultSupportAddress;
};

TLogSupportSettings LoadLogSupportSettings(IkwSettings& settings);

}  // namespace tai
