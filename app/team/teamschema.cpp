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

// The mappings and what Auto-map learned. Each page of a client or company
// is a row (the E/D page is the client's: company 0; the options are the
// page "Options"), with a D/B/D/T page's level, the match table's form
// without rows and a revision that every change of the page counts up;
// each match is a row of its own, so that two programs changing the same
// page change only their matches. Every change of a match, a level or an
// option is written into the history by the database itself (triggers),
// with who made it: the operating system's user, the computer and the
// program's origin as the program named them for the transaction
// (tavlora.os_user, tavlora.pc, tavlora.origin), the role and the time as
// the database knows them. The clerks read the history; nobody changes or
// deletes it.
constexpr const char* kMigration2 = R"sql(
CREATE TABLE tavlora.mapping_page (
  server text NOT NULL,
  cl_nbr integer NOT NULL,
  co_nbr integer NOT NULL,
  page text NOT NULL CHECK (page IN ('ED', 'Job', 'BatchIDToDBDT', 'JobToDBDT', 'Options')),
  level integer NOT NULL DEFAULT 0 CHECK (level BETWEEN 0 AND 4),
  format text NOT NULL DEFAULT '',
  revision bigint NOT NULL DEFAULT 1,
  PRIMARY KEY (server, cl_nbr, co_nbr, page)
);

CREATE TABLE tavlora.mapping_match (
  id bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
  server text NOT NULL,
  cl_nbr integer NOT NULL,
  co_nbr integer NOT NULL,
  page text NOT NULL,
  level integer NOT NULL,
  left_key text NOT NULL,
  right_key text NOT NULL,
  left_text text NOT NULL,
  right_text text NOT NULL,
  packet text NOT NULL,
  PRIMARY KEY (server, cl_nbr, co_nbr, page, level, left_key),
  FOREIGN KEY (server, cl_nbr, co_nbr, page) REFERENCES tavlora.mapping_page
);
CREATE INDEX mapping_match_by_right ON tavlora.mapping_match (server, cl_nbr, co_nbr, page, level, right_key);

CREATE TABLE tavlora.mapping_option (
  server text NOT NULL,
  cl_nbr integer NOT NULL,
  co_nbr integer NOT NULL,
  name text NOT NULL,
  value text NOT NULL,
  PRIMARY KEY (server, cl_nbr, co_nbr, name)
);

CREATE TABLE tavlora.mapping_history (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  recorded_at timestamptz NOT NULL DEFAULT now(),
  server text NOT NULL,
  cl_nbr integer NOT NULL,
  co_nbr integer NOT NULL,
  client_number text NOT NULL,
  client_name text NOT NULL,
  company_number text NOT NULL,
  company_name text NOT NULL,
  page text NOT NULL,
  change text NOT NULL CHECK (change IN ('added', 'changed', 'removed', 'level', 'option')),
  item text NOT NULL,
  value text NOT NULL,
  before text NOT NULL,
  os_user text NOT NULL,
  pc text NOT NULL,
  db_role text NOT NULL,
  origin text NOT NULL
);
CREATE INDEX mapping_history_by_client ON tavlora.mapping_history (server, cl_nbr, co_nbr);
CREATE INDEX mapping_history_by_number ON tavlora.mapping_history (client_number);

-- One change into the history. It runs as the schema's owner and only the
-- triggers below call it. Numbers and names of the client and company that
-- the program did not give (a page copied from a PC, whose settings know
-- only internal numbers) are those the history knows already.
CREATE FUNCTION tavlora.add_mapping_history(p_server text, p_cl_nbr integer, p_co_nbr integer, p_page text,
    p_change text, p_item text, p_value text, p_before text) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_client_number text := coalesce(current_setting('tavlora.client_number', true), '');
  v_client_name text := coalesce(current_setting('tavlora.client_name', true), '');
  v_company_number text := '';
  v_company_name text := '';
