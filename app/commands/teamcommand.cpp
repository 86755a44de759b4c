#include "app/commands/teamcommand.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "app/commands/commandsupport.h"
#include "app/commands/passwordprompt.h"
#include "app/team/teamhistory.h"
#include "app/team/teamoverview.h"
#include "app/team/teamschema.h"
#include "app/team/teamsettings.h"
#include "app/team/teamshare.h"
#include "common/base/commonfunctions.h"
#include "common/base/format.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/strutils.h"
#include "common/base/waitindicator.h"
#include "common/logging/commonloggerkeeper.h"

namespace tai {

namespace {

const char* const kUsage =
    "usage: tavlora-aloha-import team setup|join|status|share|history|leave [ARGS...]\n"
    "A bureau's team shares one memory in a PostgreSQL database (see: tavlora-aloha-import team COMMAND --help):\n"
    "  setup --database URI [--password-stdin] [--root-certificates FILE]\n"
    "          create or upgrade the team database's schema (run by its administrator)\n"
    "  join --database URI [--password-stdin] [--root-certificates FILE]\n"
    "          make this computer use the team database, as the clerk the address names\n"
    "  status  say which team database this computer uses and whether it can be reached now\n"
    "  share   copy this computer's mappings, options and learned pairs that the team does not have\n"
    "  history --client CLIENT# [--company COMPANY#]\n"
    "          list the changes of the client's mappings: who made them, where and when\n"
    "  leave   stop using the team database (the team's data stay in it)\n"
    "Exit status: 0 done, 1 an error (nothing was stored), 2 a usage error.\n";

const char* const kAddressHelp =
    "URI is the database's address as libpq reads it, without a password: a postgresql:// URI\n"
    "(postgresql://anna@db.example.com/tavlora; several hosts with target_session_attrs=read-write\n"
    "for a standby) or key=value words. A database that is not on this computer is reached over TLS\n"
    "that checks its certificate and name (sslmode=verify-full unless the address says otherwise),\n"
    "with the system's root certificates or those of --root-certificates FILE. The password is read\n"
    "from standard input's first line with --password-stdin, else asked on the terminal when there is\n"
    "one (Enter for none); without one libpq's password file answers (PGPASSFILE, else ~/.pgpass,\n"
    "on Windows %APPDATA%\\postgresql\\pgpass.conf).\n";

const std::map<std::string, std::string>& SubcommandUsage() {
  static const std::map<std::string, std::string> usage = {
      {"setup", std::string("usage: tavlora-aloha-import team setup --database URI [--password-stdin]"
                            " [--root-certificates FILE]\n"
                            "Creates the team's schema in the database, or upgrades it to this program's version,\n"
                            "each step in one transaction, and says from which version to which. The role that\n"
                            "runs it owns the tables and must be allowed to create roles: it makes the role\n"
                            "tavlora_clerk, of which each clerk's own role is a member. A schema newer than this\n"
                            "program knows is refused and nothing is written. Nothing is stored on this computer.\n") +
                    kAddressHelp + "Exit status: 0 done, 1 an error, 2 a usage error.\n"},
      {"join", std::string("usage: tavlora-aloha-import team join --database URI [--password-stdin]"
                           " [--root-certificates FILE]\n"
                           "Makes this computer use the team database as the clerk the address names: checks the\n"
                           "connection and the schema, then stores the address in the settings and the password\n"
                           "in the desktop's secret store, and says what the team already shares. When the\n"
                           "database cannot be reached or its schema does not fit, nothing is stored.\n") +
                   kAddressHelp + "Exit status: 0 joined, 1 an error (nothing was stored), 2 a usage error.\n"},
      {"status", "usage: tavlora-aloha-import team status\n"
                 "Says whether this computer has joined a team database, which one, whether it can be reached\n"
                 "now, the role it logs in as, the schema's version and what the team shares.\n"
                 "Exit status: 0 joined and reachable, or joined no team; 1 the team database cannot be used\n"
                 "now (the reason is shown); 2 a usage error.\n"},
      {"leave", "usage: tavlora-aloha-import team leave\n"
                "Makes this computer stop using the team database: removes its address from the settings\n"
                "and its password from the desktop's secret store. The team's data stay in the database.\n"
                "Exit status: 0 done, 1 an error, 2 a usage error.\n"},
      {"share", "usage: tavlora-aloha-import team share\n"
                "Copies into the team database what this computer's settings hold and the team does not\n"
                "have yet: the mapping pages and options of each client and company (as the mappings of the\n"
                "payroll server of the connection settings) and what Auto-map learned. Where the team has a\n"
                "page or options of its own, the team's stand: nothing of them is changed, and how this\n"
                "computer's differ is listed. Nothing is removed from this computer.\n"
                "Exit status: 0 done, 1 an error, 2 a usage error.\n"},
      {"history", "usage: tavlora-aloha-import team history --client CLIENT# [--company COMPANY#]\n"
                  "Lists every change of the client's mappings, oldest first: who made it (the user, the\n"
                  "computer and the database role), when, and what changed (a match added, changed or removed,\n"
                  "a D/B/D/T level, an option). With --company, the company's changes and those of its client's\n"
                  "E/D codes. CLIENT# and COMPANY# are the numbers users see; a number the history never\n"
                  "recorded as one is taken as the payroll server's internal number. No payroll server is needed.\n"
                  "Exit status: 0 done, 1 an error, 2 a usage error.\n"},
  };
  return usage;
}

struct TArguments {
  std::string Database, RootCertificates;
  bool PasswordFromStdin = false;
  std::string Client;                  // history
  std::optional<std::string> Company;  // history
};

// history: false with `error` set for a usage error.
bool ParseHistoryArguments(const std::vector<std::string>& args, TArguments& a, std::string& error) {
  for (size_t i = 1; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--client" && hasValue) a.Client = Trim(args[++i]);
    else if (args[i] == "--company" && hasValue) a.Company = Trim(args[++i]);
    else {
      error = "unexpected argument " + args[i];
      return false;
    }
  }
  if (a.Client.empty() || (a.Company && a.Company->empty())) error = "--client CLIENT# is needed";
  return error.empty();
}

// setup and join: false with `error` set for a usage error.
bool ParseAddressArguments(const std::vector<std::string>& args, TArguments& a, std::string& error) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--database" && hasValue) {
      a.Database = Trim(args[++i]);
    } else if (arg == "--root-certificates" && hasValue) {
      a.RootCertificates = args[++i];
    } else if (arg == "--password-stdin") {
      a.PasswordFromStdin = true;
    } else {
      error = "unexpected argument " + arg;
      return false;
    }
  }
  if (a.Database.empty()) {
    error = "--database URI is needed";
    return false;
  }
  try {
    CheckPgAddress(a.Database);
  } catch (const ETeamDatabaseError& e) {
    error = OneLine(e.what());
    return false;
  }
  return true;
}

