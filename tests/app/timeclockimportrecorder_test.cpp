// What the timeclock import run tells the import journal around sending the
// file: nothing is sent when the entry cannot be written, the answer after
// it, and for each kind of failure whether the server may have the file.
#include <gtest/gtest.h>

#include "common/base/dialogs.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/timeclockimportrun.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {
namespace {

// A connection whose import answers or fails as the test says; nothing else
// is called.
class TFakeConnection : public ITavAPIConnection {
 public:
  std::function<TTCImportResult()> import;
  int imports = 0;

  TTCImportResult TCImport(const TTavPayrollBatchDef&, const TTimeClockImportData&) override {
    ++imports;
    return import();
  }
  void OpenClient(int32_t) override { Unexpected(); }
  std::unique_ptr<TDataSet> RunQBQuery(const std::string&, const std::shared_ptr<IRpcStruct>&) override {
    Unexpected();
  }
  std::string RunReport(const TTavReportDef&) override { Unexpected(); }
  bool IsTaskFinished(const std::string&) override { Unexpected(); }
  void DeleteTask(const std::string&) override { Unexpected(); }
  std::string GetReport(const std::string&) override { Unexpected(); }
  std::shared_ptr<IRpcStruct> PostTableChanges(int32_t, const std::shared_ptr<IRpcStruct>&) override { Unexpected(); }
  std::string TavXImport(const TTavXImportInputFiles&, const std::string&) override { Unexpected(); }
  TTavXImportResults GetTavXImportResults(const std::string&) override { Unexpected(); }
  void Disconnect() override {}
  bool CallOut() const override { return false; }

 private:
  // Being noreturn, it lets the overrides that have a result do without a return statement.
  [[noreturn]] static void Unexpected() { throw std::logic_error("not called by the import run"); }
};

// Writes down what it hears.
class TRecorder : public ITimeClockImportRecorder {
 public:
  std::vector<std::string> heard;
  bool refuse = false;

  void Sending(const TTimeClockImportData&, int lines) override {
    // Noted before the refusal is thrown, so a refused entry still shows in the list.
    heard.push_back("sending " + std::to_string(lines));
    if (refuse) throw Exception("The import journal cannot be written");
  }
  void Answered(const TTimeClockImportOutcome& outcome) override {
    // Written as accepted/rejected, in that order.
    heard.push_back("answered " + std::to_string(outcome.Accepted) + "/" + std::to_string(outcome.Rejected));
  }
  void Failed(const std::string& error, bool mayHaveBeenReceived) override {
    heard.push_back(std::string(mayHaveBeenReceived ? "maybe received: " : "not received: ") + error);
  }
};

class TimeclockImportRecorderTest : public ::testing::Test {
 protected:
  // SetDialogs returns the dialogs it replaces, and the destructor puts them back for later tests.
  // The dialogs member must be declared before previous, because its value is used to initialize
  // previous.
  TimeclockImportRecorderTest() : previous(SetDialogs(dialogs)) {
    // The run refuses a batch without checks, so without this flag no test here would get as far
    // as sending.
    batch.HasChecks = true;
    batch.PrBatchNbr = 2;
  }
  ~TimeclockImportRecorderTest() override { SetDialogs(previous); }

  void Run() {
    // The converter supplies three lines, which is where the count in "sending 3" comes from.
    RunTimeclockImport(keeper.Logger(), batch, connection,
                       [](TTimeClockImportData& data) { data.FileText = "line 1\r\nline 2\r\nline 3\r\n"; }, &recorder);
  }

  std::shared_ptr<TScriptedDialogs> dialogs = std::make_shared<TScriptedDialogs>();
  std::shared_ptr<IDialogs> previous;
  TCommonLoggerKeeper keeper;
  TTavPayrollBatchDef batch;
  TFakeConnection connection;
  TRecorder recorder;
};

TEST_F(TimeclockImportRecorderTest, TheEntryIsBegunBeforeSendingAndCompletedWithTheAnswer) {
  // The check sits inside the fake import, so it looks at the list at the moment of sending;
  // checking after the run could not prove the order.
  connection.import = [&] {
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"sending 3"});  // already begun
    // The result carries the number of rejected lines: 1 of the 3 sent, which leaves 2 accepted
    // and is heard as "answered 2/1".
    return TTCImportResult{1, "log"};
  };
  Run();
  EXPECT_EQ(connection.imports, 1);
  EXPECT_EQ(recorder.heard, (std::vector<std::string>{"sending 3", "answered 2/1"}));
}

TEST_F(TimeclockImportRecorderTest, AnEntryThatCannotBeBegunSendsNothing) {
  recorder.refuse = true;
  // This import would succeed if it were called, so the count of 0 below shows that the refusal
  // stopped the run before sending.
  connection.import = [] { return TTCImportResult{}; };
  EXPECT_THROW(Run(), Exception);
  EXPECT_EQ(connection.imports, 0);
  // After a refused entry the recorder hears neither an answer nor a failure.
  EXPECT_EQ(recorder.heard, std::vector<std::string>{"sending 3"});
}

TEST_F(TimeclockImportRecorderTest, EachFailureSaysWhetherTheServerMayHaveTheFile) {
  // A transport error says through its flag whether the file may have arrived. Cancelling by the
  // operator counts as not received. Any other exception, such as an unreadable answer, counts as
  // maybe received, because the file may already be there.
  struct Case {
    std::function<void()> raise;
    std::string heard;
  };
  const std::vector<Case> cases = {
      {[] { throw ERpcTransportError("Could not connect to the server (127.0.0.1:9943)", false); },
       "not received: Could not connect to the server (127.0.0.1:9943)"},
      {[] { throw ECancelledByOperator(); }, "not received: Cancelled by the operator"},
      {[] { throw ERpcTransportError("The connection was lost after it was sent", true); },
       "maybe received: The connection was lost after it was sent"},
      {[] { throw Exception("The answer cannot be read"); }, "maybe received: The answer cannot be read"},
  };
  for (const Case& c : cases) {
    // The recorder is shared by the cases, so what the last one left must go first.
    recorder.heard.clear();
    // The return type is written out because "return {}" gives the compiler nothing to deduce it
    // from.
    connection.import = [&]() -> TTCImportResult {
      c.raise();
      return {};
    };
    // Telling the recorder does not swallow the failure; it still reaches the caller of the run.
    EXPECT_ANY_THROW(Run());
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"sending 3", c.heard}));
  }
}

}  // namespace
}  // namespace tai
