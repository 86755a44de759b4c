// The connection to the payroll server, over TLS against the demo payroll
// server: sessions, the operations the program uses, reconnecting, faults,
// certificates, and what reaches the log.
#include "common/tavapi/tavapiconnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/common/base/linuxonly.h"
#include "tests/common/logging/recordingsink.h"
#include "common/base/cp1252.h"
#include "common/base/datetime.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/tavapi/stabletavapiconnection.h"
#include "common/tavapi/tavapikey.h"
#include "tests/common/demoserver.h"
#include "xmlrpc/mimebase64.h"
#include "xmlrpc/transfer.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {
namespace {

using test::DemoServer;

// Every text the log received: block names, context items, messages.
std::string AllLogText(const RecordingSink& sink) {
  // An event carries the state of its blocks, so the same text can occur several times in the
  // result. That is fine for searching it, but not for counting.
  std::string text;
  for (const auto& e : sink.events)
    for (const auto& block : e.state.Blocks) {
      text += block.Name + "\n";
      for (const auto& item : block.Context) text += item.AsText() + "\n";
      for (const auto& m : block.Messages) text += m.AsText() + "\n";
    }
  return text;
}

// The block as it was when it closed the last time.
TLogBlock LastClosed(const RecordingSink& sink, const std::string& name) {
  // Searching from the end finds the latest block of that name, and the "leaving" event shows it
  // with the messages it had gathered by then. If there is none, the test is marked as failed and
  // an empty block is returned, so the caller can go on.
  for (auto it = sink.events.rbegin(); it != sink.events.rend(); ++it)
    if (it->event == "leaving" && it->state.CurrentBlock().Name == name) return it->state.CurrentBlock();
  ADD_FAILURE() << "no block " << name;
  return {};
}

// "Time elapsed: <seconds with three decimals> sec".
bool IsElapsedLine(const std::string& text) {
  const std::string head = "Time elapsed: ", tail = " sec";
  // The shortest number is five characters, as in "0.000". The length must be checked before the
  // number is cut out below, because the subtraction there is unsigned and would wrap around for a
  // short text.
  if (text.rfind(head, 0) != 0 || text.size() < head.size() + tail.size() + 5) return false;
  if (text.compare(text.size() - tail.size(), tail.size(), tail) != 0) return false;
  const std::string number = text.substr(head.size(), text.size() - head.size() - tail.size());
  // For "Time elapsed: 0.012 sec" the number is "0.012": the dot is at 1, and 5 - 1 - 1 leaves the
  // three decimals required.
  const size_t dot = number.find('.');
  return dot != std::string::npos && dot > 0 && number.size() - dot - 1 == 3 &&
         number.find_first_not_of("0123456789.") == std::string::npos;
}

std::vector<std::string> ContextTags(const TLogBlock& block) {
  // Keeps the order of the context, so comparing the result checks the order of the log items as
  // well as their presence.
  std::vector<std::string> tags;
  for (const auto& item : block.Context) tags.push_back(item.Tag);
  return tags;
}

std::string ContextValue(const TLogBlock& block, const std::string& tag) {
  for (const auto& item : block.Context)
    if (item.Tag == tag) return item.Value;
  // A text instead of an empty string, so that a missing item can be told from one with an empty
  // value.
  return "<none>";
}

std::vector<std::string> EventTexts(const RecordingSink& sink) {
  std::vector<std::string> texts;
  // Keeps the lmEvent messages and drops the rest, such as elapsed times and exceptions.
  // Reconnecting is reported as events, so an empty result also shows that no reconnect took
  // place.
  for (const auto& m : sink.Messages())
    if (m.Kind == TLogMessageKind::lmEvent) texts.push_back(m.Text);
  return texts;
}

// The parameters of the last call of a method the demo server received, as
// text: base64 as "base64:" and the bytes, a struct as "<struct>".
std::vector<std::string> LastParams(const DemoServer& server, const std::string& method) {
  auto calls = server.Calls();
  // Goes backwards to find the latest call. An empty result means that the method was not called,
  // or that it was called without parameters.
  for (int i = calls->Count() - 1; i >= 0; --i) {
    auto call = calls->Items(i)->AsStruct();
    if (call->Keys("method")->AsString() != method) continue;
    std::vector<std::string> params;
    auto array = call->Keys("params")->AsArray();
    for (int j = 0; j < array->Count(); ++j) {
      auto item = array->Items(j);
      if (item->IsBase64())
        params.push_back("base64:" + item->AsBase64());
      else if (item->IsStruct())
        params.push_back("<struct>");
      else if (item->IsInteger())
        params.push_back(std::to_string(item->AsInteger()));
      else
        params.push_back(item->AsString());
    }
    return params;
  }
  return {};
}

// The tests share one demo server, started before the first and stopped after the last. SetUp
// clears what the server has recorded, so the calls and imports a test looks at are its own. The
// sink and the logger are new for each test.
class TavAPIConnectionTest : public ::testing::Test {
 protected:
  // Adds a user whose login name contains two @ signs, with the password "other", for the tests of
  // user name forms and of the log.
  static void SetUpTestSuite() { server_ = new DemoServer({"--user", "de@mo@x:other"}); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { server_->Reset(); }

  // Constructing the connection already connects, and releasing the last reference disconnects. A
  // test therefore controls both moments through the pointer it holds.
  std::shared_ptr<TTavAPIConnection> Connect(const std::string& user = "demo", const std::string& password = "demo") {
    return std::make_shared<TTavAPIConnection>(server_->Params(user, password), keeper.LoggerPtr(),
                                               server_->Redirection());
  }

  static DemoServer* server_;
  // Must be declared before keeper, which is built from it.
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  TCommonLoggerKeeper keeper{sink};
};
DemoServer* TavAPIConnectionTest::server_ = nullptr;

TEST_F(TavAPIConnectionTest, TheUserNameFormsReachTheServerAsLoginAndExtraPart) {
  struct Case {
    std::string user, password;
    std::vector<std::string> expected;  // connect parameters after the session-less start
  };
  // One @ splits the text into the login and an extra part that is sent as a fifth parameter.
  // Nothing after the @ means no fifth parameter, and with two @ signs the whole text is the
  // login. The server records the password as asterisks.
  const Case cases[] = {
      {"demo", "demo", {TavApplicationKey(), "", "demo", "********"}},
      {"demo@bureau", "demo", {TavApplicationKey(), "", "demo", "********", "bureau"}},
      {"demo@", "demo", {TavApplicationKey(), "", "demo", "********"}},
      {"de@mo@x", "other", {TavApplicationKey(), "", "de@mo@x", "********"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    auto connection = Connect(c.user, c.password);
    EXPECT_FALSE(connection->SessionId().empty());
    EXPECT_EQ(LastParams(*server_, "tav.sb.connect"), c.expected);
  }
  EXPECT_EQ(TavApplicationKey(), "TAVLORA-ALOHA-IMPORT");
}

TEST_F(TavAPIConnectionTest, ConnectingAndDisconnectingAreLoggedAndSent) {
  {
    auto connection = Connect("demo@bureau");
    const TLogBlock block = LastClosed(*sink, "Connecting to Tavlora");
    EXPECT_EQ(ContextTags(block), (std::vector<std::string>{"Component", "APIServerAddress", "APIServerPort",
                                                            "Username", "API method name"}));
    EXPECT_EQ(ContextValue(block, "Component"), "Tavlora connection");
    EXPECT_EQ(ContextValue(block, "APIServerPort"), std::to_string(server_->Port));
    EXPECT_EQ(ContextValue(block, "Username"), "demo@bureau");
    EXPECT_EQ(ContextValue(block, "API method name"), "tav.sb.connect");
    ASSERT_EQ(block.Messages.size(), 1u);
    EXPECT_EQ(block.Messages[0].Kind, TLogMessageKind::lmDebug);
    EXPECT_TRUE(IsElapsedLine(block.Messages[0].Text)) << block.Messages[0].Text;
    // No disconnect has been received so far, so the one found after the release below must come
    // from that release.
    EXPECT_EQ(LastParams(*server_, "tav.disconnect"), std::vector<std::string>{});
    const std::string session = connection->SessionId();
    connection.reset();  // releasing disconnects
    EXPECT_EQ(LastParams(*server_, "tav.disconnect"), std::vector<std::string>{session});
  }
  // Disconnecting explicitly, then releasing, sends one disconnect.
  auto connection = Connect();
  connection->Disconnect();
  EXPECT_NO_THROW(connection->Disconnect());
  connection.reset();
  auto methods = server_->CalledMethods();
  // One comes from the connection released in the scope above and one from the explicit
  // Disconnect. The second Disconnect and the release after it send nothing.
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "tav.disconnect"), 2);
}

TEST_F(TavAPIConnectionTest, EveryQueryFileAnswersWithItsDataset) {
  auto connection = Connect();
  // A client database is opened once for the whole table, since several of the queries below read
  // the data of client 1.
  connection->OpenClient(1);
  auto byClient = std::make_shared<TRpcStruct>();
  byClient->AddInteger("CL_NBR", 1);
  auto byCompany = std::make_shared<TRpcStruct>();
  byCompany->AddInteger("CO_NBR", 1);

  struct Case {
    std::string file;
    std::shared_ptr<IRpcStruct> params;
    int rows;
    std::vector<std::string> fields;  // the fields the program reads
  };
  // The row counts and fields must match the demo server's data: a change there has to be repeated
  // here. A null parameter set means that the query takes no parameters.
  const Case cases[] = {
      {"TMP_CL.rwq", nullptr, 2, {"CL_NBR", "CUSTOM_CLIENT_NUMBER", "NAME"}},
      {"TMP_CO.rwq", nullptr, 3, {"CL_NBR", "CO_NBR", "CUSTOM_COMPANY_NUMBER", "NAME"}},
      {"TMP_PR.rwq", nullptr, 5,
       {"CL_NBR", "CO_NBR", "PR_NBR", "RUN_NUMBER", "CHECK_DATE", "PAYROLL_TYPE", "STATUS"}},
      {"PR_BATCH.rwq", byClient, 5,
       {"CL_NBR", "PR_NBR", "PR_BATCH_NBR", "PERIOD_BEGIN_DATE", "PERIOD_END_DATE", "ChecksCount", "EarningsCount"}},
      {"CO_E_D_CODES.rwq", byClient, 11, {"CL_NBR", "CO_NBR", "CUSTOM_E_D_CODE_NUMBER", "DESCRIPTION"}},
      {"CO_JOBS.rwq", byClient, 8, {"CL_NBR", "CO_NBR", "DESCRIPTION", "TRUE_DESCRIPTION"}},
      {"CUSTOM_DBDT.rwq", byClient, 12,
       {"CL_NBR", "CO_NBR", "DBDT_LEVEL", "TAG", "CUSTOM_DIVISION_NUMBER", "DIVISION_NAME", "CUSTOM_BRANCH_NUMBER",
        "BRANCH_NAME", "CUSTOM_DEPARTMENT_NUMBER", "DEPARTMENT_NAME", "CUSTOM_TEAM_NUMBER", "TEAM_NAME"}},
      {"CL_E_DS.rwq", byClient, 7, {"CL_NBR", "CUSTOM_E_D_CODE_NUMBER"}},
      {"CO_TIME_OFF_ACCRUAL.rwq", byClient, 3, {"CL_NBR", "CO_NBR"}},
      {"CO_STATES.rwq", byClient, 2, {"CL_NBR", "CO_NBR"}},
      {"CO_ADDITIONAL_INFO_NAMES.rwq", byClient, 2, {"CL_NBR", "CO_NBR"}},
      {"qEEExport.rwq", byCompany, 13, {"CUSTOM_EMPLOYEE_NUMBER", "CUSTOM_DIVISION_NUMBER", "CUSTOM_TEAM_NUMBER"}},
      {"V_FIELD_CONSTANTS.rwq", nullptr, 16, {"TABLE_NAME", "FIELD_NAME", "NAME", "CODE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto ds = connection->RunQBQuery(DemoServer::QueryFile(c.file), c.params);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->RecordCount(), c.rows);
    for (const auto& f : c.fields) EXPECT_NO_THROW(ds->FieldByName(f)) << f;

    const TLogBlock block = LastClosed(*sink, "Tavlora query");
    EXPECT_EQ(ContextValue(block, "Query file"), DemoServer::QueryFile(c.file));
    EXPECT_EQ(ContextValue(block, "API method name"), "tav.runQBQuery");
    ASSERT_EQ(block.Messages.size(), 2u);
    EXPECT_EQ(block.Messages[1].Text, "Dataset:");
    std::string header;
    // Builds the expected first line from the dataset's own fields, joined by commas. The
    // comparison below includes the CR that ends the line, so an extra column in the log would
    // fail it too.
    for (int i = 0; i < ds->FieldCount(); ++i) header += (i ? "," : "") + ds->Fields(i).FieldName();
    EXPECT_EQ(block.Messages[1].Details.substr(0, header.size() + 1), header + "\r");
  }
  // What the server read: the query file itself, an empty string, the
  // parameters.
  auto params = LastParams(*server_, "tav.runQBQuery");
  // The last query of the table had no parameters, so the call has three. The query with a company
  // number further down adds its struct as a fourth.
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[1], "base64:" + ReadFileToString(DemoServer::QueryFile("V_FIELD_CONSTANTS.rwq")));
  EXPECT_EQ(params[2], "");
  connection->RunQBQuery(DemoServer::QueryFile("qEEExport.rwq"), byCompany);
  params = LastParams(*server_, "tav.runQBQuery");
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[3], "<struct>");
}

TEST_F(TavAPIConnectionTest, QueryValuesKeepTheirTypesAndNulls) {
  auto connection = Connect();
  auto payrolls = connection->RunQBQuery(DemoServer::QueryFile("TMP_PR.rwq"), nullptr);
  // The values stand in the order of the field names: client 1, payroll 1.
  ASSERT_TRUE(payrolls->Locate("CL_NBR;PR_NBR", Variant::Array({1, 1})));
  EXPECT_EQ(DateToStr(payrolls->FieldByName("CHECK_DATE").AsDateTime()), DateToStr(EncodeDate(2024, 12, 13)));
  EXPECT_TRUE(payrolls->FieldByName("PROCESS_DATE").IsNull());  // left out of the record
  ASSERT_TRUE(payrolls->Locate("CL_NBR;PR_NBR", Variant::Array({1, 5})));
  EXPECT_FALSE(payrolls->FieldByName("PROCESS_DATE").IsNull());

  connection->OpenClient(1);
  auto byCompany = std::make_shared<TRpcStruct>();
  byCompany->AddInteger("CO_NBR", 1);
  auto employees = connection->RunQBQuery(DemoServer::QueryFile("qEEExport.rwq"), byCompany);
  // Employee numbers are padded on the left to nine characters, and the search needs these blanks.
  ASSERT_TRUE(employees->Locate("CUSTOM_EMPLOYEE_NUMBER", "      110"));
  EXPECT_EQ(employees->FieldByName("FIRST_NAME").AsString(), "José");
  ASSERT_TRUE(employees->Locate("CUSTOM_EMPLOYEE_NUMBER", "      108"));
  EXPECT_TRUE(employees->FieldByName("RATE_AMOUNT").IsNull());  // an empty string
  ASSERT_TRUE(employees->Locate("CUSTOM_EMPLOYEE_NUMBER", "      112"));
  EXPECT_TRUE(employees->FieldByName("CURRENT_HIRE_DATE").IsNull());  // <nil/>

  auto byClient = std::make_shared<TRpcStruct>();
  byClient->AddInteger("CL_NBR", 1);
  auto dbdt = connection->RunQBQuery(DemoServer::QueryFile("CUSTOM_DBDT.rwq"), byClient);
  dbdt->First();
  EXPECT_TRUE(dbdt->FieldByName("TAG").IsNull());  // <value></value>
  EXPECT_EQ(dbdt->FieldByName("DBDT_LEVEL").AsString(), "4");

  // A client without payroll batches: every column, no rows.
  connection->OpenClient(2);
  auto client2 = std::make_shared<TRpcStruct>();
  client2->AddInteger("CL_NBR", 2);
  // The columns come with the answer and do not depend on its rows, so code that looks up fields
  // also works for a client without batches.
  auto batches = connection->RunQBQuery(DemoServer::QueryFile("PR_BATCH.rwq"), client2);
  EXPECT_EQ(batches->RecordCount(), 0);
  EXPECT_EQ(batches->FieldCount(), 8);
}

TEST_F(TavAPIConnectionTest, AResultThatIsNoDatasetFailsNamingTheQueryFile) {
  const std::string file = server_->Dir + "/info.rwq";
  // The query itself runs, but its answer has another form than a dataset. The error must name the
  // file, because that is what the operator can look for.
  std::ofstream(file) << "SELECT * FROM SERVER_INFO\n";
  auto connection = Connect();
  try {
    connection->RunQBQuery(file, nullptr);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The result of query " + file + " is not a dataset");
  }
  // A query file that cannot be read fails before anything is sent.
  server_->Reset();
  // The record was cleared just before, so the empty list below shows that the file is read before
  // the server is called.
  EXPECT_THROW(connection->RunQBQuery(server_->Dir + "/missing.rwq", nullptr), EFileError);
  EXPECT_EQ(server_->CalledMethods(), std::vector<std::string>{});
}

// A default Variant is null, so a line can carry hours without an amount, or an amount without
// hours when {} is passed for the hours.
TTimeClockRec Line(const std::string& ee, const std::string& ed, Variant hours, Variant amount = {}) {
  TTimeClockRec r;
  r.EECode = ee;
  r.EDCode = ed;
  r.Hours = hours;
  r.Amount = amount;
  return r;
}

// Names a batch that exists in the demo data. The client, company, payroll and batch numbers are
// checked in what the server receives, and the log block has entries for the client, the company
// and the payroll.
TTavPayrollBatchDef HeronBatch() {
  TTavPayrollBatchDef batch;
  batch.ClNbr = 1;
  batch.CoNbr = 1;
  batch.CustomCoNbr = "101";
  batch.CoName = "Heron Grill";
  batch.CustomClNbr = "HERON";
  batch.ClName = "Heron Restaurant Group";
  batch.PrNbr = 1;
  batch.RunNumber = 1;
  batch.CheckDate = EncodeDate(2024, 12, 13);
  batch.PrBatchNbr = 2;
  return batch;
}

TEST_F(TavAPIConnectionTest, TimeclockImportSendsTheFileAndReportsRejectedLines) {
  TTimeClockRecs recs;
  recs.push_back(Line("101", "E01", 32.5));
  recs.back().NamePart1 = "José";
  recs.back().Rate = 2.13;
  recs.back().Division = "1";
  recs.back().Branch = "10";
  recs.back().Job = "SERVER";
  recs.push_back(Line("101", "E07", {}, 210.0));
  recs.push_back(Line("999", "E01", 1.0));  // no such employee
  recs.push_back(Line("104", "E99", 1.0));  // no such E/D code
  recs.push_back(Line("104", "E01", 40.0));
  recs.back().Division = "2";
  recs.back().Branch = "20";
  recs.back().Department = "200";
  recs.back().Team = "B";
  recs.push_back(Line("105", "E01", 8.0));
  recs.back().Division = "1";
  recs.back().Branch = "13";  // no such branch
  recs.push_back(Line("106", "E01", 8.0));
  recs.back().Job = "PILOT";  // no such job
  const TTimeClockImportData data = BuildTimeClockImportData(recs, true, keeper.Logger());

  auto connection = Connect();
  // Clears the connect call but keeps the session, so the list checked below starts with what
  // TCImport does itself: it opens the client database, then sends the file.
  server_->Reset();
  const TTCImportResult result = connection->TCImport(HeronBatch(), data);
  // Rejected lines are part of a normal result and raise nothing. The caller has to look at this
  // count and at the log text.
  EXPECT_EQ(result.RejectedRecords, 4);
  EXPECT_NE(result.LogFile.find("Line 1: accepted"), std::string::npos) << result.LogFile;
  EXPECT_NE(result.LogFile.find("Line 3: rejected: employee '999' not found"), std::string::npos);
  EXPECT_NE(result.LogFile.find("Line 6: rejected: D/B/D/T 1/13 does not exist"), std::string::npos);
  EXPECT_NE(result.LogFile.find("Line 7: rejected: job 'PILOT' not found"), std::string::npos);

  EXPECT_EQ(server_->CalledMethods(), (std::vector<std::string>{"tav.sb.openClient", "tav.sb.TCImport"}));
  auto imports = server_->Imports();
  ASSERT_EQ(imports->Count(), 1);
  auto sent = imports->Items(0)->AsStruct();
  EXPECT_EQ(sent->Keys("ClNbr")->AsInteger(), 1);
  EXPECT_EQ(sent->Keys("CoNbr")->AsInteger(), 1);
  EXPECT_EQ(sent->Keys("PrNbr")->AsInteger(), 1);
  EXPECT_EQ(sent->Keys("PrBatchNbr")->AsInteger(), 2);
  // The text is UTF-8 in the program and in the log, and is converted just for sending: the é of
  // "José" is two bytes here and one byte on the server.
  EXPECT_EQ(sent->Keys("File")->AsBase64(), Utf8ToCp1252(data.FileText));  // Windows-1252 bytes
  auto options = sent->Keys("Options")->AsStruct();
  ASSERT_EQ(options->Count(), 6);
  const std::vector<std::string> names = {"LookupOption",       "DBDTOption",         "FourDigitYear",
                                          "FileFormat", "AutoImportJobCodes", "UseEmployeePayRates"};
  // Checks the names by position, so the order in which the options are put into the struct
  // matters as well.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(options->Names(i), names[i]);
  EXPECT_EQ(options->Keys("LookupOption")->AsInteger(), 1);
  EXPECT_EQ(options->Keys("DBDTOption")->AsInteger(), 1);
  EXPECT_FALSE(options->Keys("FourDigitYear")->AsBoolean());
  EXPECT_EQ(options->Keys("FileFormat")->AsInteger(), 1);
  EXPECT_FALSE(options->Keys("AutoImportJobCodes")->AsBoolean());
  EXPECT_TRUE(options->Keys("UseEmployeePayRates")->AsBoolean());

  const TLogBlock block = LastClosed(*sink, "Executing TC Import");
  EXPECT_EQ(ContextTags(block),
            (std::vector<std::string>{"Component", "Client#", "Client", "Company#", "Company", "Internal Client#",
                                      "Internal Company#", "Pr", "Internal Pr#", "Internal Batch#",
                                      "API method name", "Look up employee by", "DBDT match", "File format",
                                      "Use four digits for year", "Auto import job codes",
                                      "Use employee pay rates"}));
  ASSERT_GE(block.Messages.size(), 2u);
  EXPECT_EQ(block.Messages[0].Text, "tc import file");
  EXPECT_EQ(block.Messages[0].Details, data.FileText);
  // Opening the client is logged in a block of its own, apart from the import's block.
  const TLogBlock open = LastClosed(*sink, "Opening Tavlora client database");
  EXPECT_EQ(ContextValue(open, "Internal Cl#"), "1");
}

TEST_F(TavAPIConnectionTest, AServerFaultIsRaisedAndLoggedAfterTheTimeItTook) {
  auto connection = Connect();
  try {
    connection->OpenClient(77);
    FAIL() << "no error";
  } catch (const ETavAPIError& e) {
    EXPECT_EQ(e.Code(), 500);
    EXPECT_EQ(e.FaultText(), "Client #77 does not exist");
    // The blank after the last full stop belongs to the message format, and other tests compare
    // the same ending.
    EXPECT_EQ(e.Message(), "Tavlora server returned error: (500) Client #77 does not exist. ");
  }
  const TLogBlock block = LastClosed(*sink, "Opening Tavlora client database");
  // The time is logged even when the call fails, and it comes before the exception.
  ASSERT_EQ(block.Messages.size(), 2u);
  EXPECT_TRUE(IsElapsedLine(block.Messages[0].Text)) << block.Messages[0].Text;
  EXPECT_EQ(block.Messages[1].Kind, TLogMessageKind::lmException);
  EXPECT_EQ(block.Messages[1].Text, "Tavlora server returned error: (500) Client #77 does not exist. ");
}

TEST_F(TavAPIConnectionTest, AStableConnectionReconnectsOnceForALostSession) {
  TStableTavAPIConnection connection(server_->Params(), keeper.LoggerPtr(), server_->Redirection());
  server_->Reset();
  // The server forgets the session while the connection still holds its id, so the next call fails
  // with the lost-session fault and starts the reconnect.
  server_->DropSessions();
  sink->events.clear();
  connection.OpenClient(1);

  EXPECT_EQ(EventTexts(*sink), (std::vector<std::string>{"Reconnecting to Tavlora", "Reconnected to Tavlora"}));
  // The failed call is followed by a disconnect of the old session, a new connect and the same
  // call again. The old session is unknown to the server by now, so a fault from that disconnect
  // must not stop the reconnect.
  EXPECT_EQ(server_->CalledMethods(), (std::vector<std::string>{"tav.sb.openClient", "tav.disconnect",
                                                                "tav.sb.connect", "tav.sb.openClient"}));
  // The next operation uses the new session without further ado.
  server_->Reset();
  EXPECT_EQ(connection.RunQBQuery(DemoServer::QueryFile("TMP_CL.rwq"), nullptr)->RecordCount(), 2);
  EXPECT_EQ(server_->CalledMethods(), std::vector<std::string>{"tav.runQBQuery"});
}

TEST_F(TavAPIConnectionTest, DisconnectingFromADroppedSessionIsQuiet) {
  auto connection = Connect();
  server_->DropSessions();
  EXPECT_NO_THROW(connection->Disconnect());
  // The disconnect was really sent, with the session id as its one parameter. The connection takes
  // the server's lost-session answer as having been disconnected.
  EXPECT_EQ(LastParams(*server_, "tav.disconnect").size(), 1u);
}

TEST_F(TavAPIConnectionTest, WithoutTheDemoRootsTheServerIsNotTrusted) {
  // Redirection(false) leaves out the demo server's own roots. The certificate chain then cannot
  // be verified, and constructing the connection must fail.
  TTavAPIConnectionParam params = server_->Params();
  // (Wine's Schannel does not check a server's chain against the system's
  // roots; Windows does.)
  if (!test::UnderWine())
    EXPECT_THROW(TTavAPIConnection(params, keeper.LoggerPtr(), server_->Redirection(false)), ERpcTransportError);
  // No Certificate alias at all: the redirection's error.
  const std::string file = server_->Dir + "/nocert.red";
  // This redirection file names the trusted roots but no Certificate, so the lookup of that alias
  // is what fails.
  std::ofstream(file) << "[Filenames]\nTrustedRoots=" << server_->CaFile << "\n";
  try {
    TTavAPIConnection(params, keeper.LoggerPtr(), [file] { return std::make_shared<TRedirectionFile>(file); });
    FAIL() << "no error";
  } catch (const ERedirectionNotFound& e) {
    EXPECT_EQ(e.Message(), "Cannot find redirection for file alias <Certificate>");
  }
}

TEST_F(TavAPIConnectionTest, TheClientCertificateOfTheRedirectionIsPresented) {
  auto connection = std::make_shared<TTavAPIConnection>(server_->Params(), keeper.LoggerPtr(),
                                                        server_->Redirection(true, server_->ClientCertFile));
  auto calls = server_->Calls();
  // The server records with a call the name in the client certificate it was shown. The latest
  // call here is the connect made by the constructor.
  EXPECT_EQ(calls->Items(calls->Count() - 1)->AsStruct()->Keys("clientCertificate")->AsString(),
            "Tavlora demo client");
}

TEST_F(TavAPIConnectionTest, ThePasswordReachesNoLogAndNoMessage) {
  const std::string password = "Pa55-w0rd-Zebra";
  // Refused by the server.
  try {
    Connect("demo", password);
    FAIL() << "no error";
  } catch (const ETavAPIError& e) {
    EXPECT_EQ(e.Code(), 802);
    EXPECT_EQ(e.Message().find(password), std::string::npos);
  }
  // Refused by TLS.
  try {
    // The handshake fails before a request is sent, so this error comes from another layer than
    // the refusal above and has to be checked for the password separately.
    TTavAPIConnection(server_->Params("demo", password), keeper.LoggerPtr(), server_->Redirection(false));
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).find(password), std::string::npos);
  }
  // Accepted, used, released.
  {
    TStableTavAPIConnection connection(server_->Params("de@mo@x", "other"), keeper.LoggerPtr(),
                                       server_->Redirection());
    connection.OpenClient(1);
  }
  const std::string text = AllLogText(*sink);
  // Makes sure that the log did receive something. Without it, the two checks for absent passwords
  // would also pass on an empty log.
  EXPECT_NE(text.find("Connecting to Tavlora"), std::string::npos);
  EXPECT_EQ(text.find(password), std::string::npos);
  // "other" is the password of the accepted user. It is an ordinary word, so a log text that
  // contains it for another reason would fail this check as well.
  EXPECT_EQ(text.find("other"), std::string::npos);
}