// The password from standard input, else from the terminal when there is
// one; empty: none (libpq's password file answers, or the database needs
// none).
std::string ReadTeamPassword(const TArguments& a, std::istream& in, const std::string& database) {
  if (a.PasswordFromStdin) return ReadPasswordLine(in);
  try {
    return AskPassword("Password for the team database " + database + " (Enter for none): ");
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    return {};  // no terminal to ask on
  }
}

// The address of the arguments, the password read and the root
// certificates' file as a full name; raises when that file does not exist.
TPgAddress AddressOf(const TArguments& a, std::istream& in) {
  TPgAddress address;
  address.Uri = a.Database;
  if (!a.RootCertificates.empty()) {
    std::error_code error;
    const std::filesystem::path roots = std::filesystem::absolute(PathFromUtf8(a.RootCertificates), error);
    if (error || !std::filesystem::is_regular_file(roots, error))
      throw Exception("The file of root certificates " + a.RootCertificates + " does not exist");
    address.RootCertificates = Utf8FromPath(roots);
  }
  address.Password = ReadTeamPassword(a, in, DescribePgAddress(a.Database));
  return address;
}

std::unique_ptr<TPgConnection> Connect(const TPgAddress& address) {
  WaitScope wait("Connecting to the team database " + DescribePgAddress(address.Uri));
  return std::make_unique<TPgConnection>(address);
}

