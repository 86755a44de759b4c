#include "common/tavapi/tavdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "common/logging/commonloggerkeeper.h"
#include "common/tavapi/stabletavapiconnection.h"
#include "tests/common/demoserver.h"
#include "xmlrpc/transfer.h"

namespace tai {
namespace {

using test::DemoServer;

// The cache as the main window sets it up, against the demo payroll server.
class TavDataTest : public ::testing::Test {
 protected:
  // The server is shared by all tests of the suite, so whatever one test leaves in it has to be
  // cleared by the Reset in SetUp.
  static void SetUpTestSuite() { server = new DemoServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    server->Reset();
    redirection = server->Redirection();
    auto provider = redirection;
    data = std::make_unique<TTavData>(
        keeper.LoggerPtr(),
        [provider](const TTavAPIConnectionParam& p, ICommonLoggerPtr l) {
          return std::make_shared<TStableTavAPIConnection>(p, std::move(l), provider);
        },
        [provider] { return provider(); });
    for (const TTavDSDesc& d : {kTmpPrDesc, kPrBatchDesc, kCoEDCodesDesc, kCoJobsDesc, kCustomDBDTDesc})
      data->RegisterDataset(d);
    data->AddCompanyChangedHandler(this, [this](TTavData& d, const TNullableTavCompanyDef& before,
                                                const TNullableTavCompanyDef& now) {
      changes.push_back(Name(before) + " -> " + Name(now));
      servers.push_back(d.ServerAddress());
    });
  }

  void TearDown() override {
    // The handler goes first, while the cache still exists, so nothing the cache does during its
    // destruction is recorded in changes.
    data->RemoveCompanyChangedHandler(this);
    data.reset();
  }

  static std::string Name(const TNullableTavCompanyDef& c) { return c.HasValue ? c.Value.CoName : "none"; }

  // The queries the server ran since the last reset, by table.
  std::vector<std::string> Queries() const {
    std::vector<std::string> queries;
    auto calls = server->Calls();
    for (int i = 0; i < calls->Count(); ++i) {
      auto call = calls->Items(i)->AsStruct();
      // The method is checked first, so "query" is read only from calls that run a query.
      if (call->Keys("method")->AsString() == "tav.runQBQuery") queries.push_back(call->Keys("query")->AsString());
    }
    return queries;
  }

  // Reads one field from every row now visible in the dataset, then puts the cursor back. Walking
  // a master list such as TMP_CO really switches company on the way, so tests look at changes
  // before such a call or clear them after it.
  std::vector<std::string> Column(const std::string& dataset, const std::string& field) {
    TDataSet& ds = data->DatasetByName(dataset);
    std::vector<std::string> values;
    const TBookmark keep = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next()) values.push_back(ds.FieldByName(field).AsString());
    // Without this the cursor would stay at the end, and the details would follow the wrong master
    // row. The check covers a dataset that has no row to return to.
    if (ds.BookmarkValid(keep)) ds.GotoBookmark(keep);
    return values;
  }

