/*
 * Reads both support settings, keeping the default already in the result wherever the stored value
 * comes back empty.
 */
#include "common/logging/logsupportsettings.h"

namespace tai {

TLogSupportSettings LoadLogSupportSettings(IkwSettings& settings) {
  TLogSupportSettings result;
  std::string password = settings.GetAsString("LogSupport\\ArchivePassword");
  if (!password.empty()) result.ArchivePassword = password;
  std::string address = settings.GetAsString("LogSupport\\SupportAddress");
  if (!address.empty()) result.SupportAddress = address;
  return result;
}

}  // namespace tai
