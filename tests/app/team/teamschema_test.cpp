// The team database's schema against a real PostgreSQL: made from empty and
// upgraded idempotently, a newer schema refused with nothing written, and the
// import journal append-only for the clerks, as the database enforces it.
#include "app/team/teamschema.h"

#include <gtest/gtest.h>

#include "app/team/teamoverview.h"
#include "tests/app/team/testdatabase.h"

namespace tai {
namespace {

class TeamSchemaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { database = new test::TestDatabase(); }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  void SetUp() override {
    TPgConnection admin(database->Admin());
    admin.ExecScript("DROP SCHEMA IF EXISTS tavlora CASCADE");
  }

  static std::string ErrorOf(const std::function<void()>& act) {
    try {
      act();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }

  static test::TestDatabase* database;
};

test::TestDatabase* TeamSchemaTest::database = nullptr;

TEST_F(TeamSchemaTest, ASchemaFromEmptyThenNothingMore) {
  TPgConnection admin(database->Admin());
  EXPECT_EQ(TeamSchemaVersion(admin), 0);
  EXPECT_NE(ErrorOf([&] { RequireUsableTeamSchema(admin); }).find("run \"team setup\""), std::string::npos);

  const TTeamSetupResult first = SetUpTeamSchema(admin);
  EXPECT_EQ(first.Before, 0);
  EXPECT_EQ(first.After, KnownTeamSchemaVersion());
  EXPECT_NO_THROW(RequireUsableTeamSchema(admin));
  const TTeamSetupResult again = SetUpTeamSchema(admin);
  EXPECT_EQ(again.Before, KnownTeamSchemaVersion());
  EXPECT_EQ(again.After, KnownTeamSchemaVersion());
  EXPECT_EQ(admin.Exec("SELECT count(*) FROM tavlora.schema_version").Integer(0, 0), KnownTeamSchemaVersion());
  // The clerks' role cannot log in itself.
  const TPgResult role = admin.Exec("SELECT rolcanlogin FROM pg_roles WHERE rolname = $1", {kClerkRole});
  ASSERT_EQ(role.Rows(), 1);
  EXPECT_EQ(role.Text(0, 0), "f");
}

TEST_F(TeamSchemaTest, ANewerSchemaIsRefusedAndNothingIsWritten) {
  TPgConnection admin(database->Admin());
  SetUpTeamSchema(admin);
  const int newer = KnownTeamSchemaVersion() + 1;
  admin.Exec("INSERT INTO tavlora.schema_version (version, description) VALUES ($1, 'from a newer program')",
             {std::to_string(newer)});
  const std::string tablesBefore =
      admin.Exec("SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables WHERE schemaname = 'tavlora'")
          .Text(0, 0);

  const std::string refusal = ErrorOf([&] { SetUpTeamSchema(admin); });
  EXPECT_NE(refusal.find("newer than this program knows"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("nothing was changed"), std::string::npos) << refusal;
  EXPECT_EQ(ErrorOf([&] { RequireUsableTeamSchema(admin); }), refusal);
  EXPECT_EQ(TeamSchemaVersion(admin), newer);
  EXPECT_EQ(admin.Exec("SELECT count(*) FROM tavlora.schema_version").Integer(0, 0), KnownTeamSchemaVersion() + 1);
  EXPECT_EQ(
      admin.Exec("SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables WHERE schemaname = 'tavlora'")
          .Text(0, 0),
      tablesBefore);
}

// A clerk adds journal records and reads them; changing or deleting one is
// refused by the database itself, whatever program asks, and even the
// owner's change is refused by its trigger.
TEST_F(TeamSchemaTest, TheJournalIsAppendOnlyForTheClerks) {
  {
    TPgConnection admin(database->Admin());
    SetUpTeamSchema(admin);
  }
  TPgConnection clerk(database->AddClerk("clerk_append_only"));
  clerk.Exec(
      "INSERT INTO tavlora.journal_import (id, server, cl_nbr, co_nbr, pr_nbr, batch, os_user, pc, record) "
      "VALUES ('e1', 'payroll.example.com:9943', 1, 2, 3, 4, 'anna', 'PC-7', 'TAIJ1 begin')");
  clerk.Exec(
      "INSERT INTO tavlora.journal_file (import_id, server, co_nbr, pr_nbr, batch, sha256, send) VALUES ('e1', "
      "'payroll.example.com:9943', 2, 3, 4, repeat('a', 64), 1)");
  clerk.Exec("INSERT INTO tavlora.journal_outcome (import_id, os_user, pc, record) VALUES ('e1', 'anna', 'PC-7', 'x')");
  const TPgResult row = clerk.Exec("SELECT db_role, os_user, pc FROM tavlora.journal_import WHERE id = 'e1'");
  ASSERT_EQ(row.Rows(), 1);
  EXPECT_EQ(row.Text(0, 0), "clerk_append_only");  // recorded by the database, not by the program

  // What a clerk at a database client could try with the clerks' rights:
  // write another role or another time into a record, or answer another
  // clerk's import. The database records its own word, or refuses.
  clerk.Exec(
      "INSERT INTO tavlora.journal_import (id, server, cl_nbr, co_nbr, pr_nbr, batch, os_user, pc, db_role, "
      "recorded_at, seq, record) VALUES ('forged', 'payroll.example.com:9943', 1, 2, 3, 9, 'anna', 'PC-7', "
      "'tavlora_admin', '2000-01-01', 1, 'TAIJ1 begin')");
  const TPgResult forged = clerk.Exec(
      "SELECT db_role, recorded_at > now() - interval '1 hour', seq > 1 FROM tavlora.journal_import WHERE id = "
      "'forged'");
  EXPECT_EQ(forged.Text(0, 0), "clerk_append_only");
  EXPECT_EQ(forged.Text(0, 1), "t");
  EXPECT_EQ(forged.Text(0, 2), "t");
  TPgConnection other(database->AddClerk("clerk_other"));
  for (const char* claim :
       {"INSERT INTO tavlora.journal_outcome (import_id, os_user, pc, record) VALUES ('forged', 'ben', 'PC-9', 'x')",
        "INSERT INTO tavlora.journal_file (import_id, server, co_nbr, pr_nbr, batch, sha256, send) VALUES "
        "('forged', 'payroll.example.com:9943', 2, 3, 9, repeat('c', 64), 1)"}) {
    try {
      other.Exec(claim);
      ADD_FAILURE() << claim << " was not refused";
    } catch (const ETeamDatabaseError& e) {
      EXPECT_EQ(e.SqlState(), "42501") << claim << ": " << e.what();
    }
  }

  for (const char* change : {"UPDATE tavlora.journal_import SET batch = 5 WHERE id = 'e1'",
                             "DELETE FROM tavlora.journal_outcome WHERE import_id = 'e1'",
                             "DELETE FROM tavlora.journal_file", "TRUNCATE tavlora.journal_import CASCADE",
                             "UPDATE tavlora.journal_outcome SET record = 'y'"}) {
    try {
      clerk.Exec(change);
      ADD_FAILURE() << change << " was not refused";
    } catch (const ETeamDatabaseError& e) {
      EXPECT_EQ(e.SqlState(), "42501") << change << ": " << e.what();
    }
  }
  TPgConnection admin(database->Admin());
  const std::string ownerChange = ErrorOf([&] { admin.Exec("DELETE FROM tavlora.journal_outcome"); });
  EXPECT_NE(ownerChange.find("append-only"), std::string::npos) << ownerChange;
  EXPECT_EQ(admin.Exec("SELECT count(*) FROM tavlora.journal_outcome").Integer(0, 0), 1);
  // The same file into the same batch a second time, as the same n-th send:
  // the database refuses it.
  clerk.Exec(
      "INSERT INTO tavlora.journal_import (id, server, cl_nbr, co_nbr, pr_nbr, batch, os_user, pc, record) "
      "VALUES ('e2', 'payroll.example.com:9943', 1, 2, 3, 4, 'ben', 'PC-9', 'TAIJ1 begin')");
  try {
    clerk.Exec(
        "INSERT INTO tavlora.journal_file (import_id, server, co_nbr, pr_nbr, batch, sha256, send) VALUES ('e2', "
        "'payroll.example.com:9943', 2, 3, 4, repeat('a', 64), 1)");
    ADD_FAILURE() << "the same send was not refused";
  } catch (const ETeamDatabaseError& e) {
    EXPECT_TRUE(e.IsUniqueViolation()) << e.what();
  }
}

// Addresses: a password inside is refused (it goes apart, to the secret
// store); what messages and the log show names no password.
TEST(TeamDatabaseAddress, APasswordInTheAddressIsRefusedAndNoneIsShown) {
  struct Case {
    std::string uri;
    bool refused;
    std::string shown;
  };
  for (const Case& c : std::vector<Case>{
           {"postgresql://anna@db.example.com:5432/tavlora", false, "postgresql://anna@db.example.com:5432/tavlora"},
           {"postgresql://anna:secret@db.example.com/tavlora", true, "postgresql://anna@db.example.com/tavlora"},
           {"postgresql://db1.example.com,db2.example.com/tavlora?target_session_attrs=read-write", false,
            "postgresql://db1.example.com,db2.example.com/tavlora"},
           {"host=db.example.com dbname=tavlora user=anna password=secret", true,
            "postgresql://anna@db.example.com/tavlora"},
           {"postgresql://db.example.com/tavlora?password=secret", true, "postgresql://db.example.com/tavlora"},
           {"not a uri = = =", true, "(an address that does not read)"},
       }) {
    bool refused = false;
    try {
      CheckPgAddress(c.uri);
    } catch (const ETeamDatabaseError& e) {
      refused = true;
      EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
    EXPECT_EQ(refused, c.refused) << c.uri;
    EXPECT_EQ(DescribePgAddress(c.uri), c.shown) << c.uri;
  }
}

// A database that is not on loopback is reached over TLS that checks the
// server's certificate and name: the tests' server (on loopback, but named
// otherwise) offers no TLS, so the connection is refused instead of going
// on in the clear; on loopback it goes on as the address says.
TEST_F(TeamSchemaTest, ADatabaseOffLoopbackIsReachedOnlyOverVerifiedTls) {
  TPgAddress remote = database->Admin();
  remote.Uri = "host=db.example.test hostaddr=127.0.0.1 port=" + std::to_string(database->Port) +
               " dbname=tavlora user=tavlora_admin";
  const std::string error = ErrorOf([&] { TPgConnection connection(remote); });
  EXPECT_NE(error.find("SSL"), std::string::npos) << error;
  EXPECT_EQ(error.find(database->AdminPassword), std::string::npos) << error;
  remote.Uri += " sslmode=disable";  // the address's own choice holds
  EXPECT_NO_THROW(TPgConnection connection(remote));
}

// What `team join`, `team status` and the window say the team shares.
TEST(TeamOverview, SaysWhatTheTeamShares) {
  struct Case {
    TTeamOverview overview;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {{"anna", 2, 0, 0, 0, 0, 0}, "no mappings yet, and the team's journal records 0 imports"},
           {{"anna", 2, 0, 0, 0, 0, 1}, "no mappings yet, and the team's journal records 1 import"},
           {{"anna", 2, 1, 1, 1, 1, 3},
            "the mappings of 1 client and 1 company (1 match), 1 learned pair, and the team's journal records 3 "
            "imports"},
           {{"anna", 2, 2, 3, 148, 0, 12},
            "the mappings of 2 clients and 3 companies (148 matches), and the team's journal records 12 imports"},
       })
    EXPECT_EQ(TeamSharesText(c.overview), c.text);
}

}  // namespace
}  // namespace tai
