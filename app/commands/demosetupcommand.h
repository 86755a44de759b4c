// "tavlora-aloha-import demo-setup": stores the connection settings and the
// demo company's mappings for the demo payroll server, through the same
// pages and settings code the operator uses. For the demo only.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "common/base/kwsettings.h"
#include "common/tavapi/tavapiconnection.h"

namespace tai {

int RunDemoSetupCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                        IkwSettings& settings, TRedirectionProvider redirection = OpenRedirection);
int RunDemoSetupCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                        std::ostream& err);

}  // namespace tai
