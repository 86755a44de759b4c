// The program's main job against the demo payroll server: Aloha files
// converted with the operator's mappings and imported into a batch.
#include "common/timeclockimportrun.h"

#include <gtest/gtest.h>

#include "tests/common/demoserver.h"
#include "tests/common/binder/matchtable.h"
#include "tests/common/logging/recordingsink.h"
#include "app/aloha/alohaconversion.h"
#include "common/base/cp1252.h"
#include "common/base/dialogs.h"
#include "common/base/strutils.h"
#include "common/base/waitindicator.h"
#include "common/binder/bindings.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/tavapi/stabletavapiconnection.h"
#include "common/tavapi/tavdata.h"

namespace tai {
namespace {

using test::DemoServer;
using Lines = std::vector<std::string>;

using test::MatcherOf;

// Builds a match value for several levels, one item per level from the division down. A match at
// level 1 is given as a plain value instead.
Variant Levels(std::vector<Variant> values) { return Variant::Array(std::move(values)); }

// One line of the timeclock import file as the demo server reads it.
std::string TcLine(const std::string& ee, const std::string& ed, const std::string& rate, const std::string& hours,
                   const std::string& amount, const std::string& job, const std::string& dbdt) {
  // An empty cell is written as a pair of quotes, not as nothing between two commas.
  auto cell = [](const std::string& s) { return s.empty() ? std::string("\"\"") : s; };
  std::vector<std::string> levels = SplitString(dbdt, '/');
  // Levels that are not given become empty strings, so the four indexes below are valid for a
  // short D/B/D/T as well.
  levels.resize(4);
  std::vector<std::string> c(30, "");
  // The first character of the E/D code has its own column: "E01" becomes "E" and "01". An empty
  // code would make substr(1) throw. The levels are not side by side: "1/10/100/B" puts 1 in
  // column 16, 10 in 17, 100 in 2 and B in 28, counted from 0.
  c[0] = ee, c[2] = levels[2], c[3] = job, c[5] = ed.substr(0, 1), c[6] = ed.substr(1), c[7] = rate;
  c[8] = hours, c[14] = amount, c[16] = levels[0], c[17] = levels[1], c[28] = levels[3];
  std::string line;
  for (size_t i = 0; i < c.size(); ++i) line += (i ? "," : "") + cell(c[i]);
  return line;
}

// Dialogs and wait indicator that write what the operator sees into one list.
struct TSeen {
  Lines events;
  // Answers for the coming questions, first one first. With none left, a question is answered No.
  std::deque<bool> answers;
};
// Holds a reference to the list and does not own it, so the TSeen must outlive the installed
// dialogs.
class TSeenDialogs : public IDialogs {
 public:
  explicit TSeenDialogs(TSeen& seen) : seen_(seen) {}
  bool Confirm(const std::string& text, TDefaultAnswer defaultAnswer = TDefaultAnswer::Yes) override {
    // The default answer is part of the text, so a test also notices when a risky question stops
    // defaulting to No.
    seen_.events.push_back((defaultAnswer == TDefaultAnswer::No ? "question, Enter answers No: " : "question: ") + text);
    // The front is read only after the check for an empty queue, since front() on an empty deque
    // is undefined.
    const bool answer = !seen_.answers.empty() && seen_.answers.front();
    if (!seen_.answers.empty()) seen_.answers.pop_front();
    return answer;
  }
  void Information(const std::string& text) override { seen_.events.push_back("information: " + text); }
  void Error(const std::string& text) override { seen_.events.push_back("error: " + text); }

 private:
  TSeen& seen_;
};
// Writes to the same list as the dialogs, so tests can check the order too, such as a wait that
// ends before the closing message.
class TSeenWait : public IWaitIndicator {
 public:
  explicit TSeenWait(TSeen& seen) : seen_(seen) {}
  void StartWait(const std::string& message) override { seen_.events.push_back("wait: " + message); }
  void EndWait() override { seen_.events.push_back("wait ends"); }

