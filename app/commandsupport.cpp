/*
 * Turns a server argument into connection parameters and builds the data cache whose connections
 * are made on demand by a factory.
 */
#include "app/commandsupport.h"

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/stabletavapiconnection.h"

namespace tai {

bool ParseServerArgument(const std::string& text, TTavAPIConnectionParam& params, bool portRequired) {
  // The last colon parts host and port: "host:8080" gives host and 8080, ":8080" fails for want of
  // a host. Without a colon the port in params is left as it was.
  const size_t colon = text.rfind(':');
  params.APIServerAddress = text.substr(0, colon);
  if (colon == std::string::npos) return !portRequired && !params.APIServerAddress.empty();
  int64_t port;
  if (!TryStrToInt64(text.substr(colon + 1), port) || port < 1 || port > 65535) return false;
  params.APIServerPort = static_cast<int32_t>(port);
  return !params.APIServerAddress.empty();
}

std::unique_ptr<TTavData> NewCommandTavData(const TCommonLoggerKeeper& keeper, TRedirectionProvider redirection,
                                            bool companyData) {
  auto data = std::make_unique<TTavData>(
      keeper.LoggerPtr(),
      [redirection](const TTavAPIConnectionParam& p, ICommonLoggerPtr l) {
        return std::make_shared<TStableTavAPIConnection>(p, std::move(l), redirection);
      },
      redirection);
  if (companyData)
    for (const TTavDSDesc& d : {kTmpPrDesc, kPrBatchDesc, kCoEDCodesDesc, kCoJobsDesc, kCustomDBDTDesc})
      data->RegisterDataset(d);
  return data;
}

}  // namespace tai
