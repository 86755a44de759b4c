#include "app/commands/importallcommand.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "app/aloha/alohafiles.h"
#include "app/aloha/alohatavdata.h"
#include "app/team/journalhome.h"
#include "app/team/mappinghome.h"
#include "app/commands/commandsupport.h"
#include "app/commands/importallreport.h"
#include "app/commands/importmanifest.h"
#include "app/companysettings.h"
#include "app/importaction.h"
#include "app/importcheck.h"
#include "app/journal/importjournal.h"
#include "common/base/commonfunctions.h"
#include "common/base/datetime.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/strutils.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/tavapi/tavdata.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {

namespace {

const char* const kUsage =
    "usage: tavlora-aloha-import import-all MANIFEST [--preview] [--yes] [--again N[,N...]]\n"
    "                                       [--allow-damaged-journal] [--without-team-journal]\n"
    "                                       [--password-stdin] [--report FILE]\n"
    "Imports the Aloha export files of many companies with one login. MANIFEST is a CSV file with the\n"
    "header client,company,batch,files and one import a line: CLIENT# and COMPANY# as users see them,\n"
    "the batch's internal number, and one or more file names or wildcard patterns separated by blanks,\n"
    "relative to the manifest's folder (the files of a line are one selection). Every line is checked\n"
    "first with its company's stored options and mappings; then each line that nothing stops is\n"
    "imported, in the manifest's order. --preview sends nothing and prints every line's check.\n"
    "Questions are answered Yes only with --yes. Files the import journal has seen sent to the batch,\n"
    "or to another batch of the same company and payroll, are imported again only on the lines that\n"
    "--again names by their numbers in the summary (--again 3,7); with --preview those lines show\n"
    "their earlier imports. A journal with damaged lines stops every line unless\n"
    "--allow-damaged-journal is given. Once this computer has joined a team the journal is the team's:\n"
    "when its database cannot be reached nothing is sent, unless --without-team-journal records the\n"
    "imports on this PC, to be added to the team's journal later. --report writes the summary as CSV (written whole, or not at\n"
    "all: an earlier report stays until the new one replaces it); a report that is a folder, or whose\n"
    "folder cannot be written, stops the run before it starts.\n"
    "Exit status: 0 every line imported and every check line accepted (with --preview: nothing stops\n"
    "a line), 3 lines rejected, skipped, failed or not run, 4 a problem stops a line (--preview), 5 the\n"
    "report could not be written (whatever became of the lines: the summary says), 1 an error before\n"
    "any import, 2 a usage error, a malformed manifest or a report that cannot be written there.\n";

// The exit status of a run whose report could not be written at its end.
constexpr int kReportNotWritten = 5;

struct Arguments {
  std::string manifest, report;
  bool preview = false, yes = false, allowDamagedJournal = false, passwordFromStdin = false,
       withoutTeamJournal = false;
  std::set<int> again;  // the manifest's line numbers to import again
};

// "3,7,12": the line numbers; false when the text is not such a list.
bool ParseLineNumbers(const std::string& text, std::set<int>& lines) {
  if (text.empty()) return false;
  for (const std::string& item : SplitString(text, ',')) {
    int64_t n = 0;
    // Blanks around a number are allowed and a repeated number collapses in the set: "3, 7,3"
    // gives 3 and 7. Zero, a negative number or one above INT32_MAX fails the whole text, which
    // keeps the cast below exact. Numbers read before the bad one stay in `lines`, so the set
    // means nothing after false.
    if (!TryStrToInt64(Trim(item), n) || n <= 0 || n > INT32_MAX) return false;
    lines.insert(static_cast<int>(n));
  }
  return true;
}

bool Parse(const std::vector<std::string>& args, Arguments& a, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--preview") {
      a.preview = true;
    } else if (arg == "--yes") {
      a.yes = true;
    } else if (arg == "--again") {
      // Only the lines named: a form that sends every line again would send
      // every other company's payroll twice.
      if (i + 1 >= args.size() || !ParseLineNumbers(args[i + 1], a.again)) {
        error = "--again needs the numbers of the manifest's lines to import again, as the summary shows them "
                "(such as --again 3,7)";
        return false;
      }
      ++i;
    } else if (arg == "--allow-damaged-journal") {
      a.allowDamagedJournal = true;
    } else if (arg == "--without-team-journal") {
      a.withoutTeamJournal = true;
    } else if (arg == "--password-stdin") {
      a.passwordFromStdin = true;
    } else if (arg == "--report" && i + 1 < args.size()) {
      a.report = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unexpected argument " + arg;
      return false;
    } else if (a.manifest.empty()) {
      a.manifest = arg;
    } else {
      error = "one manifest only: " + arg;
      return false;
    }
  }
  if (a.manifest.empty()) {
    error = "a manifest is needed";
    return false;
  }
  return true;
}

