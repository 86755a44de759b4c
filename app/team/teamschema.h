// The team database's schema: versioned migrations, each applied in one
// transaction and recorded in a table of the schema's versions, so that
// programs of different versions never damage each other's data. A database
// whose schema is newer than this program knows is refused, and nothing is
// written to it.
//
// The role "tavlora_clerk" (NOLOGIN) holds what a clerk needs; each clerk
// logs in with a role of their own that is a member of it:
//
//   CREATE ROLE anna LOGIN PASSWORD '...';
//   GRANT tavlora_clerk TO anna;
//
// For that role the import journal is append-only: records can be added and
// read, never changed or deleted (grants, and a trigger that refuses every
// change for every role).
#pragma once

#include <string>
#include <vector>

#include "app/team/pgconnection.h"

namespace tai {

constexpr const char* kClerkRole = "tavlora_clerk";

struct TTeamMigration {
  int Version = 0;
  std::string Description;
  std::string Sql;
};

// Every migration this program knows, oldest first.
const std::vector<TTeamMigration>& TeamMigrations();
// The newest schema version this program knows.
int KnownTeamSchemaVersion();

// The schema version the database has (0: none yet).
int TeamSchemaVersion(TPgConnection& connection);

// Raises ETeamDatabaseError when the database has no schema of the team, or
// one newer than this program knows ("... run team setup" / "... a newer
// version of the program").
void RequireUsableTeamSchema(TPgConnection& connection);

// What `team setup` did: the versions before and after.
struct TTeamSetupResult {
  int Before = 0, After = 0;
};

// Creates or upgrades the schema (the role that runs it owns the tables and
// must be allowed to create roles). Refuses a newer schema before writing
// anything.
TTeamSetupResult SetUpTeamSchema(TPgConnection& connection);

}  // namespace tai
