// The team database's connection against a real PostgreSQL: a statement the
// database stalls on is cancelled by the operator's Cancel within moments and
// leaves everything as it was; a statement longer than the session's
// time-out ends with a clear error; a database that went away says so.
#include "app/team/pgconnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/app/team/testdatabase.h"

namespace tai {
namespace {

using namespace std::chrono_literals;

// The operator presses Cancel `after` into the work.
class TCancelAfter : public ITransferRunner {
 public:
  explicit TCancelAfter(std::chrono::milliseconds after) : after_(after) {}
  std::string Run(TTransferControl& control, const TTransfer& transfer) override {
    std::thread cancel([&] {
      std::this_thread::sleep_for(after_);
      control.RequestCancel();
    });
    try {
      std::string result = transfer(control);
      cancel.join();
      return result;
    } catch (...) {
      cancel.join();
      throw;
    }
  }

 private:
  std::chrono::milliseconds after_;
};

class PgConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { database = new test::TestDatabase(); }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  void TearDown() override { SetTransferRunner(nullptr); }
  static test::TestDatabase* database;
};

test::TestDatabase* PgConnectionTest::database = nullptr;

TEST_F(PgConnectionTest, CancelEndsAStalledStatementAndLeavesEverythingAsItWas) {
  TPgConnection connection(database->Admin());
  connection.Exec("CREATE TABLE IF NOT EXISTS cancel_test (n integer)");
  connection.Exec("TRUNCATE cancel_test");
  SetTransferRunner(std::make_shared<TCancelAfter>(300ms));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(TPgWork::Run(connection,
                            [&] {
                              InTransaction(connection, [&] {
                                connection.Exec("INSERT INTO cancel_test VALUES ($1)", {"1"});
                                connection.Exec("SELECT pg_sleep(20)");
                              });
                            }),
               ECancelledByOperator);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  SetTransferRunner(nullptr);
  // Nothing of the work stayed, and the connection goes on.
  EXPECT_EQ(connection.Exec("SELECT count(*) FROM cancel_test").Integer(0, 0), 0);
  EXPECT_FALSE(connection.Broken());
}

TEST_F(PgConnectionTest, AStatementLongerThanTheTimeOutEndsWithAClearError) {
  TPgConnection connection(database->Admin(), 10, 1);
  try {
    connection.Exec("SELECT pg_sleep(5)");
    FAIL() << "no time-out";
  } catch (const ETeamDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("took too long to answer"), std::string::npos) << e.what();
  }
  EXPECT_EQ(connection.Exec("SELECT $1::integer + 1", {"41"}).Integer(0, 0), 42);
}

TEST_F(PgConnectionTest, ADatabaseThatWentAwaySaysSoAndOneThatIsBackIsReachedAgain) {
  auto connection = std::make_unique<TPgConnection>(database->Admin());
  database->Stop();
  try {
    connection->Exec("SELECT 1");
    ADD_FAILURE() << "no error";
  } catch (const ETeamDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find(connection->Description()), std::string::npos) << e.what();
  }
  EXPECT_TRUE(connection->Broken());
  try {
    TPgConnection unreachable(database->Admin(), 2);
    ADD_FAILURE() << "connected to a stopped database";
  } catch (const ETeamDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot connect to the team database postgresql://tavlora_admin@127.0.0.1:", 0),
              0u)
        << e.what();
    EXPECT_EQ(std::string(e.what()).find(database->AdminPassword), std::string::npos);
  }
  database->Start();
  connection = std::make_unique<TPgConnection>(database->Admin());
  EXPECT_EQ(connection->Exec("SELECT 1").Integer(0, 0), 1);
}

}  // namespace
}  // namespace tai
