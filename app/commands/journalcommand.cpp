#include "app/commands/journalcommand.h"

#include "app/commands/commandsupport.h"
#include "app/team/journalhome.h"
#include "common/base/kwsettingsqt.h"
#include "common/logging/commonloggerkeeper.h"

#include "common/base/commonfunctions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

const char* const kUsage =
    "usage: tavlora-aloha-import journal [--batch BATCH#] [--file FILE]\n"
    "Lists the imports the import journal records, oldest first, one a line: when it was sent, the\n"
    "server, the batch, the client and company, the files (with the start of their SHA-256), the\n"
    "check lines sent and the server's answer, or \"may have been received\" when no answer came back.\n"
    "--batch keeps the imports into one batch (its internal number); --file those of a file, named as\n"
    "it was imported, by its name alone, or (a file that exists) by its content. Damaged lines of the\n"
    "journal are reported on standard error and skipped (those an import was allowed past say so).\n"
    "Exit status: 0 listed, 1 the journal cannot be read, 2 usage error.\n";

// An option that comes last without its value falls through to "unexpected argument". When an
// option is repeated, the last value wins. After a failure the filter may be partly filled.
bool Parse(const std::vector<std::string>& args, TJournalFilter& filter, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--batch" && hasValue) {
      int64_t n;
      // The index moves on to the value here, so the message below quotes the value and not the
      // option.
      if (!TryStrToInt64(args[++i], n) || n <= 0 || n > INT32_MAX) {
        error = "not a batch number: " + args[i];
        return false;
      }
      filter.Batch = static_cast<int32_t>(n);
    } else if (arg == "--file" && hasValue) {
      filter.File = args[++i];
    } else {
      error = "unexpected argument " + arg;
      return false;
    }
  }
  return true;
}

std::string AnswerColumn(const TJournalEntry& entry) {
  return entry.State == TJournalState::NoAnswer ? "may have been received (no answer recorded)"
                                                : OneLine(JournalAnswerText(entry));
}

}  // namespace

std::string JournalEntryLine(const TJournalEntry& entry) {
  std::vector<std::string> files;
  for (const TJournalFile& file : entry.Files) files.push_back(file.Name + " (" + file.SHA256.substr(0, 12) + ")");
  std::string line = Format("%s  %s  batch %d  client %s company %s (%s)  %s  %d line%s  %s",
                            {entry.When, entry.Server, entry.Batch, entry.ClientNumber, entry.CompanyNumber,
                             entry.CompanyName, JoinStrings(files, ", "), entry.Lines, entry.Lines == 1 ? "" : "s",
                             AnswerColumn(entry)});
  // The team's journal says who recorded each import, and where.
  if (!entry.DatabaseRole.empty())
    line += Format("  by %s on %s (database role %s)", {entry.OsUser, entry.Computer, entry.DatabaseRole});
  return line;
}

int RunJournalCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      IImportJournal& journal) {
  TJournalFilter filter;
  std::string usageError;
  if (!Parse(args, filter, usageError)) {
    err << "tavlora-aloha-import journal: " << usageError << "\n" << kUsage;
    return 2;
  }
  try {
    const TJournalContents contents = journal.List(filter);
    for (const TJournalDamage& damage : contents.Damaged) {
      err << Format("%s, line %d: skipped, %s", {journal.Where(), damage.Line, damage.Reason});
      if (damage.Allowed()) err << Format("; allowed on %s, so it no longer stops an import", {damage.AllowedWhen});
      err << "\n";
    }
    for (const TJournalEntry& entry : contents.Entries) out << JournalEntryLine(entry) << "\n";
    if (contents.Entries.empty()) err << "No import in " << journal.Where() << " matches.\n";
    return 0;
  } catch (const std::exception& e) {
    err << "error: " << OneLine(e.what()) << "\n";
    return 1;
  }
}

int RunJournalCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& arg : args)
    if (arg == "--help" || arg == "-h") {
      out << kUsage;
      return 0;
    }
  try {
    // The team's journal once this computer has joined a team.
    TCommonLoggerKeeper keeper;
    IkwSettingsPtr settings = NewApplicationSettings();
    return RunJournalCommand(args, out, err, *OpenImportJournal(*settings, *CommandSecretStore(keeper.Logger())));
  } catch (const std::exception& e) {
    err << "error: " << OneLine(e.what()) << "\n";
    return 1;
  }
}

}  // namespace tai
