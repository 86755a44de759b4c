// The team database's connection against a real PostgreSQL: a statement the
// database stalls on is cancelled by the operator's Cancel within moments and
// leaves everything as it was; a statement longer than the session's
// time-out ends with a clear error; a database that went away says so.
#include "app/team/pgconnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/app/team/testdatabase.h"
#include "tests/common/base/linuxonly.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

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

// A database that takes the connection and then never answers (a stalled
// server, a firewall that drops the answer): Cancel ends the wait at once,
// and without Cancel the connection's time-out does.
TEST_F(PgConnectionTest, ConnectingToAStalledDatabaseEndsAtCancelOrAtTheTimeOut) {
  TAI_LINUX_ONLY("a listening socket that never answers, made with POSIX calls");
#ifndef _WIN32
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  TPgAddress stalled = database->Admin();
  stalled.Uri = "postgresql://tavlora_admin@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/tavlora";

  SetTransferRunner(std::make_shared<TCancelAfter>(300ms));
  auto start = std::chrono::steady_clock::now();
  std::unique_ptr<TPgConnection> connection;
  EXPECT_THROW(TPgWork::Run([&]() -> TPgConnection& {
                 connection = std::make_unique<TPgConnection>(stalled, 30);
                 return *connection;
               },
                            [](TPgConnection&) {}),
               ECancelledByOperator);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  SetTransferRunner(nullptr);

  start = std::chrono::steady_clock::now();
  EXPECT_THROW(TPgConnection(stalled, 2), ETeamDatabaseError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ::close(listener);
#endif
}

}  // namespace
}  // namespace tai
