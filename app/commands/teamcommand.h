// "tavlora-aloha-import team": a bureau's team database. `team setup` makes
// or upgrades its schema, `team join` makes this computer use it (the
// address in the settings, the password in the desktop's secret store),
// `team status` says what it is connected to, `team share` copies this
// computer's mappings the team lacks, `team history` lists the changes of a
// client's mappings, `team leave` ends that.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "common/base/kwsettings.h"

namespace tai {

// Returns 0 when done, 1 after an error (its message on `err`; nothing was
// stored), 2 for a usage error. `team status` returns 1 when the database
// of the team this computer joined cannot be used now.
int RunTeamCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                   IkwSettings& settings);
// The same with the application's settings.
int RunTeamCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tai
