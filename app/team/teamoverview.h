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
  int64_t MappedClients = 0, MappedCompanies = 0;  // that have mappings or options
  int64_t Matches = 0;                              // on every mapping page
  int64_t LearnedPairs = 0;                         // Auto-map kept or refused
  int64_t JournalImports = 0;  // the imports the team's journal records
};

// Checks the schema (RequireUsableTeamSchema: none yet, an older or a newer
// one raises) and reads what the team shares.
TTeamOverview ReadTeamOverview(TPgConnection& connection);

// "the mappings of 2 clients and 3 companies (148 matches), 40 learned pairs,
// and the team's journal records 3 imports"; "no mappings yet, and the
// team's journal records 0 imports"
std::string TeamSharesText(const TTeamOverview& overview);

}  // namespace tai