TEST_F(TavAPIConnectionTest, TheApplicationKeyIsASetting) {
  SetTavApplicationKey("SOME-OTHER-PROGRAM");
  try {
    Connect();
    // ADD_FAILURE lets the test go on, where FAIL would return at once and leave the changed key,
    // which is global, to the tests that follow.
    ADD_FAILURE() << "no error";
  } catch (const ETavAPIError& e) {
    EXPECT_EQ(e.Code(), 801);
  }
  SetTavApplicationKey("TAVLORA-ALOHA-IMPORT");
  // The refused call is still on the server's record, so the key it was sent can be checked after
  // the default has been restored.
  EXPECT_EQ(LastParams(*server_, "tav.sb.connect")[0], "SOME-OTHER-PROGRAM");
}

// Servers told to misbehave.

class MisbehavingServerTest : public ::testing::Test {
 protected:
  // There is no shared server here: a test starts its own with the switches that make it
  // misbehave, and gets a fresh log.
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  TCommonLoggerKeeper keeper{sink};
};

TEST_F(MisbehavingServerTest, ASessionLostTwiceInOneOperationIsRaised) {
  // With 0, a session is already lost at the first operation after connecting, so the repeated
  // operation after the reconnect fails in the same way.
  DemoServer server({"--expire-after", "0"});
  TStableTavAPIConnection connection(server.Params(), keeper.LoggerPtr(), server.Redirection());
  try {
    connection.OpenClient(1);
    FAIL() << "no error";
  } catch (const ETavAPIError& e) {
    EXPECT_TRUE(e.IsWrongSession());
  }
  EXPECT_EQ(EventTexts(*sink), (std::vector<std::string>{"Reconnecting to Tavlora", "Reconnected to Tavlora"}));
  // One reconnect per operation is the limit: after the second openClient fails there is no
  // further connect, and the fault goes to the caller. This keeps a server that drops its sessions
  // from causing an endless loop.
  EXPECT_EQ(server.CalledMethods(),
            (std::vector<std::string>{"tav.sb.connect", "tav.sb.openClient", "tav.disconnect", "tav.sb.connect",
                                      "tav.sb.openClient"}));
  // Releasing meets the lost session again and stays quiet.
  EXPECT_NO_THROW(connection.Disconnect());
}