  static DemoServer* server;
  TCommonLoggerKeeper keeper;
  TRedirectionProvider redirection;
  std::unique_ptr<TTavData> data;
  std::vector<std::string> changes;
  std::vector<std::string> servers;  // as each change saw the cache's server
};

DemoServer* TavDataTest::server = nullptr;

using Names = std::vector<std::string>;

TEST_F(TavDataTest, ConnectingFetchesTheListsAndTheCurrentClientsDataOnce) {
  EXPECT_FALSE(data->IsConnected());
  data->Connect(server->Params());
  EXPECT_TRUE(data->IsConnected());
  ASSERT_TRUE(data->HasCompany());
  const TTavCompanyDef company = data->GetCompany();
  EXPECT_EQ(company.ClNbr, 1);
  EXPECT_EQ(company.CoNbr, 1);
  EXPECT_EQ(company.CustomCoNbr, "101");
  EXPECT_EQ(company.CoName, "Heron Grill");
  EXPECT_EQ(company.CustomClNbr, "HERON");
  EXPECT_EQ(changes, (Names{"none -> Heron Grill"}));
  // The exact list proves both the order and that no table is asked for twice. The first three are
  // fetched although the fixture does not register them.
  EXPECT_EQ(Queries(), (Names{"V_FIELD_CONSTANTS", "TMP_CL", "TMP_CO", "TMP_PR", "PR_BATCH", "CO_E_D_CODES",
                              "CO_JOBS", "CUSTOM_DBDT"}));
  EXPECT_EQ(data->FetchedClients(), (std::set<int32_t>{1}));

  // The details show the current company's rows only.
  EXPECT_EQ(Column("TMP_CO", "NAME"), (Names{"Heron Grill", "Heron Grill Downtown"}));
  EXPECT_EQ(Column("CO_JOBS", "DESCRIPTION"), (Names{"BARTENDER", "COOK", "DISH", "HOST", "SERVER"}));
  // The field constants come from the server's list.
  EXPECT_EQ(data->EthnicityCodes(), "Asian\tA\rHispanic or Latino\tH\rWhite\tC\rNot Applicable\tP");
}

// Whoever loads the new company's settings on the change a connect reports
// keys them by the server: it is the new one already.
TEST_F(TavDataTest, TheCompanyChangeOfAConnectNamesTheServerConnectedTo) {
  data->Connect(server->Params());
  ASSERT_FALSE(data->ServerAddress().empty());
  EXPECT_EQ(servers, (Names{data->ServerAddress()}));
}

TEST_F(TavDataTest, MovingBetweenCompaniesFetchesEachClientOnce) {
  data->Connect(server->Params());
  server->Reset();
  changes.clear();
  data->DatasetByName("TMP_CO").Next();  // the same client's other company
  EXPECT_EQ(data->GetCompany().CoName, "Heron Grill Downtown");
  // The details of client 1 were fetched for all its companies at connect, so this move only
  // changes which rows show: five jobs become three.
  EXPECT_TRUE(Queries().empty());
  EXPECT_EQ(Column("CO_JOBS", "DESCRIPTION"), (Names{"COOK", "DISH", "SERVER"}));

  ASSERT_TRUE(data->DatasetByName("TMP_CL").Locate("CL_NBR", 2));  // another client
  EXPECT_EQ(data->GetCompany().CoName, "Bayside Catering");
  // Four queries instead of eight: the field constants and the TMP_ lists are not fetched again,
  // only the tables held per client.
  EXPECT_EQ(Queries(), (Names{"PR_BATCH", "CO_E_D_CODES", "CO_JOBS", "CUSTOM_DBDT"}));
  EXPECT_FALSE(data->HasPayroll());  // this company has no payrolls
  EXPECT_EQ(Column("CO_JOBS", "DESCRIPTION"), (Names{"CATER"}));

  server->Reset();
  // Returning to client 1 selects its first company, Heron Grill, not Heron Grill Downtown, where
  // the cursor stood before.
  data->DatasetByName("TMP_CL").First();  // back: nothing fetched
  EXPECT_TRUE(Queries().empty());
  EXPECT_EQ(changes, (Names{"Heron Grill -> Heron Grill Downtown", "Heron Grill Downtown -> Bayside Catering",
                            "Bayside Catering -> Heron Grill"}));
  EXPECT_EQ(data->FetchedClients(), (std::set<int32_t>{1, 2}));
}

TEST_F(TavDataTest, PayrollsAndBatchesFollowTheirMasters) {
  data->Connect(server->Params());
  ASSERT_TRUE(data->HasPayroll());
  EXPECT_EQ(Column("TMP_PR", "PR_NBR"), (Names{"2", "3", "1", "5"}));  // newest check date first
  ASSERT_TRUE(data->DatasetByName("TMP_PR").Locate("PR_NBR", 1));
  EXPECT_EQ(Column("PR_BATCH", "PR_BATCH_NBR"), (Names{"1", "2"}));
  ASSERT_TRUE(data->HasBatch());
  // The definition is a copy that does not follow the cursor, so it is read again after each move.
  TTavPayrollBatchDef batch = data->GetBatch();
  EXPECT_EQ(batch.PrNbr, 1);
  EXPECT_EQ(batch.PrBatchNbr, 1);
  EXPECT_FALSE(batch.HasChecks);
  EXPECT_EQ(batch.CheckDate, EncodeDate(2024, 12, 13));
  EXPECT_EQ(batch.PeriodEndDate, EncodeDate(2024, 12, 8));
  data->DatasetByName("PR_BATCH").Next();
  batch = data->GetBatch();
  // The batches cover three cases: batch 1 has no checks, batch 2 has checks without earnings and
  // batch 3 has checks with earnings.
  EXPECT_TRUE(batch.HasChecks);
  EXPECT_FALSE(batch.HasChecksWithEarnings);

  data->DatasetByName("TMP_PR").Locate("PR_NBR", 2);
  batch = data->GetBatch();
  EXPECT_EQ(batch.PrBatchNbr, 3);
  EXPECT_TRUE(batch.HasChecksWithEarnings);
  data->DatasetByName("TMP_PR").Locate("PR_NBR", 3);
  // Payroll 3 has no batches, so a current payroll does not imply a current batch.
  EXPECT_TRUE(data->HasPayroll());
  EXPECT_FALSE(data->HasBatch());
}

TEST_F(TavDataTest, DisconnectAndReconnectReturnToTheSameCompany) {
  data->Connect(server->Params());
  data->DatasetByName("TMP_CO").Locate("CO_NBR", 2);
  changes.clear();
  data->Disconnect();
  EXPECT_FALSE(data->IsConnected());
  EXPECT_FALSE(data->HasCompany());
  EXPECT_EQ(changes, (Names{"Heron Grill Downtown -> none"}));
  EXPECT_TRUE(data->DatasetByName("TMP_CO").IsEmpty());

  changes.clear();
  data->Connect(server->Params());
  // The cache remembers company 2 across the disconnect. The single change that follows shows it
  // goes there directly, without announcing Heron Grill first.
  EXPECT_EQ(data->GetCompany().CoName, "Heron Grill Downtown");
  EXPECT_EQ(changes, (Names{"none -> Heron Grill Downtown"}));
  EXPECT_EQ(Column("TMP_CO", "NAME"), (Names{"Heron Grill", "Heron Grill Downtown"}));  // not twice

  // Connecting while connected tells of the company going away first.
  changes.clear();
  data->Connect(server->Params());
  EXPECT_EQ(changes, (Names{"Heron Grill Downtown -> none", "none -> Heron Grill Downtown"}));
}

TEST_F(TavDataTest, AFailedConnectLeavesTheCacheDisconnected) {
  TTavAPIConnectionParam wrong = server->Params("demo", "not the password");
  EXPECT_THROW(data->Connect(wrong), ETavAPIError);
  EXPECT_FALSE(data->IsConnected());
  // No company was ever current, so there is no change to announce.
  EXPECT_TRUE(changes.empty());
}

// The operator presses Cancel at once on every exchange.
class TCancelEverything : public ITransferRunner {
 public:
  std::string Run(TTransferControl& control, const TTransfer& transfer) override {
    // The request is made before the transfer starts, and the transfer is still called, so the
    // cancel is met inside the transfer itself.
    control.RequestCancel();
    return transfer(control);
  }
};

TEST_F(TavDataTest, ACancelledRefreshOrChangeOfClientLeavesTheCacheAsItWas) {
  data->Connect(server->Params());
  data->DatasetByName("TMP_CO").Locate("CO_NBR", 2);
  changes.clear();
  server->Reset();

  // The runner is set outside the fixture and would outlast this test, so it must be set back
  // below. Only EXPECT checks stand in between, because a failed ASSERT would leave the test early
  // and skip that.
  SetTransferRunner(std::make_shared<TCancelEverything>());
  EXPECT_THROW(data->Connect(server->Params()), ECancelledByOperator);
  EXPECT_TRUE(data->IsConnected());
  EXPECT_EQ(data->GetCompany().CoName, "Heron Grill Downtown");
  EXPECT_EQ(data->DatasetByName("TMP_CO").RecordCount(), 2);
  EXPECT_EQ(Column("CO_JOBS", "DESCRIPTION"), (Names{"COOK", "DISH", "SERVER"}));
  // A successful reconnect announces "-> none" first; a cancelled one announces nothing.
  EXPECT_TRUE(changes.empty());

  // Another client: its data cannot be fetched, so the lists go back.
  EXPECT_THROW(data->DatasetByName("TMP_CL").Locate("CL_NBR", 2), ECancelledByOperator);
  EXPECT_EQ(data->GetCompany().CoName, "Heron Grill Downtown");
  // Client 2 must not count as fetched after the cancel, or choosing it again would show no data
  // instead of fetching it.
  EXPECT_EQ(data->FetchedClients(), (std::set<int32_t>{1}));
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(server->CalledMethods().empty());  // nothing reached the server
  SetTransferRunner(nullptr);

  // Chosen again, the client's data are fetched after all.
  ASSERT_TRUE(data->DatasetByName("TMP_CL").Locate("CL_NBR", 2));
  EXPECT_EQ(data->GetCompany().CoName, "Bayside Catering");
  EXPECT_EQ(Column("CO_JOBS", "DESCRIPTION"), (Names{"CATER"}));
  // The change starts from Heron Grill Downtown, and the cancelled attempt left no entry of its
  // own.
  EXPECT_EQ(changes, (Names{"Heron Grill Downtown -> Bayside Catering"}));
}

// While a call of the cache's connection is out, the window's thread waits
// in an event loop that may run the operator's actions: one that would end
// or replace that connection is refused, and the call goes on to its answer.
class TActWhileTheCallIsOut : public ITransferRunner {
 public:
  std::function<void()> act;
  std::string Run(TTransferControl& control, const TTransfer& transfer) override {
    if (act) std::exchange(act, {})();
    return transfer(control);
  }
};

TEST_F(TavDataTest, AConnectionWhoseCallIsOutIsNeitherEndedNorReplaced) {
  data->Connect(server->Params());
  const ITavAPIConnectionPtr connection = data->GetConnection();
  EXPECT_FALSE(connection->CallOut());
  auto runner = std::make_shared<TActWhileTheCallIsOut>();
  std::vector<std::string> refusals;
  bool callOut = false;
  runner->act = [&] {
    callOut = connection->CallOut();
    for (const auto& action : std::vector<std::function<void()>>{[&] { data->Disconnect(); },
                                                                  [&] { data->Connect(server->Params()); },
                                                                  [&] { connection->Disconnect(); }}) {
      try {
        action();
        refusals.push_back("not refused");
      } catch (const std::exception& e) {
        refusals.push_back(e.what());
      }
    }
  };
  SetTransferRunner(runner);
  server->Reset();
  connection->OpenClient(2);  // the call the actions come in the middle of
  SetTransferRunner(nullptr);

  EXPECT_TRUE(callOut);
  EXPECT_EQ(refusals, std::vector<std::string>(3, kCallStillOutMessage));
  EXPECT_EQ(server->CalledMethods(), (Names{"tav.sb.openClient"}));  // no second session, no disconnect
  EXPECT_FALSE(connection->CallOut());
  EXPECT_TRUE(data->IsConnected());
  EXPECT_EQ(data->GetConnection(), connection);
  EXPECT_NO_THROW(data->DatasetByName("TMP_CO").Locate("CO_NBR", 2));
  // Once the call is back, the connection ends as before.
  data->Disconnect();
  EXPECT_FALSE(data->IsConnected());
}

TEST_F(TavDataTest, FindEmployeeComparesTrimmedNumbers) {
  data->Connect(server->Params());
  std::unique_ptr<TTavEEData> employees = data->CreateEEData();
  EXPECT_EQ(employees->DataSet().RecordCount(), 13);
  EXPECT_TRUE(employees->FindEmployee("  101 "));
  EXPECT_EQ(employees->DataSet().FieldByName("FIRST_NAME").AsString(), "Ana");
  EXPECT_TRUE(employees->FindEmployee("112"));
  EXPECT_EQ(employees->DataSet().FieldByName("FIRST_NAME").AsString(), "Zo\xC3\xAB");
  // Only surrounding blanks are ignored. The rest is compared as text, so "0101" does not match
  // "101".
  EXPECT_FALSE(employees->FindEmployee("0101"));
  EXPECT_FALSE(employees->FindEmployee("201"));  // another company's employee
}

TEST_F(TavDataTest, RequirementsAreProgrammingErrors) {
  // These two calls need a connection, so they have to come before the Connect below.
  EXPECT_THROW(data->GetCompany(), EAssertionFailed);
  EXPECT_THROW(data->GetConnection(), EAssertionFailed);
  EXPECT_THROW(data->RegisterDataset(kTmpPrDesc), EAssertionFailed);  // registered already
  EXPECT_THROW(data->AddCompanyChangedHandler(this, nullptr), EAssertionFailed);
  data->Connect(server->Params());
  // This dataset is not among the five registered in SetUp, so the refusal comes from being
  // connected and not from a duplicate.
  EXPECT_THROW(data->RegisterDataset(kCoStatesDesc), EAssertionFailed);  // connected
}

}  // namespace
}  // namespace tai