 private:
  TSeen& seen_;
};

// One demo server serves the whole suite, while connection, company, mappings and logs are new for
// each test. A test sets its batch, options and matchers, calls Run, and then compares what the
// server received, what the operator saw and what was logged.
class TimeclockImportRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new DemoServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    // The dialogs refer to seen, a member of this fixture, so TearDown must put the previous ones
    // back before the fixture goes away.
    previousDialogs = SetDialogs(std::make_shared<TSeenDialogs>(seen));
    connection = std::make_shared<TStableTavAPIConnection>(server->Params(), keeper.LoggerPtr(),
                                                           server->Redirection());
    company.ClNbr = 1;
    company.CoNbr = 1;
    company.CustomCoNbr = "101";
    company.CoName = "Heron Grill";
    company.CustomClNbr = "HERON";
    company.ClName = "Heron Restaurant Group";
    eeData = std::make_unique<TTavEEData>(connection, company, keeper.LoggerPtr(), DemoServer::QueriesDir());
    employees = std::make_unique<TTavEEDataDBDTs>(*eeData);
    // The server is shared, so imports from an earlier test would otherwise show up in Received
    // and ImportCount.
    server->Reset();
    SetWaitIndicator(std::make_shared<TSeenWait>(seen));

    // Payroll 1, batch 2: checks without earnings (the server does not look
    // at the flags; the run does).
    static_cast<TTavCompanyDef&>(batch) = company;
    // The run number and the check date appear together in the log context, as "12/13/2024 (run
    // #1)".
    batch.PrNbr = 1;
    batch.RunNumber = 1;
    batch.CheckDate = EncodeDate(2024, 12, 13);
    batch.PrBatchNbr = 2;
    batch.HasChecks = true;
    UseDefaultMappings();
  }

  void TearDown() override {
    SetWaitIndicator(nullptr);
    SetDialogs(previousDialogs);
  }

  // Jobs imported, the D/B/D/T of the file's batch ID down to the team.
  void UseDefaultMappings() {
    // Starts from fresh options, since this is also called between cases that have changed them.
    options = TAlohaImportOptions();
    options.ImportJobCodes = true;
    // The keys are Aloha field numbers, so this matcher is built on integers; job codes and batch
    // IDs are matched as text.
    matchers.EDCodes = MatcherOf(EDCodeBinding, TFieldType::ftInteger,
                                 {{12, "E01"}, {13, "E02"}, {20, "E07"}, {21, "E08"}, {28, "E09"}, {29, "E10"}});
    matchers.Jobs = MatcherOf(JobsBinding, TFieldType::ftString,
                              {{"10", "SERVER"}, {"20", "BARTENDER"}, {"30", "COOK"}, {"40", "HOST"}, {"50", "DISH"}});
    // The match names all four levels, so the employee's own D/B/D/T plays no part in the default
    // lines.
    matchers.BatchIDToDBDT =
        MatcherOf(DBDTBindingAtLevel(DBDTBinding, 4), TFieldType::ftString, {{"02", Levels({"1", "10", "100", "B"})}});
    matchers.JobToDBDT = nullptr;
  }

  // Converts the sample files as the import action does.
  TTimeClockConverter Converter(const Lines& files) {
    // The file list is copied because the converter runs after this method has returned. Options
    // and matchers are read through this at that time, so changes made after Converter() but
    // before the conversion count.
    return [this, files](TTimeClockImportData& data) {
      TTimeClockRecs none;
      // No records go in, so the data starts without lines and the text of the files is added
      // below.
      data = BuildTimeClockImportData(none, options.RateImport == kRateImportEmployeeRates, keeper.Logger());
      for (const std::string& file : files) {
        const TAlohaBatch aloha =
            LoadAlohaExportFile(keeper.Logger(), std::string(TAI_SOURCE_DIR) + "/samples/" + file);
        const TTimeClockImportData one = ConvertAlohaBatch(keeper.Logger(), aloha, options, matchers, *employees);
        // All files go into one import: their text is joined in order, while the pay rate setting
        // is the one of the last file.
        data.FileText += one.FileText;
        data.UseEmployeePayRates = one.UseEmployeePayRates;
      }
    };
  }

