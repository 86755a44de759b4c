#include "app/team/teamschema.h"

#include "common/base/format.h"

namespace tai {

namespace {

// Held by every schema change, so that two programs setting up the same
// database at once apply each migration once.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7347215861)";

// The first schema: the versions' table, the clerks' role and the import
// journal. A record's text is the journal's own line (with its check sum),
// so that the team's journal reads as a PC's does; the columns beside it
// carry what the database keeps its promises with: the unique constraint
// that lets one program only send a file into a batch (the n-th time, for a
// file sent again on purpose), and who recorded it.
constexpr const char* kMigration1 = R"sql(
CREATE SCHEMA tavlora;

CREATE TABLE tavlora.schema_version (
  version integer PRIMARY KEY,
  description text NOT NULL,
  applied_at timestamptz NOT NULL DEFAULT now(),
  applied_by text NOT NULL DEFAULT session_user
);

DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'tavlora_clerk') THEN
    CREATE ROLE tavlora_clerk NOLOGIN;
  END IF;
END
$$;

CREATE SEQUENCE tavlora.journal_order;

CREATE TABLE tavlora.journal_import (
  id text PRIMARY KEY,
  seq bigint NOT NULL DEFAULT nextval('tavlora.journal_order') UNIQUE,
  recorded_at timestamptz NOT NULL DEFAULT now(),
  server text NOT NULL,
  cl_nbr integer NOT NULL,
  co_nbr integer NOT NULL,
  pr_nbr integer NOT NULL,
  batch integer NOT NULL,
  os_user text NOT NULL,
  pc text NOT NULL,
  db_role text NOT NULL DEFAULT session_user,
  from_pc_journal boolean NOT NULL DEFAULT false,
  record text NOT NULL
);

CREATE TABLE tavlora.journal_file (
  import_id text NOT NULL REFERENCES tavlora.journal_import (id),
  server text NOT NULL,
  co_nbr integer NOT NULL,
  pr_nbr integer NOT NULL,
  batch integer NOT NULL,
  sha256 text NOT NULL CHECK (sha256 ~ '^[0-9a-f]{64}$'),
  send integer NOT NULL CHECK (send > 0),
  PRIMARY KEY (import_id, sha256),
  UNIQUE (server, co_nbr, pr_nbr, batch, sha256, send)
);
CREATE INDEX journal_file_by_content ON tavlora.journal_file (sha256);

CREATE TABLE tavlora.journal_outcome (
  import_id text PRIMARY KEY REFERENCES tavlora.journal_import (id),
  seq bigint NOT NULL DEFAULT nextval('tavlora.journal_order') UNIQUE,
  recorded_at timestamptz NOT NULL DEFAULT now(),
  os_user text NOT NULL,
  pc text NOT NULL,
  db_role text NOT NULL DEFAULT session_user,
  record text NOT NULL
);

-- A damaged record the operator allowed: its order number and the SHA-256
-- of its text.
CREATE TABLE tavlora.journal_allowance (
  seq bigint NOT NULL DEFAULT nextval('tavlora.journal_order') PRIMARY KEY,
  recorded_at timestamptz NOT NULL DEFAULT now(),
  record_seq bigint NOT NULL,
  sha256 text NOT NULL,
  os_user text NOT NULL,
  pc text NOT NULL,
  db_role text NOT NULL DEFAULT session_user,
  record text NOT NULL
);

CREATE FUNCTION tavlora.journal_is_append_only() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'The import journal is append-only: its records cannot be changed or deleted'
    USING ERRCODE = 'insufficient_privilege';
END
$$;
CREATE TRIGGER journal_import_append_only BEFORE UPDATE OR DELETE ON tavlora.journal_import
  FOR EACH ROW EXECUTE FUNCTION tavlora.journal_is_append_only();
CREATE TRIGGER journal_import_not_emptied BEFORE TRUNCATE ON tavlora.journal_import
  FOR EACH STATEMENT EXECUTE FUNCTION tavlora.journal_is_append_only();
CREATE TRIGGER journal_file_append_only BEFORE UPDATE OR DELETE ON tavlora.journal_file
  FOR EACH ROW EXECUTE FUNCTION tavlora.journal_is_append_only();
CREATE TRIGGER journal_file_not_emptied BEFORE TRUNCATE ON tavlora.journal_file
  FOR EACH STATEMENT EXECUTE FUNCTION tavlora.journal_is_append_only();
CREATE TRIGGER journal_outcome_append_only BEFORE UPDATE OR DELETE ON tavlora.journal_outcome
  FOR EACH ROW EXECUTE FUNCTION tavlora.journal_is_append_only();
CREATE TRIGGER journal_outcome_not_emptied BEFORE TRUNCATE ON tavlora.journal_outcome
  FOR EACH STATEMENT EXECUTE FUNCTION tavlora.journal_is_append_only();
CREATE TRIGGER journal_allowance_append_only BEFORE UPDATE OR DELETE ON tavlora.journal_allowance
  FOR EACH ROW EXECUTE FUNCTION tavlora.journal_is_append_only();
CREATE TRIGGER journal_allowance_not_emptied BEFORE TRUNCATE ON tavlora.journal_allowance
  FOR EACH STATEMENT EXECUTE FUNCTION tavlora.journal_is_append_only();

REVOKE ALL ON SCHEMA tavlora FROM PUBLIC;
GRANT USAGE ON SCHEMA tavlora TO tavlora_clerk;
GRANT SELECT ON tavlora.schema_version TO tavlora_clerk;
GRANT SELECT, INSERT ON tavlora.journal_import, tavlora.journal_file, tavlora.journal_outcome,
  tavlora.journal_allowance TO tavlora_clerk;
GRANT USAGE ON SEQUENCE tavlora.journal_order TO tavlora_clerk;
)sql";

}  // namespace

