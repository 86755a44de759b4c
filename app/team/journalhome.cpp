#include "app/team/journalhome.h"

#include "app/team/teamsettings.h"
#include "common/base/commonfunctions.h"

namespace tai {

IImportJournalPtr OpenImportJournal(IkwSettings& settings, ISecretStore& store, TWithoutTeamJournal withoutTeam) {
  std::optional<TPgAddress> team;
  try {
    team = TeamDatabaseAddress(settings, store);
  } catch (const std::exception& e) {
    throw EImportJournalError(std::string("The team's import journal cannot be used: ") + e.what());
  }
  if (team) return std::make_shared<TTeamImportJournal>(*team, PendingTeamJournalPath(), std::move(withoutTeam));
  return TImportJournal::OpenUserJournal();
}

std::string PendingTeamJournalPath() {
  const std::string journal = TImportJournal::UserJournalPath();
  return Utf8FromPath(PathFromUtf8(journal).parent_path() / "team-pending.journal");
}

std::string WithoutTeamJournalQuestion(const std::string& reason) {
  return reason +
         "\n\nImport all the same? The import is then recorded on this PC only, and added to the team's journal "
         "once the team database can be reached again; meanwhile the other clerks' programs do not know of it.";
}

}  // namespace tai
