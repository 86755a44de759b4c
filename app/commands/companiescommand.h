// "tavlora-aloha-import companies": connects to the payroll server and
// lists its clients and their companies, without a display.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "common/tavapi/tavapiconnection.h"

namespace tai {

// Prints one line per client ("HERON  Heron Restaurant Group") and one per
// company below it ("  101  Heron Grill"). Returns 0, or 1 after an error
// (its message on `err`), 2 for a usage error.
int RunCompaniesCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                        TRedirectionProvider redirection = OpenRedirection);

}  // namespace tai