const std::vector<TTeamMigration>& TeamMigrations() {
  static const std::vector<TTeamMigration> migrations = {
      {1, "the clerks' role and the import journal", kMigration1},
  };
  return migrations;
}

int KnownTeamSchemaVersion() { return TeamMigrations().back().Version; }

int TeamSchemaVersion(TPgConnection& connection) {
  const TPgResult exists = connection.Exec("SELECT to_regclass('tavlora.schema_version') IS NOT NULL");
  if (exists.Text(0, 0) != "t") return 0;
  return static_cast<int>(connection.Exec("SELECT coalesce(max(version), 0) FROM tavlora.schema_version").Integer(0, 0));
}

namespace {

void RefuseNewer(int version, const std::string& database) {
  if (version > KnownTeamSchemaVersion())
    throw ETeamDatabaseError(Format(
        "The team database %s has schema version %d, which is newer than this program knows (%d): use a newer "
        "version of Tavlora Aloha Import with it; nothing was changed",
        {database, version, KnownTeamSchemaVersion()}));
}

}  // namespace

void RequireUsableTeamSchema(TPgConnection& connection) {
  const int version = TeamSchemaVersion(connection);
  if (version == 0)
    throw ETeamDatabaseError("The team database " + connection.Description() +
                             " has no schema of Tavlora Aloha Import yet: run \"team setup\" on it first");
  RefuseNewer(version, connection.Description());
  if (version < KnownTeamSchemaVersion())
    throw ETeamDatabaseError(Format(
        "The team database %s has schema version %d, older than this program's (%d): run \"team setup\" to "
        "upgrade it",
        {connection.Description(), version, KnownTeamSchemaVersion()}));
}

TTeamSetupResult SetUpTeamSchema(TPgConnection& connection) {
  TTeamSetupResult result;
  result.Before = TeamSchemaVersion(connection);
  RefuseNewer(result.Before, connection.Description());
  for (const TTeamMigration& migration : TeamMigrations()) {
    InTransaction(connection, [&] {
      connection.Exec(kSchemaLock);
      // Another program may have applied it meanwhile.
      const int now = TeamSchemaVersion(connection);
      RefuseNewer(now, connection.Description());
      if (now >= migration.Version) return;
      connection.ExecScript(migration.Sql);
      connection.Exec("INSERT INTO tavlora.schema_version (version, description) VALUES ($1, $2)",
                      {std::to_string(migration.Version), migration.Description});
    });
  }
  result.After = TeamSchemaVersion(connection);
  return result;
}

}  // namespace tai
