// What the commands that talk to the payroll server share.
#pragma once

#include <memory>
#include <string>

#include "common/logging/commonloggerkeeper.h"
#include "common/tavapiconnection.h"
#include "common/tavdata.h"

namespace tai {

// "HOST" or "HOST:PORT" into the parameters; false for a port that is not a
// number from 1 to 65535, or a missing one when `portRequired`.
bool ParseServerArgument(const std::string& text, TTavAPIConnectionParam& params, bool portRequired = false);

// The company data cache over stable connections with the redirection given;
// with `companyData`, the payroll, batch and code lists of the main window are
// registered too.
std::unique_ptr<TTavData> NewCommandTavData(const TCommonLoggerKeeper& keeper, TRedirectionProvider redirection,
                                            bool companyData);

}  // namespace tai
