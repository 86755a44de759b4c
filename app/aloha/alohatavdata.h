// The company data cache of this program: stable connections to the payroll
// server, with the redirection naming the queries, the client certificate and
// the trusted roots.
#pragma once

#include <memory>

#include "common/logging/logger.h"
#include "common/tavapi/tavapiconnection.h"
#include "common/tavapi/tavdata.h"

namespace tai {

// With `companyData`, the payroll, batch and code lists of the main window
// ("TMP_PR", "PR_BATCH", "CO_E_D_CODES", "CO_JOBS", "CUSTOM_DBDT") are
// registered too.
std::unique_ptr<TTavData> NewAlohaTavData(ICommonLoggerPtr logger, TRedirectionProvider redirection,
                                          bool companyData);

}  // namespace tai