// One line of the manifest on its way through the run.
struct TRunLine {
  TManifestLine Manifest;
  // Loaded once by LoadLines; the check and the import both work from this load, so a file changed
  // on disk in between does not make them differ.
  std::vector<TAlohaBatch> Batches;
  TImportAllRow Row;
  bool Stopped = false;  // skipped before the run: Row says why
};

std::string FileNameOf(const std::string& path) { return Utf8FromPath(PathFromUtf8(path).filename()); }

std::string LineTitle(const TRunLine& line) {
  return Format("Line %d (client %s, company %s, batch %d)",
                {line.Manifest.Line, line.Manifest.Client, line.Manifest.Company, line.Manifest.Batch});
}

// Why the report cannot be written at that path ("it is a folder", ...);
// empty when it can. Its folder is tried with a folder of this check's own,
// made and removed again; the report itself is not touched.
std::string ReportRefusal(const std::string& report) {
  const std::filesystem::path path = PathFromUtf8(report);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return "it is a folder";
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  if (!std::filesystem::is_directory(folder, ec)) return "there is no folder " + Utf8FromPath(folder);
  try {
    const std::string probe = CreateUniqueFolder(Utf8FromPath(folder), Utf8FromPath(path.filename()) + ".");
    std::filesystem::remove(PathFromUtf8(probe), ec);
  } catch (const std::exception& e) {
    return OneLine(e.what());
  }
  return {};
}

// The message of the exception being handled, in one line.
std::string CurrentErrorText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return OneLine(e.what());
  } catch (...) {
    return "an unexpected error";
  }
}

// Takes the line out of the import for good: Stopped is not cleared again, and ImportLines, NotRun
// and Finish all read it. A line refused later, inside ImportLine, gets the result Skipped without
// this flag.
void Skip(TRunLine& line, std::string reason) {
  line.Stopped = true;
  line.Row.Result = TImportAllResult::Skipped;
  line.Row.Reason = std::move(reason);
}

// The company's pages and options as stored, for the selected batch.
struct TCompanyWork {
  TMappingPageSet PageSet;
  TAlohaImportOptions Options;
  TMappingPages Pages() { return PageSet.Pages(); }
};

std::unique_ptr<TCompanyWork> LoadCompanyWork(ICommonLogger& logger, IMappingStore& mappings, TTavData& data,
                                              const TRunLine& line) {
  SelectBatch(data, line.Manifest.Client, line.Manifest.Company, line.Manifest.Batch);
  auto work = std::make_unique<TCompanyWork>();
  work->Options = LoadCompanySettings(logger, mappings, MappedCompany(data, data.GetCompany()), TAlohaImportOptions{},
                                      data, work->Pages(), line.Batches);
  return work;
}

// What stops a line in the check, in a few words.
std::string StopReason(const TImportCheck& check) {
  // The first stopping problem is spelled out and the others are only counted: with three of them
  // the text ends in "(and 2 more problems that stop the import)". Problems that do not stop the
  // import are left out, and the text is empty when none does.
  int count = 0;
  const TImportProblem* first = nullptr;
  for (const TImportProblem& problem : check.Problems)
    if (problem.StopsImport()) {
      if (!first) first = &problem;
      ++count;
    }
  std::string reason = first ? ImportProblemText(*first) : std::string();
  if (count > 1) reason += Format(" (and %d more problems that stop the import)", {count - 1});
  return reason;
}

