// What a team database holds for the team, in a few words: the role this
// computer logs in as, the schema's version and what the team shares.
#pragma once

#include <cstdint>
#include <string>

#include "app/team/pgconnection.h"

namespace tai {

struct TTeamOverview {
  std::string Role;           // the role the session logged in as
  int SchemaVersion = 0;
  int64_t JournalImports = 0;  // the imports the team's journal records
};

// Checks the schema (RequireUsableTeamSchema: none yet, an older or a newer
// one raises) and reads what the team shares.
TTeamOverview ReadTeamOverview(TPgConnection& connection);

// "the team's journal records 3 imports"
std::string TeamSharesText(const TTeamOverview& overview);

}  // namespace tai