BEGIN
  IF p_co_nbr <> 0 THEN
    v_company_number := coalesce(current_setting('tavlora.company_number', true), '');
    v_company_name := coalesce(current_setting('tavlora.company_name', true), '');
  END IF;
  IF v_client_number = '' THEN
    SELECT h.client_number, h.client_name INTO v_client_number, v_client_name FROM tavlora.mapping_history h
      WHERE h.server = p_server AND h.cl_nbr = p_cl_nbr AND h.client_number <> '' ORDER BY h.id DESC LIMIT 1;
  END IF;
  IF p_co_nbr <> 0 AND v_company_number = '' THEN
    SELECT h.company_number, h.company_name INTO v_company_number, v_company_name FROM tavlora.mapping_history h
      WHERE h.server = p_server AND h.cl_nbr = p_cl_nbr AND h.co_nbr = p_co_nbr AND h.company_number <> ''
      ORDER BY h.id DESC LIMIT 1;
  END IF;
  INSERT INTO tavlora.mapping_history (server, cl_nbr, co_nbr, client_number, client_name, company_number,
      company_name, page, change, item, value, before, os_user, pc, db_role, origin)
    VALUES (p_server, p_cl_nbr, p_co_nbr, coalesce(v_client_number, ''), coalesce(v_client_name, ''),
      coalesce(v_company_number, ''), coalesce(v_company_name, ''), p_page, p_change, p_item, p_value, p_before,
      coalesce(current_setting('tavlora.os_user', true), ''), coalesce(current_setting('tavlora.pc', true), ''),
      session_user, coalesce(current_setting('tavlora.origin', true), ''));
END
$$;
REVOKE ALL ON FUNCTION tavlora.add_mapping_history(text, integer, integer, text, text, text, text, text) FROM PUBLIC;

CREATE FUNCTION tavlora.record_match_change() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    PERFORM tavlora.add_mapping_history(NEW.server, NEW.cl_nbr, NEW.co_nbr, NEW.page, 'added', NEW.left_text,
                                        NEW.right_text, '');
  ELSIF TG_OP = 'UPDATE' THEN
    IF NEW.right_key IS DISTINCT FROM OLD.right_key THEN
      PERFORM tavlora.add_mapping_history(NEW.server, NEW.cl_nbr, NEW.co_nbr, NEW.page, 'changed', NEW.left_text,
                                          NEW.right_text, OLD.right_text);
    END IF;
  ELSE
    PERFORM tavlora.add_mapping_history(OLD.server, OLD.cl_nbr, OLD.co_nbr, OLD.page, 'removed', OLD.left_text, '',
                                        OLD.right_text);
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER mapping_match_history AFTER INSERT OR UPDATE OR DELETE ON tavlora.mapping_match
  FOR EACH ROW EXECUTE FUNCTION tavlora.record_match_change();

CREATE FUNCTION tavlora.record_level_change() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NEW.page NOT IN ('BatchIDToDBDT', 'JobToDBDT') THEN RETURN NULL; END IF;
  IF TG_OP = 'INSERT' THEN
    PERFORM tavlora.add_mapping_history(NEW.server, NEW.cl_nbr, NEW.co_nbr, NEW.page, 'level', '',
                                        NEW.level::text, '');
  ELSIF NEW.level IS DISTINCT FROM OLD.level THEN
    PERFORM tavlora.add_mapping_history(NEW.server, NEW.cl_nbr, NEW.co_nbr, NEW.page, 'level', '',
                                        NEW.level::text, OLD.level::text);
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER mapping_page_history AFTER INSERT OR UPDATE ON tavlora.mapping_page
  FOR EACH ROW EXECUTE FUNCTION tavlora.record_level_change();

CREATE FUNCTION tavlora.record_option_change() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    PERFORM tavlora.add_mapping_history(NEW.server, NEW.cl_nbr, NEW.co_nbr, 'Options', 'option', NEW.name,
                                        NEW.value, '');
  ELSIF TG_OP = 'UPDATE' THEN
    IF NEW.value IS DISTINCT FROM OLD.value THEN
      PERFORM tavlora.add_mapping_history(NEW.server, NEW.cl_nbr, NEW.co_nbr, 'Options', 'option', NEW.name,
                                          NEW.value, OLD.value);
    END IF;
  ELSE
    PERFORM tavlora.add_mapping_history(OLD.server, OLD.cl_nbr, OLD.co_nbr, 'Options', 'option', OLD.name, '',
                                        OLD.value);
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER mapping_option_history AFTER INSERT OR UPDATE OR DELETE ON tavlora.mapping_option
  FOR EACH ROW EXECUTE FUNCTION tavlora.record_option_change();