  // Runs the import; the error it raised, or "".
  std::string Run(const TTimeClockConverter& converter) {
    try {
      // When the run throws, outcome is not assigned and still holds the result of the run before,
      // so it should be read only after Run gave "".
      outcome = RunTimeclockImport(keeper.Logger(), batch, *connection, converter);
    } catch (const EAbort&) {
      // EAbort is a silent stop, so it gets its own result instead of a message; its handler
      // stands first so that the one for Exception cannot take it.
      return "(aborted)";
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }

  // The lines of every file the server received.
  Lines Received() const {
    Lines lines;
    // The file content travels in code page 1252 and is turned into UTF-8 before it is split, to
    // compare with the text in the tests.
    auto imports = server->Imports();
    for (int i = 0; i < imports->Count(); ++i)
      for (const std::string& line : SplitLines(Cp1252ToUtf8(imports->Items(i)->AsStruct()->Keys("File")->AsBase64())))
        lines.push_back(line);
    return lines;
  }
  int ImportCount() const { return server->Imports()->Count(); }

  // Messages of the log: kind, text and the first line of the details.
  Lines LogMessages(TLogMessageKind kind) const {
    Lines found;
    // The added line break gives even empty details a first line, so front() is valid. A message
    // without details therefore ends in " | ".
    for (const TLogMessage& m : sink->Messages())
      if (m.Kind == kind) found.push_back(m.Text + " | " + SplitLines(m.Details + "\n").front());
    return found;
  }

  static DemoServer* server;
  // Declared before keeper, which is built with it.
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  TCommonLoggerKeeper keeper{sink};
  TSeen seen;
  std::shared_ptr<IDialogs> previousDialogs;
  std::shared_ptr<ITavAPIConnection> connection;
  TTavCompanyDef company;
  std::unique_ptr<TTavEEData> eeData;
  // Built on *eeData and declared after it, so it is destroyed first.
  std::unique_ptr<TTavEEDataDBDTs> employees;
  TTavPayrollBatchDef batch;
  TAlohaImportOptions options;
  TAlohaMatchers matchers;
  TTimeClockImportOutcome outcome;
};

DemoServer* TimeclockImportRunTest::server = nullptr;

TEST_F(TimeclockImportRunTest, TheSampleFileIsImportedWithItsMappings) {
  EXPECT_EQ(Run(Converter({"extpay2.101"})), "");
  const std::string team = "1/10/100/B";
  // The lines follow the employees of the file, hours before amounts. Regular hours carry rate and
  // job, the overtime line of 104 a rate but no job, and amount lines neither. The batch ID 02
  // gives every line the same team.
  const Lines expected = {
      TcLine("101", "E01", "2.13", "30", "", "SERVER", team),
      TcLine("101", "E07", "", "", "198.5", "", team),
      TcLine("101", "E08", "", "", "40", "", team),
      TcLine("101", "E09", "", "", "2990.1", "", team),
      TcLine("101", "E10", "", "", "350", "", team),
      TcLine("102", "E01", "2.13", "40", "", "SERVER", team),
      TcLine("102", "E07", "", "", "260", "", team),
      TcLine("102", "E08", "", "", "71.25", "", team),
      TcLine("102", "E09", "", "", "4012.75", "", team),
      TcLine("102", "E10", "", "", "470.3", "", team),
      TcLine("103", "E01", "4.25", "38.5", "", "BARTENDER", team),
      TcLine("103", "E07", "", "", "170.25", "", team),
      TcLine("103", "E08", "", "", "88", "", team),
      TcLine("103", "E09", "", "", "2801.4", "", team),
      TcLine("103", "E10", "", "", "299.9", "", team),
      TcLine("104", "E01", "16.5", "40", "", "COOK", team),
      TcLine("104", "E02", "16.5", "2", "", "", team),
      TcLine("106", "E01", "12", "20", "", "HOST", team),
      TcLine("106", "E07", "", "", "15", "", team),
      TcLine("107", "E01", "13.25", "32", "", "DISH", team),
      TcLine("110", "E01", "17", "40", "", "COOK", team),
      TcLine("112", "E01", "13.25", "25.5", "", "DISH", team),
  };
  EXPECT_EQ(Received(), expected);
  // Five lines each for 101, 102 and 103, two each for 104 and 106, and one each for 107, 110 and
  // 112 make 22.
  EXPECT_EQ(outcome.Total, 22);
  EXPECT_EQ(outcome.Accepted, 22);
  EXPECT_EQ(outcome.Rejected, 0);
  // The counts are also compared with the server's own log, not just with what the run worked out.
  EXPECT_NE(outcome.LogFile.find("Lines read: 22, accepted: 22, rejected: 0"), std::string::npos);
  EXPECT_EQ(seen.events, (Lines{"wait: Importing timeclock data", "wait ends", "information: Timeclock import completed\n\n22 check lines were accepted."}));

  // The log: started, then completed with the counts and the server's log.
  EXPECT_EQ(LogMessages(TLogMessageKind::lmEvent),
            (Lines{"Timeclock import started | ", "Timeclock import completed | 22 check lines were accepted."}));
  const TLogMessage done = sink->Messages().back();
  EXPECT_TRUE(StartsWith(done.Details, "22 check lines were accepted.\r\n\r\nTimeclock import (Tavlora demo payroll server)"))
      << done.Details;
  // The details are the count sentence, an empty line and then the server's log unchanged.
  EXPECT_EQ(done.Details, "22 check lines were accepted.\r\n\r\n" + outcome.LogFile);
  // The import's block is the second one in the state of the last event, hence index 1.
  const TLogBlock& block = sink->events.back().state.Blocks.at(1);
  EXPECT_EQ(block.Name, "Timeclock import");
  Lines context;
  for (const TLogBlockContextItem& item : block.Context) context.push_back(item.AsText());
  // Client and company are given by their own number and name and again by internal number, so the
  // log identifies the batch either way.
  EXPECT_EQ(context, (Lines{"Client# = HERON", "Client = Heron Restaurant Group", "Company# = 101", "Company = Heron Grill",
                            "Internal Client# = 1", "Internal Company# = 1", "Pr = 12/13/2024 (run #1)",
                            "Internal Pr# = 1", "Internal Batch# = 2"}));
}

TEST_F(TimeclockImportRunTest, RejectedLinesAreReportedPartlyOrWhole) {
  // Division 1 for the whole file: the employees of division 2 get a
  // D/B/D/T the company does not have.
  matchers.BatchIDToDBDT = MatcherOf(DBDTBindingAtLevel(DBDTBinding, 1), TFieldType::ftString, {{"02", "1"}});
  // Rejected lines are not an error of the run: it returns normally and reports them through the
  // outcome, the dialog and the log.
  EXPECT_EQ(Run(Converter({"extpay2.101"})), "");
  const std::string partial = "Timeclock import partially completed: 5 check lines were rejected, 17 were accepted.";
  EXPECT_EQ(seen.events, (Lines{"wait: Importing timeclock data", "wait ends", "error: " + partial}));
  // Index 15 is the first line of 104, after fifteen lines for 101 to 103. The mapping sets
  // division 1 and the employee supplies the rest, 20/200/A, which together make a D/B/D/T that
  // does not exist.
  EXPECT_EQ(Received().at(15), TcLine("104", "E01", "16.5", "40", "", "COOK", "1/20/200/A"));
  EXPECT_EQ(outcome.Accepted, 17);
  EXPECT_EQ(outcome.Rejected, 5);
  // The log adds "See details." to the sentence the operator saw, since the server's log is
  // attached there.
  EXPECT_EQ(LogMessages(TLogMessageKind::lmWarning),
            (Lines{partial + " See details. | Timeclock import (Tavlora demo payroll server)"}));

  // Another company's employees: every line is rejected.
  server->Reset();
  seen.events.clear();
  // Without a matcher for batch IDs nothing has to be mapped, so the conversion passes and the
  // server is the one to reject the lines.
  matchers.BatchIDToDBDT = nullptr;
  EXPECT_EQ(Run(Converter({"extpay.202"})), "");
  EXPECT_EQ(seen.events.back(), "error: Timeclock import failed: all check lines were rejected.");
  EXPECT_EQ(outcome.Accepted, 0);
  EXPECT_EQ(outcome.Rejected, 8);
  // The reset above dropped the first import, so this counts the second one alone.
  EXPECT_EQ(ImportCount(), 1);
}

TEST_F(TimeclockImportRunTest, TheBatchIsCheckedBeforeAnythingIsConvertedOrSent) {
  bool converted = false;
  // Wraps the normal conversion to note that it was reached; the converter is built and called on
  // the spot.
  const TTimeClockConverter converter = [&](TTimeClockImportData& data) {
    converted = true;
    Converter({"extpay2.101"})(data);
  };

  // The earnings flag is set as well, to show that missing checks are found first: the run stops
  // without asking about a second import.
  batch.HasChecks = false;
  batch.HasChecksWithEarnings = true;
  EXPECT_EQ(Run(converter), "This payroll batch doesn't have auto-created checks");
  EXPECT_FALSE(converted);
  // The wait is ended even though the run raised.
  EXPECT_EQ(seen.events, (Lines{"wait: Importing timeclock data", "wait ends"}));
  EXPECT_EQ(LogMessages(TLogMessageKind::lmWarning), (Lines{"Timeclock import failed | "}));

  // A second import is asked for; No stops silently.
  const std::string question =
      "question, Enter answers No: This payroll batch already has checks with earnings. You may be doing import second "
      "time. Continue?";
  batch.HasChecks = true;
  seen.events.clear();
  // One answer for the one question expected, which falls between the start and the end of the
  // wait.
  seen.answers = {false};
  EXPECT_EQ(Run(converter), "(aborted)");
  EXPECT_FALSE(converted);
  EXPECT_EQ(seen.events, (Lines{"wait: Importing timeclock data", question, "wait ends"}));
  seen.events.clear();
  seen.answers = {true};
  EXPECT_EQ(Run(converter), "");
  EXPECT_TRUE(converted);
  EXPECT_EQ(seen.events, (Lines{"wait: Importing timeclock data", question, "wait ends",
                                "information: Timeclock import completed\n\n22 check lines were accepted."}));
  EXPECT_EQ(ImportCount(), 1);  // the refused run sent nothing

  // Nothing to import.
  server->Reset();
  // Left on, this flag would bring up the question again, and with no answer queued it would be
  // taken as No and end in "(aborted)".
  batch.HasChecksWithEarnings = false;
  // The converter adds no lines, which is an error raised before anything is sent.
  EXPECT_EQ(Run([](TTimeClockImportData&) {}), "There is no timeclock data for the chosen period");
  EXPECT_EQ(ImportCount(), 0);
}

TEST_F(TimeclockImportRunTest, UnmappedCodesStopTheImportWithTheirMessage) {
  // Each case breaks one mapping, and the conversion stops at the first code it cannot map. In the
  // first, employee 101 gets E01 for field 12 and E07 for 20, then field 21 fails. In the second,
  // job 10 covers 101 and 102, and job 20 of employee 103 fails.
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string message;
  } cases[] = {
      {"field",
       [&] { matchers.EDCodes = MatcherOf(EDCodeBinding, TFieldType::ftInteger, {{12, "E01"}, {20, "E07"}}); },
       "Aloha field 'Cash Tips' isn't mapped to an Tavlora Client E/D Code."},
      {"job", [&] { matchers.Jobs = MatcherOf(JobsBinding, TFieldType::ftString, {{"10", "SERVER"}}); },
       "Aloha Job Code '20' isn't mapped to an Tavlora Job Code"},
      {"batch ID",
       [&] {
         // The file has batch ID 02, so a mapping for 01 alone does not cover it.
         matchers.BatchIDToDBDT =
             MatcherOf(DBDTBindingAtLevel(DBDTBinding, 1), TFieldType::ftString, {{"01", "1"}});
       },
       "Aloha Batch ID '02' is not mapped to an Tavlora D/B/D/T Code"},
      {"job to D/B/D/T",
       [&] {
         // The batch ID mapping is still in place here; the message about job 50 shows that the
         // job codes are used instead.
         options.ImportJobCodes = false;
         options.TakeDBDTFromJobCodes = true;
         matchers.JobToDBDT = MatcherOf(DBDTBindingAtLevel(JobToDBDTBinding, 1), TFieldType::ftString,
                                        {{"10", "1"}, {"20", "1"}, {"30", "2"}, {"40", "1"}});
       },
       "Aloha job '50' isn't mapped to an Tavlora D/B/D/T"},
  };
  for (const Case& c : cases) {
    // Undoes the change of the case before, so each one fails for its own reason.
    UseDefaultMappings();
    seen.events.clear();
    sink->events.clear();
    c.change();
    EXPECT_EQ(Run(Converter({"extpay2.101"})), c.message) << c.what;
    EXPECT_EQ(ImportCount(), 0) << c.what;
    EXPECT_EQ(seen.events, (Lines{"wait: Importing timeclock data", "wait ends"})) << c.what;
    // An unmapped code is logged as an exception, unlike a refused batch, which is logged as a
    // warning.
    EXPECT_EQ(LogMessages(TLogMessageKind::lmException), (Lines{c.message + " | "})) << c.what;
  }
}