// What the journal holds against the line: why it is not imported, or
// (when `again` lets it pass) the earlier imports it is sent again after;
// both empty when the journal holds nothing against it.
struct TJournalVerdict {
  std::string Refusal;
  std::string Earlier;
};

TJournalVerdict JournalVerdict(const IImportJournal& journal, const std::string& server, const TTavPayrollBatchDef& batch,
                               const std::vector<TAlohaBatch>& batches, int line, bool again, bool allowDamaged) {
  const std::vector<TJournalFile> files = JournalFiles(batches);
  const TEarlierImports earlier = journal.EarlierImports(server, batch, files);
  TJournalVerdict verdict;
  if (!earlier.Damaged.empty() && !allowDamaged)
    verdict.Refusal = DamagedJournalText(journal.Where(), earlier.Damaged) + " (--allow-damaged-journal imports all the same)";
  std::vector<TJournalEntry> entries = earlier.SameBatch;
  entries.insert(entries.end(), earlier.OtherBatch.begin(), earlier.OtherBatch.end());
  if (entries.empty() || !verdict.Refusal.empty()) return verdict;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TJournalEntry& x, const TJournalEntry& y) { return x.When < y.When; });
  const std::string text = EarlierImportsText(entries, files);
  if (again) verdict.Earlier = text;
  else verdict.Refusal = text + Format(" (--again %d imports the line again)", {line});
  return verdict;
}

class TImportAllRun {
 public:
  TImportAllRun(const Arguments& a, std::istream& in, std::ostream& out, std::ostream& err, IkwSettings& settings,
                TRedirectionProvider redirection)
      : a_(a), in_(in), out_(out), err_(err), settings_(settings), redirection_(std::move(redirection)) {}

  int Run();

 private:
  bool LoadLines(const TImportManifest& manifest, std::vector<TManifestProblem>& problems);
  void CheckLines();
  void ImportLines();
  // ImportLines, after which every line says what became of it, whatever
  // ended the run.
  void EndImports();
  void ImportLine(TRunLine& line);
  // A new login after the connection was lost; false when it failed.
  bool Reconnect(size_t next);
  // The line failed for an error that is not its own: the run ends, and
  // the lines after it are not run.
  void StopAt(size_t index, const std::string& error);
  // Lines from `next` on that were to be imported are not run, for the reason.
  void NotRun(size_t next, const std::string& reason);
  // Ends the session; a failure is only logged.
  void Disconnect();
  // The summary table, the report and the exit status.
  int Finish(const std::string& startedAt);
  // Where the companies' mappings are kept, opened at the first use.
  IMappingStore& Mappings();

  const Arguments& a_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  IkwSettings& settings_;
  TRedirectionProvider redirection_;
  TCommonLoggerKeeper keeper_;
  std::shared_ptr<TCommandDialogs> dialogs_;
  TTavAPIConnectionParam params_;
  std::unique_ptr<TTavData> data_;
  IImportJournalPtr journal_;
  IMappingStorePtr mappings_;
  std::vector<TRunLine> lines_;
};

IMappingStore& TImportAllRun::Mappings() {
  if (!mappings_) mappings_ = OpenMappingStore(settings_, *CommandSecretStore(keeper_.Logger()));
  return *mappings_;
}

bool TImportAllRun::LoadLines(const TImportManifest& manifest, std::vector<TManifestProblem>& problems) {
  ICommonLogger& logger = keeper_.Logger();
  for (const TManifestLine& entry : manifest.Lines) {
    TRunLine line;
    line.Manifest = entry;
    line.Row.Line = entry.Line;
    line.Row.Client = entry.Client;
    line.Row.Company = entry.Company;
    line.Row.Batch = entry.Batch;
    for (const std::string& file : entry.Files) line.Row.Files.push_back(FileNameOf(file));
    if (!entry.Files.empty()) {
      try {
        line.Batches = LoadAlohaFileSelection(logger, entry.Files);
      } catch (const Exception& e) {
        // Noted, and the loop goes on, so that one run reports the bad files of all lines
        // together.
        problems.push_back({entry.Line, OneLine(e.what())});
      }
    }
    lines_.push_back(std::move(line));
  }
  // `problems` arrives with the manifest reader's own findings, so the answer can be false
  // although every file loaded. Run then neither asks for the connection nor logs in.
  return problems.empty();
}

