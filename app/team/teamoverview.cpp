#include "app/team/teamoverview.h"

#include "app/team/teamschema.h"

namespace tai {

TTeamOverview ReadTeamOverview(TPgConnection& connection) {
  RequireUsableTeamSchema(connection);
  TTeamOverview overview;
  overview.Role = connection.Role();
  overview.SchemaVersion = TeamSchemaVersion(connection);
  overview.JournalImports = connection.Exec("SELECT count(*) FROM tavlora.journal_import").Integer(0, 0);
  const TPgResult mappings = connection.Exec(
      "SELECT (SELECT count(DISTINCT (server, cl_nbr)) FROM tavlora.mapping_page), "
      "(SELECT count(DISTINCT (server, cl_nbr, co_nbr)) FROM tavlora.mapping_page WHERE co_nbr <> 0), "
      "(SELECT count(*) FROM tavlora.mapping_match), (SELECT count(*) FROM tavlora.learned_pair)");
  overview.MappedClients = mappings.Integer(0, 0);
  overview.MappedCompanies = mappings.Integer(0, 1);
  overview.Matches = mappings.Integer(0, 2);
  overview.LearnedPairs = mappings.Integer(0, 3);
  return overview;
}

std::string TeamSharesText(const TTeamOverview& overview) {
  const auto count = [](int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text = overview.MappedClients == 0
                         ? "no mappings yet"
                         : "the mappings of " + count(overview.MappedClients, "client", "clients") + " and " +
                               count(overview.MappedCompanies, "company", "companies") + " (" +
                               count(overview.Matches, "match", "matches") + ")";
  if (overview.LearnedPairs > 0) text += ", " + count(overview.LearnedPairs, "learned pair", "learned pairs");
  return text + ", and the team's journal records " + count(overview.JournalImports, "import", "imports");
}

}  // namespace tai