int Setup(const TArguments& a, std::istream& in, std::ostream& out, ICommonLogger& logger) {
  const std::unique_ptr<TPgConnection> connection = Connect(AddressOf(a, in));
  const std::string database = connection->Description();
  TTeamSetupResult result;
  {
    WaitScope wait("Setting up the schema of the team database " + database);
    result = SetUpTeamSchema(*connection);
  }
  if (result.Before == result.After) {
    out << Format("The team database %s already has schema version %d, the newest this program knows: nothing was "
                  "changed.\n",
                  {database, result.After});
    return 0;
  }
  const std::string text =
      result.Before == 0
          ? Format("Set up the team database %s as role %s: schema version %d (it had none)",
                   {database, connection->Role(), result.After})
          : Format("Upgraded the team database %s as role %s from schema version %d to %d",
                   {database, connection->Role(), result.Before, result.After});
  logger.LogEvent(text);
  out << text << ".\n";
  if (result.Before == 0)
    out << "Each clerk logs in with a role of their own that is a member of " << kClerkRole
        << ":\n  CREATE ROLE anna LOGIN PASSWORD '...';\n  GRANT " << kClerkRole << " TO anna;\n";
  return 0;
}

int Join(const TArguments& a, std::istream& in, std::ostream& out, std::ostream& err, IkwSettings& settings,
         ICommonLogger& logger) {
  const TPgAddress address = AddressOf(a, in);
  const std::unique_ptr<TPgConnection> connection = Connect(address);
  TTeamOverview overview;
  {
    WaitScope wait("Reading the team database " + connection->Description());
    overview = ReadTeamOverview(*connection);
  }
  const std::string before = StoredTeamAddress(settings);
  ISecretStorePtr store = CommandSecretStore(logger);
  const bool oldEntryRemoved = SaveTeamDatabase(settings, *store, address);
  const std::string text = Format("Joined the team database %s as role %s (schema version %d)",
                                  {connection->Description(), overview.Role, overview.SchemaVersion});
  logger.LogEvent(text);
  out << text << ": " << TeamSharesText(overview) << ".\n";
  if (!before.empty() && DescribePgAddress(before) != connection->Description())
    out << "This computer no longer uses the team database " << DescribePgAddress(before) << ".\n";
  out << (address.Password.empty() ? "No password is saved: the database took the connection without one (libpq's "
                                     "password file, or none needed).\n"
                                   : "The password is kept in the desktop's secret store.\n");
  if (!oldEntryRemoved)
    err << "warning: the desktop's secret store did not answer: the password saved before for the team database "
        << DescribePgAddress(before) << " stays in it, unused\n";
  return 0;
}

int Status(std::ostream& out, IkwSettings& settings, ICommonLogger& logger) {
  const std::string uri = StoredTeamAddress(settings);
  if (uri.empty()) {
    out << "This computer has joined no team database: its mappings, what Auto-map learned and the import journal "
           "stay on this computer.\n";
    return 0;
  }
  out << "This computer has joined the team database " << DescribePgAddress(uri) << ".\n";
  std::unique_ptr<TPgConnection> connection;
  try {
    std::optional<TPgAddress> address = TeamDatabaseAddress(settings, *CommandSecretStore(logger));
    out << "Password: "
        << (address->Password.empty() ? "none saved (libpq's password file answers, or none is needed)"
                                      : "kept in the desktop's secret store")
        << "\n";
    if (!address->RootCertificates.empty()) out << "Root certificates: " << address->RootCertificates << "\n";
    connection = Connect(*address);
  } catch (const ECancelledByOperator&) {
    throw;
  } catch (const std::exception& e) {
    out << "Reachable now: no: " << OneLine(e.what()) << "\n";
    return 1;
  }
  out << "Reachable now: yes, logged in as role " << connection->Role() << "\n";
  const int version = TeamSchemaVersion(*connection);
  out << Format("Schema version: %d (this program knows %d)\n", {version, KnownTeamSchemaVersion()});
  try {
    const TTeamOverview overview = ReadTeamOverview(*connection);
    out << "Shared: " << TeamSharesText(overview) << "\n";
  } catch (const ETeamDatabaseError& e) {
    out << "Schema: " << OneLine(e.what()) << "\n";
    return 1;
  }
  return 0;
}

