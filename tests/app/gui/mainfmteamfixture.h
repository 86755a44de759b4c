// Test helper for the window of a clerk whose computer joined a team
// database: a real PostgreSQL of the test's own with the team's schema, the
// clerk's role, its password in a libpq password file (set PGPASSFILE to
// passFile while a window works) and the database stored in the settings,
// beside the demo payroll server of MainFmFixture.
#pragma once

#include <filesystem>

#include "app/team/teamschema.h"
#include "app/team/teamsettings.h"
#include "tests/app/gui/mainfmfixture.h"
#include "tests/app/team/testdatabase.h"

namespace tai::test {

class MainFmTeamFixture : public MainFmFixture {
 protected:
  MainFmTeamFixture() {
    TPgConnection admin(database.Admin());
    SetUpTeamSchema(admin);
    clerk = database.AddClerk("window_clerk");
    passFile = dir.Write("pgpass", "*:*:*:window_clerk:pw-window_clerk\n");
    std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    TMemorySecretStore none(false);
    SaveTeamDatabase(*NewApplicationSettings(), none, {clerk.Uri, "", ""});
  }

  TestDatabase database;
  TPgAddress clerk;
  std::string passFile;
};

}  // namespace tai::test