TEST_F(TimeclockImportRunTest, DBDTFromJobCodesFillsTheLowerLevelsFromTheEmployee) {
  options.ImportJobCodes = false;
  options.TakeDBDTFromJobCodes = true;
  options.Summarize = true;
  options.RateImport = kRateImportEmployeeRates;
  // Jobs give the division only. Employee 104 has job 30, so division 2, and 20/200/A comes from
  // the employee: 2/20/200/A, which the company has.
  matchers.JobToDBDT = MatcherOf(DBDTBindingAtLevel(JobToDBDTBinding, 1), TFieldType::ftString,
                                 {{"10", "1"}, {"20", "1"}, {"30", "2"}, {"40", "1"}, {"50", "2"}});
  EXPECT_EQ(Run(Converter({"extpay2.101"})), "");
  EXPECT_EQ(outcome.Rejected, 0);
  // The rate is empty because the employee's rate is to be used, and the job is empty because job
  // codes are not imported.
  EXPECT_EQ(Received().at(15), TcLine("104", "E01", "", "40", "", "", "2/20/200/A"));
  // This local hides the fixture's options from here on; it is what the server received.
  auto options = server->Imports()->Items(0)->AsStruct()->Keys("Options")->AsStruct();
  EXPECT_TRUE(options->Keys("UseEmployeePayRates")->AsBoolean());
}

TEST_F(TimeclockImportRunTest, ALostSessionIsReopenedOnceAndTheImportGoesThrough) {
  // At least one session must have been open to drop, or there would be nothing to reopen.
  EXPECT_GE(server->DropSessions(), 1);
  EXPECT_EQ(Run(Converter({"extpay2.101"})), "");
  EXPECT_EQ(outcome.Accepted, 22);
  // The import is tried again after reconnecting, yet the server must hold the file once, or the
  // lines would be paid twice.
  EXPECT_EQ(ImportCount(), 1);
  // Both reconnect messages come after the start, so the loss is noticed and repaired inside the
  // run.
  EXPECT_EQ(LogMessages(TLogMessageKind::lmEvent),
            (Lines{"Timeclock import started | ", "Reconnecting to Tavlora | ", "Reconnected to Tavlora | ",
                   "Timeclock import completed | 22 check lines were accepted."}));
  EXPECT_EQ(seen.events.back(), "information: Timeclock import completed\n\n22 check lines were accepted.");
}

}  // namespace
}  // namespace tai