int Leave(std::ostream& out, std::ostream& err, IkwSettings& settings, ICommonLogger& logger) {
  const TTeamLeft left = ForgetTeamDatabase(settings, *CommandSecretStore(logger));
  if (!left.WasJoined) {
    out << "This computer has joined no team database: nothing to leave.\n";
    return 0;
  }
  logger.LogEvent("Left the team database " + left.Database);
  out << "This computer left the team database " << left.Database << "; the team's data stay in the database.\n";
  if (!left.PasswordRemoved)
    err << "warning: the desktop's secret store did not answer: the saved password of the team database "
        << left.Database << " stays in it, unused\n";
  return 0;
}

// The team database this computer joined; raises when it joined none.
TPgAddress JoinedTeam(IkwSettings& settings, ICommonLogger& logger) {
  const std::optional<TPgAddress> address = TeamDatabaseAddress(settings, *CommandSecretStore(logger));
  if (!address) throw Exception("This computer has joined no team database: run \"team join\" first");
  return *address;
}

int Share(std::ostream& out, IkwSettings& settings, ICommonLogger& logger) {
  const TPgAddress address = JoinedTeam(settings, logger);
  const std::string server = StoredPayrollServer(settings);
  if (server.empty())
    throw Exception("The connection settings name no payroll server, whose mappings this computer's settings hold");
  TTeamMappingStore team(address);
  TTeamShareResult result;
  {
    WaitScope wait("Copying this computer's mappings to the team database " + DescribePgAddress(address.Uri));
    result = ShareWithTeam(settings, team, server);
  }
  const std::string report = TeamShareReport(result, DescribePgAddress(address.Uri));
  logger.LogEvent(report);
  out << report;
  return 0;
}

int History(const TArguments& a, std::ostream& out, IkwSettings& settings, ICommonLogger& logger) {
  const std::unique_ptr<TPgConnection> connection = Connect(JoinedTeam(settings, logger));
  std::vector<TMappingChange> changes;
  {
    WaitScope wait("Reading the history of the team's mappings in " + connection->Description());
    RequireUsableTeamSchema(*connection);
    changes = ReadMappingHistory(*connection, a.Client, a.Company);
  }
  if (changes.empty())
    out << "The team's history holds no change of the mappings of client " << a.Client
        << (a.Company ? " and company " + *a.Company : std::string()) << ".\n";
  for (const TMappingChange& change : changes) out << MappingChangeText(change) << "\n";
  return 0;
}

}  // namespace

int RunTeamCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                   IkwSettings& settings) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  const std::string& command = args.front();
  if (command == "--help" || command == "-h") {
    out << kUsage;
    return 0;
  }
  const auto usage = SubcommandUsage().find(command);
  if (usage == SubcommandUsage().end()) {
    err << "tavlora-aloha-import team: unknown command " << command << "\n" << kUsage;
    return 2;
  }
  const std::string prefix = "tavlora-aloha-import team " + command + ": ";
  if (args.size() > 1 && (args[1] == "--help" || args[1] == "-h")) {
    out << usage->second;
    return 0;
  }
  TArguments arguments;
  std::string usageError;
  const bool takesAddress = command == "setup" || command == "join";
  const bool history = command == "history";
  if (history        ? !ParseHistoryArguments(args, arguments, usageError)
      : takesAddress ? !ParseAddressArguments(args, arguments, usageError)
                     : args.size() > 1) {
    err << prefix << (takesAddress || history ? usageError : "unexpected argument " + args[1]) << "\n"
        << usage->second;
    return 2;
  }

  TCommonLoggerKeeper keeper;
  StartUserLogFileFromRedirection(keeper);
  ICommonLogger& logger = keeper.Logger();
  TCommandUi ui(std::make_shared<TCommandDialogs>(false, out, err), err);
  try {
    if (command == "setup") return Setup(arguments, in, out, logger);
    if (command == "join") return Join(arguments, in, out, err, settings, logger);
    if (command == "status") return Status(out, settings, logger);
    if (command == "share") return Share(out, settings, logger);
    if (history) return History(arguments, out, settings, logger);
    return Leave(out, err, settings, logger);
  } catch (const ECancelledByOperator&) {
    err << prefix << "cancelled; nothing was stored\n";
    return 1;
  } catch (const std::exception& e) {
    err << prefix << "error: " << OneLine(e.what()) << "\n";
    return 1;
  }
}

int RunTeamCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  IkwSettingsPtr settings = NewApplicationSettings();
  return RunTeamCommand(args, in, out, err, *settings);
}

}  // namespace tai