TEST_F(MisbehavingServerTest, FaultsOtherThanTheExactLostSessionAreNotRetried) {
  DemoServer server({"--fault", "tav.sb.openClient:810:wrong session", "--fault", "tav.disconnect:500:Busy",
                     "--garble", "tav.runQBQuery"});
  TStableTavAPIConnection connection(server.Params(), keeper.LoggerPtr(), server.Redirection());
  try {
    connection.OpenClient(1);
    FAIL() << "no error";
  } catch (const ETavAPIError& e) {
    EXPECT_EQ(e.Code(), 810);
    // The text "wrong session" with code 810 is not enough to count as a lost session, so the
    // operation is not repeated and the fault is raised at once.
    EXPECT_FALSE(e.IsWrongSession());
  }
  // A garbled answer is a transport error: logged, raised, no reconnect.
  EXPECT_THROW(connection.RunQBQuery(DemoServer::QueryFile("TMP_CL.rwq"), nullptr), EXmlRpcError);
  // Covers both failures above: neither the fault nor the garbled answer led to a reconnect.
  EXPECT_EQ(EventTexts(*sink), std::vector<std::string>{});
  const TLogBlock block = LastClosed(*sink, "Tavlora query");
  ASSERT_FALSE(block.Messages.empty());
  EXPECT_EQ(block.Messages.back().Kind, TLogMessageKind::lmException);

  // Any failure of the disconnect but the lost session goes to the caller.
  try {
    connection.Disconnect();
    FAIL() << "no error";
  } catch (const ETavAPIError& e) {
    EXPECT_EQ(e.Message(), "Tavlora server returned error: (500) Busy. ");
  }
  // Although the disconnect failed, the connection counts as closed. A later operation is refused
  // in the program itself and does not connect again.
  EXPECT_THROW(connection.OpenClient(1), EAssertionFailed);

  // Released without Disconnect, the failure is logged, not raised.
  sink->events.clear();
  {
    // Constructed and released at once. The failing disconnect then happens in the destructor,
    // where there is no caller to raise it to, so the log is the place to find it.
    TTavAPIConnection other(server.Params(), keeper.LoggerPtr(), server.Redirection());
  }
  bool logged = false;
  for (const auto& m : sink->Messages())
    logged |= m.Kind == TLogMessageKind::lmException && m.Text == "Tavlora server returned error: (500) Busy. ";
  EXPECT_TRUE(logged);
}

