#include "app/team/teamoverview.h"

#include "app/team/teamschema.h"

namespace tai {

TTeamOverview ReadTeamOverview(TPgConnection& connection) {
  RequireUsableTeamSchema(connection);
  TTeamOverview overview;
  overview.Role = connection.Role();
  overview.SchemaVersion = TeamSchemaVersion(connection);
  overview.JournalImports = connection.Exec("SELECT count(*) FROM tavlora.journal_import").Integer(0, 0);
  return overview;
}

std::string TeamSharesText(const TTeamOverview& overview) {
  const int64_t n = overview.JournalImports;
  return "the team's journal records " + std::to_string(n) + (n == 1 ? " import" : " imports");
}

}  // namespace tai
