// "tavlora-aloha-import journal": lists the imports the import journal
// records, without a display.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/journal/importjournal.h"

namespace tai {

// One line for an entry: when it was begun, the server, the batch, the
// client and company, each file (with the start of its SHA-256), the lines
// sent and the answer.
std::string JournalEntryLine(const TJournalEntry& entry);

// The subcommand with its arguments (after "journal"): [--batch BATCH#]
// [--file FILE]. Each matching entry is one line on `out`, oldest first;
// each damaged line of the journal is reported on `err` (and skipped).
// Returns 0, 1 when the journal cannot be read, 2 for a usage error (with
// the usage text on `err`).
int RunJournalCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      IImportJournal& journal);

// The command on the user's journal.
int RunJournalCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tai
