#include "app/commands/commandsupport.h"

#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

bool ParseServerArgument(const std::string& text, TTavAPIConnectionParam& params, bool portRequired) {
  const size_t colon = text.rfind(':');
  params.APIServerAddress = text.substr(0, colon);
  if (colon == std::string::npos) return !portRequired && !params.APIServerAddress.empty();
  int64_t port;
  if (!TryStrToInt64(text.substr(colon + 1), port) || port < 1 || port > 65535) return false;
  params.APIServerPort = static_cast<int32_t>(port);
  return !params.APIServerAddress.empty();
}

}  // namespace tai