void TImportAllRun::CheckLines() {
  ICommonLogger& logger = keeper_.Logger();
  int number = 0;
  for (TRunLine& line : lines_) {
    err_ << Format("Checking %d of %d: ", {++number, static_cast<int>(lines_.size())}) << LineTitle(line) << "\n";
    try {
      std::unique_ptr<TCompanyWork> work = LoadCompanyWork(logger, Mappings(), *data_, line);
      const TImportCheck check = CheckLoadedFiles(logger, *data_, line.Batches, work->Options, work->Pages());
      for (const TImportFileSummary& file : check.Files) {
        line.Row.Records += file.Records;
        line.Row.Lines += file.Lines;
        line.Row.Hours += file.Hours;
        line.Row.Amount += file.Amount;
      }
      if (a_.preview || !check.Problems.empty()) out_ << LineTitle(line) << ":\n" << ImportCheckReport(check) << "\n";
      if (check.StopsImport()) {
        Skip(line, StopReason(check));
        continue;
      }
      const TJournalVerdict verdict =
          JournalVerdict(*journal_, data_->ServerAddress(), data_->GetBatch(), line.Batches, line.Manifest.Line,
                         a_.again.contains(line.Manifest.Line), a_.allowDamagedJournal);
      if (!verdict.Refusal.empty()) {
        Skip(line, verdict.Refusal);
      } else if (a_.preview) {
        line.Row.Result = TImportAllResult::Ready;
        if (!verdict.Earlier.empty()) line.Row.Reason = "sent again: " + verdict.Earlier;
      }
    } catch (const EImportJournalError&) {
      throw;  // nothing may be sent without the journal
    } catch (const std::exception& e) {
      Skip(line, "the check failed: " + OneLine(e.what()));
    }
  }
}

void TImportAllRun::ImportLine(TRunLine& line) {
  ICommonLogger& logger = keeper_.Logger();
  std::unique_ptr<TCompanyWork> work = LoadCompanyWork(logger, Mappings(), *data_, line);
  dialogs_->ClearRefused();
  try {
    const TTimeClockImportOutcome outcome =
        RunImportAction(logger, settings_, Mappings(), *data_, line.Batches, work->Options, work->Pages(), nullptr,
                        {journal_, nullptr, CommandJournalAnswers(a_.again.contains(line.Manifest.Line), a_.allowDamagedJournal)});
    line.Row.Result = TImportAllResult::Imported;
    line.Row.Accepted = outcome.Accepted;
    line.Row.Rejected = outcome.Rejected;
    line.Row.Lines = outcome.Total;
  } catch (const EImportRefusedByJournal& e) {
    // Journalled by another import since this run checked the line.
    line.Row.Result = TImportAllResult::Skipped;
    line.Row.Reason = OneLine(e.what()) + JournalRefusalHint(e, Format("--again %d", {line.Manifest.Line}));
  } catch (const EAbort&) {
    line.Row.Result = TImportAllResult::Skipped;
    line.Row.Reason = dialogs_->Refused().empty() ? "stopped: nothing was sent"
                                                  : "not confirmed (--yes answers Yes): " + dialogs_->Refused();
  }
}