// A stand-in for the window's way of waiting: the operator presses Cancel as
// soon as the request has gone out (or at once), in exchanges of one kind.
class TCancellingRunner : public ITransferRunner {
 public:
  TCancellingRunner(bool afterSent, TTransferKind kind) : afterSent_(afterSent), kind_(kind) {}
  std::string Run(TTransferControl& control, const TTransfer& transfer) override {
    // Exchanges of the other kind run undisturbed, so a test can aim at the import itself while
    // the call that opens the client before it goes through.
    if (control.Kind() != kind_) return transfer(control);
    if (!afterSent_) control.RequestCancel();
    // The transfer blocks this thread, so the cancel has to come from a second one. It looks every
    // 10 ms whether the request has gone out, and done_ ends the wait if the transfer finishes
    // without that.
    std::thread operatorHand([&control, this] {
      if (!afterSent_) return;
      while (!control.RequestSent() && !done_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      control.RequestCancel();
    });
    // On both ways out done_ is set before the join, or the join could wait forever for a request
    // that is not sent. The thread must be joined in either case: it uses control by reference,
    // and destroying a thread that was not joined ends the program.
    try {
      std::string result = transfer(control);
      done_ = true;
      operatorHand.join();
      return result;
    } catch (...) {
      done_ = true;
      operatorHand.join();
      throw;
    }
  }

 private:
  bool afterSent_;
  TTransferKind kind_;
  // Shared between the two threads, hence atomic. It stays true after the first exchange, so a
  // runner serves one exchange of its kind, and the tests make a new one for each scope.
  std::atomic<bool> done_{false};
};

// Installs a runner on this thread for the length of a scope.
struct ScopedRunner {
  explicit ScopedRunner(ITransferRunnerPtr runner) { SetTransferRunner(std::move(runner)); }
  // Sets no runner instead of the one that was there before, so these scopes must follow one
  // another and not be nested.
  ~ScopedRunner() { SetTransferRunner(nullptr); }
};

TEST_F(MisbehavingServerTest, ACancelledCallIsAQuietAbortLoggedInItsBlockButASentImportRunsToItsEnd) {
  // The delays keep the server busy long enough for the cancel to arrive while the program waits:
  // 6 seconds for the query, 2 for the import.
  DemoServer server({"--delay", "tav.runQBQuery:6", "--delay", "tav.sb.TCImport:2"});
  TStableTavAPIConnection connection(server.Params(), keeper.LoggerPtr(), server.Redirection());
  {
    // A query is cancelled even while the server works on it.
    ScopedRunner runner(std::make_shared<TCancellingRunner>(true, TTransferKind::Call));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(connection.RunQBQuery(DemoServer::QueryFile("TMP_CL.rwq"), nullptr), ECancelledByOperator);
    // The query would take 6 seconds to answer, so returning in under 5 shows that the cancel
    // ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // long before the answer
    const TLogBlock block = LastClosed(*sink, "Tavlora query");
    ASSERT_FALSE(block.Messages.empty());
    EXPECT_EQ(block.Messages.back().Text, "Cancelled by the operator");
    // Cancelling is logged as an event and not as an exception, since it is the operator's wish
    // and no failure.
    EXPECT_EQ(block.Messages.back().Kind, TLogMessageKind::lmEvent);
    EXPECT_EQ(EventTexts(*sink), std::vector<std::string>{"Cancelled by the operator"});  // no reconnect

  }
  {
    // An import whose request has gone out is not: it is taken once.
    ScopedRunner runner(std::make_shared<TCancellingRunner>(true, TTransferKind::Import));
    TTimeClockRecs recs;
    recs.push_back(Line("101", "E01", 8.0));
    const TTimeClockImportData data = BuildTimeClockImportData(recs, true, keeper.Logger());
    // The cancel arrives after the file was sent and has no effect: the call waits for the result.
    // Stopping there would leave the operator not knowing whether the batch had been filled.
    EXPECT_EQ(connection.TCImport(HeronBatch(), data).RejectedRecords, 0);
    EXPECT_EQ(server.Imports()->Count(), 1);
  }
  {
    // Cancelled before it went out, an import sends nothing.
    ScopedRunner runner(std::make_shared<TCancellingRunner>(false, TTransferKind::Import));
    TTimeClockRecs recs;
    recs.push_back(Line("101", "E01", 8.0));
    const TTimeClockImportData data = BuildTimeClockImportData(recs, true, keeper.Logger());
    EXPECT_THROW(connection.TCImport(HeronBatch(), data), ECancelledByOperator);
    // Still the one import of the scope before: the cancel was requested before the transfer
    // began, so no file reached the server.
    EXPECT_EQ(server.Imports()->Count(), 1);
  }
  // The session goes on.
  EXPECT_NO_THROW(connection.OpenClient(1));
}

TEST_F(MisbehavingServerTest, AConnectionLostAfterTheImportWasSentSaysTheServerMayHaveIt) {
  // The server takes these two requests and then closes the connection without an answer. The same
  // loss can thus be compared for an import and for a query.
  DemoServer server({"--drop", "tav.sb.TCImport", "--drop", "tav.runQBQuery"});
  TStableTavAPIConnection connection(server.Params(), keeper.LoggerPtr(), server.Redirection());
  TTimeClockRecs recs;
  recs.push_back(Line("101", "E01", 8.0));
  const TTimeClockImportData data = BuildTimeClockImportData(recs, true, keeper.Logger());
  try {
    connection.TCImport(HeronBatch(), data);
    FAIL() << "no error";
  } catch (const ERpcTransportError& e) {
    // Tells this case from a failure before sending: once the request has gone out, the program
    // cannot know whether the server acted on it.
    EXPECT_TRUE(e.RequestSent());
    // A result of 0 from rfind with position 0 means that the message begins with this text. The
    // cause follows in the parentheses.
    EXPECT_EQ(e.Message().rfind("The payroll server may have received the import: the connection was lost after it "
                                "was sent (",
                                0),
              0u)
        << e.Message();
    // The number is the PrBatchNbr of HeronBatch, so the operator is told which batch to look at.
    EXPECT_NE(e.Message().find("Check payroll batch 2 on the server before importing again."), std::string::npos);
  }
  // Exactly one: even the stable connection does not send an import again after a transport error,
  // which could enter the same hours twice.
  EXPECT_EQ(server.Imports()->Count(), 1);  // it had indeed
  // Any other call lost the same way is an ordinary transport error.
  try {
    connection.RunQBQuery(DemoServer::QueryFile("TMP_CL.rwq"), nullptr);
    FAIL() << "no error";
  } catch (const ERpcTransportError& e) {
    // A query changes nothing on the server and can be repeated, so its message must not carry the
    // warning about the import.
    EXPECT_EQ(e.Message().find("import"), std::string::npos) << e.Message();
  }
}

}  // namespace
}  // namespace tai
