// Which import journal the program records in: once this computer has
// joined a team (a team database's address is stored), the team's journal
// in the team database; otherwise this user's journal file, as without a
// team. Callers never ask which one answers.
#pragma once

#include <string>

#include "app/journal/importjournal.h"
#include "app/team/teamjournal.h"
#include "common/base/kwsettings.h"
#include "common/tavapi/secretstore.h"

namespace tai {

// `store` gives the team database's saved password. When the team
// database cannot be reached, `withoutTeam` (when given) may let the import
// be recorded on this PC, to be added to the team's journal once the
// database can be reached again. Raises when the stored team settings
// cannot be used (an address that does not read, a saved password the
// store does not give): then nothing may be imported.
IImportJournalPtr OpenImportJournal(IkwSettings& settings, ISecretStore& store, TWithoutTeamJournal withoutTeam = {});

// Where this PC keeps the imports it recorded while the team database
// could not be reached: beside the user's journal, "team-pending.journal".
std::string PendingTeamJournalPath();

// The question the window asks before recording an import on this PC
// (No by default), with the reason the team database cannot be used.
std::string WithoutTeamJournalQuestion(const std::string& reason);

}  // namespace tai
