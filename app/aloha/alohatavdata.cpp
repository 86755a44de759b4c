/*
 * Builds the payroll data cache around a factory that makes stable connections with the given
 * redirection.
 */
#include "app/aloha/alohatavdata.h"

#include "common/tavapi/stabletavapiconnection.h"

namespace tai {

std::unique_ptr<TTavData> NewAlohaTavData(ICommonLoggerPtr logger, TRedirectionProvider redirection,
                                          bool companyData) {
  auto data = std::make_unique<TTavData>(
      std::move(logger),
      [redirection](const TTavAPIConnectionParam& p, ICommonLoggerPtr l) {
        // The provider was captured by copy, so later connections do not depend on the caller's
        // argument.
        return std::make_shared<TStableTavAPIConnection>(p, std::move(l), redirection);
      },
      redirection);
  if (companyData)
    for (const TTavDSDesc& d : {kTmpPrDesc, kPrBatchDesc, kCoEDCodesDesc, kCoJobsDesc, kCustomDBDTDesc})
      data->RegisterDataset(d);
  return data;
}

}  // namespace tai