void TImportAllRun::ImportLines() {
  int number = 0;
  const int count = static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [](const TRunLine& l) { return !l.Stopped; }));
  for (size_t i = 0; i < lines_.size(); ++i) {
    TRunLine& line = lines_[i];
    if (line.Stopped) continue;
    err_ << Format("Importing %d of %d: ", {++number, count}) << LineTitle(line) << "\n";
    try {
      ImportLine(line);
    } catch (const ERpcTransportError& e) {
      line.Row.Result = TImportAllResult::Failed;
      line.Row.Reason = OneLine(e.what());
      const bool more = std::any_of(lines_.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines_.end(),
                                    [](const TRunLine& l) { return !l.Stopped; });
      if (more && !Reconnect(i + 1)) return;
    } catch (const EImportJournalError& e) {
      // Nothing is sent unjournaled: this line was not, and neither are the rest.
      line.Row.Result = TImportAllResult::Failed;
      line.Row.Reason = OneLine(e.what());
      NotRun(i + 1, "the import journal cannot be used: " + OneLine(e.what()));
      return;
    } catch (const EAssertionFailed& e) {
      // The program's own fault: no further payroll is sent after it.
      StopAt(i, OneLine(e.what()));
      return;
    } catch (const Exception& e) {
      // The line's own: its data, its company's settings, the server's answer.
      line.Row.Result = TImportAllResult::Failed;
      line.Row.Reason = OneLine(e.what());
    } catch (...) {
      StopAt(i, CurrentErrorText());
      return;
    }
  }
}

void TImportAllRun::StopAt(size_t index, const std::string& error) {
  lines_[index].Row.Result = TImportAllResult::Failed;
  lines_[index].Row.Reason = error;
  NotRun(index + 1, "the run stopped at line " + std::to_string(lines_[index].Manifest.Line) + ": " + error);
}

void TImportAllRun::EndImports() {
  try {
    ImportLines();
  } catch (...) {
    // Raised between lines: the lines not done yet are not run.
    const std::string reason = "the run stopped: " + CurrentErrorText();
    for (TRunLine& line : lines_)
      if (!line.Stopped && line.Row.Result == TImportAllResult::NotRun && line.Row.Reason.empty())
        line.Row.Reason = reason;
    try {
      err_ << reason << "\n";
    } catch (...) {
    }
  }
}

// Lines already stopped keep their own result and reason, since their check explains them better
// than the end of the run does.
void TImportAllRun::NotRun(size_t next, const std::string& reason) {
  err_ << reason << "\n";
  for (size_t i = next; i < lines_.size(); ++i)
    if (!lines_[i].Stopped) {
      lines_[i].Row.Result = TImportAllResult::NotRun;
      lines_[i].Row.Reason = reason;
    }
}

void TImportAllRun::Disconnect() {
  // There is no session when the files or the manifest had problems, because data_ is created only
  // after those passed.
  if (!data_) return;
  try {
    data_->Disconnect();
  } catch (const std::exception& e) {
    keeper_.Logger().LogWarning("Ending the session failed: " + OneLine(e.what()));
  }
}

bool TImportAllRun::Reconnect(size_t next) {
  err_ << "The connection to the payroll server was lost: connecting again\n";
  try {
    // No batch is selected after the new login; the next ImportLine does that itself through
    // LoadCompanyWork.
    data_->Connect(params_);
    return true;
  } catch (const std::exception& e) {
    NotRun(next, "the connection to the payroll server could not be re-established: " + OneLine(e.what()));
    return false;
  }
}