CREATE FUNCTION tavlora.history_is_append_only() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'The history of the mappings is append-only: its records cannot be changed or deleted'
    USING ERRCODE = 'insufficient_privilege';
END
$$;
CREATE TRIGGER mapping_history_append_only BEFORE UPDATE OR DELETE ON tavlora.mapping_history
  FOR EACH ROW EXECUTE FUNCTION tavlora.history_is_append_only();
CREATE TRIGGER mapping_history_not_emptied BEFORE TRUNCATE ON tavlora.mapping_history
  FOR EACH STATEMENT EXECUTE FUNCTION tavlora.history_is_append_only();

-- What Auto-map kept and refused: a pair is known by its kind, left text,
-- client and right row (code, and description as Auto-map compares it).
CREATE TABLE tavlora.learned_pair (
  kind text NOT NULL,
  left_text text NOT NULL,
  client text NOT NULL,
  code text NOT NULL,
  description text NOT NULL,
  description_key text NOT NULL,
  count integer NOT NULL CHECK (count > 0),
  refused boolean NOT NULL,
  stamp bigint NOT NULL,
  PRIMARY KEY (kind, left_text, client, code, description_key)
);

GRANT SELECT, INSERT, UPDATE, DELETE ON tavlora.mapping_page, tavlora.mapping_match, tavlora.mapping_option,
  tavlora.learned_pair TO tavlora_clerk;
GRANT SELECT ON tavlora.mapping_history TO tavlora_clerk;
)sql";

// Who recorded a journal record, and when, is the database's word: a
// clerk's program (or a clerk at a database client) cannot write another
// role, another time or another place in the order into it. And a record
// of an import (its files, its answer) comes from the role that recorded
// the import, so that no clerk can answer, or claim files for, another's.
constexpr const char* kMigration3 = R"sql(
CREATE FUNCTION tavlora.journal_stamp() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.db_role := session_user;
  NEW.recorded_at := now();
  NEW.seq := nextval('tavlora.journal_order');
  RETURN NEW;
END
$$;
CREATE FUNCTION tavlora.journal_of_own_import() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM tavlora.journal_import i WHERE i.id = NEW.import_id AND i.db_role = session_user) THEN
    RAISE EXCEPTION 'Only the role that recorded import % can add its files or its answer', NEW.import_id
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER journal_import_stamped BEFORE INSERT ON tavlora.journal_import
  FOR EACH ROW EXECUTE FUNCTION tavlora.journal_stamp();
CREATE TRIGGER journal_outcome_stamped BEFORE INSERT ON tavlora.journal_outcome
  FOR EACH ROW EXECUTE FUNCTION tavlora.journal_stamp();
CREATE TRIGGER journal_allowance_stamped BEFORE INSERT ON tavlora.journal_allowance
  FOR EACH ROW EXECUTE FUNCTION tavlora.journal_stamp();
CREATE TRIGGER journal_file_of_own_import BEFORE INSERT ON tavlora.journal_file
  FOR EACH ROW EXECUTE FUNCTION tavlora.journal_of_own_import();
CREATE TRIGGER journal_outcome_of_own_import BEFORE INSERT ON tavlora.journal_outcome
  FOR EACH ROW EXECUTE FUNCTION tavlora.journal_of_own_import();
)sql";

}  // namespace

const std::vector<TTeamMigration>& TeamMigrations() {
  static const std::vector<TTeamMigration> migrations = {
      {1, "the clerks' role and the import journal", kMigration1},
      {2, "the mappings, their history and what Auto-map learned", kMigration2},
      {3, "who recorded a journal record is the database's word", kMigration3},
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