int TImportAllRun::Run() {
  TImportManifest manifest;
  try {
    manifest = ReadImportManifest(a_.manifest);
  } catch (const std::exception& e) {
    err_ << "tavlora-aloha-import import-all: " << OneLine(e.what()) << "\n";
    return 2;
  }
  for (const int number : a_.again)
    if (std::none_of(manifest.Lines.begin(), manifest.Lines.end(),
                     [number](const TManifestLine& line) { return line.Line == number; })) {
      err_ << "tavlora-aloha-import import-all: --again names line " << number
           << ", which is not an import line of the manifest\n";
      return 2;
    }
  // A report that cannot be written there stops the run before anything has
  // happened; an earlier report stays as it was until the new one replaces it.
  const std::string startedAt = FormatDateTime("yyyy-mm-dd hh:nn:ss", Now());
  if (!a_.report.empty()) {
    const std::string refusal = ReportRefusal(a_.report);
    if (!refusal.empty()) {
      err_ << "tavlora-aloha-import import-all: cannot write the report " << a_.report << ": " << refusal << "\n";
      return 2;
    }
  }

  StartUserLogFileFromRedirection(keeper_);
  ICommonLogger& logger = keeper_.Logger();
  dialogs_ = std::make_shared<TCommandDialogs>(a_.yes, err_, err_);
  TCommandUi ui(dialogs_, err_);
  std::vector<TManifestProblem> problems = manifest.Problems;
  try {
    if (LoadLines(manifest, problems) && !lines_.empty()) {
      params_ = LoadCommandConnection(logger, settings_, a_.passwordFromStdin, in_);
      journal_ = OpenImportJournal(settings_, *CommandSecretStore(logger), [this, &logger](const std::string& reason) {
        if (!a_.withoutTeamJournal) return false;
        logger.LogWarning(reason + ". The imports are recorded on this PC, to be added to the team's journal later.");
        err_ << reason << ": the imports are recorded on this PC, to be added to the team's journal later.\n";
        return true;
      });
      data_ = NewAlohaTavData(keeper_.LoggerPtr(), redirection_, true);
      data_->Connect(params_);
      for (const TRunLine& line : lines_) {
        try {
          SelectBatch(*data_, line.Manifest.Client, line.Manifest.Company, line.Manifest.Batch);
        } catch (const Exception& e) {
          problems.push_back({line.Manifest.Line, e.Message()});
        }
      }
    }
    if (!problems.empty()) {
      std::stable_sort(problems.begin(), problems.end(),
                       [](const TManifestProblem& x, const TManifestProblem& y) { return x.Line < y.Line; });
      for (const TManifestProblem& problem : problems) err_ << a_.manifest << " " << ManifestProblemText(problem) << "\n";
      err_ << "The manifest has " << problems.size() << (problems.size() == 1 ? " problem" : " problems")
           << ": nothing was sent.\n";
      Disconnect();
      return 2;
    }
    CheckLines();
  } catch (const std::exception& e) {
    err_ << "error: " << OneLine(e.what()) << "\n";
    return 1;
  }
  // From here on lines are sent: whatever ends the run, the summary and the
  // report say what became of each line.
  if (!a_.preview) EndImports();
  Disconnect();
  return Finish(startedAt);
}

int TImportAllRun::Finish(const std::string& startedAt) {
  std::vector<TImportAllRow> rows;
  for (const TRunLine& line : lines_) rows.push_back(line.Row);
  out_ << ImportAllTable(rows);
  if (!a_.report.empty()) {
    try {
      WriteFileReplacing(a_.report, ImportAllReport(rows, startedAt, Utf8FromPath(std::filesystem::absolute(PathFromUtf8(a_.manifest)))));
    } catch (const std::exception& e) {
      err_ << "error: the report was not written: " << OneLine(e.what()) << "\n";
      return kReportNotWritten;
    }
  }
  bool allImported = true, anyStopped = false;
  for (const TRunLine& line : lines_) {
    if (line.Row.Result != TImportAllResult::Imported || line.Row.Rejected > 0) allImported = false;
    if (line.Stopped) anyStopped = true;
  }
  if (a_.preview) return anyStopped ? 4 : 0;
  return allImported ? 0 : 3;
}

}  // namespace

int RunImportAllCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                        IkwSettings& settings, TRedirectionProvider redirection) {
  // TImportAllRun keeps a reference to these arguments, so they have to live until Run returns.
  Arguments a;
  std::string usageError;
  if (!Parse(args, a, usageError)) {
    err << "tavlora-aloha-import import-all: " << usageError << "\n" << kUsage;
    return 2;
  }
  return TImportAllRun(a, in, out, err, settings, std::move(redirection)).Run();
}

int RunImportAllCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                        std::ostream& err) {
  IkwSettingsPtr settings = NewApplicationSettings();
  return RunImportAllCommand(args, in, out, err, *settings);
}

}  // namespace tai
