#include "app/team/pgconnection.h"

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "app/team/pgsocket.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

// libpq's parse of an address; null when it does not read.
struct TConninfo {
  explicit TConninfo(const std::string& uri) {
    char* error = nullptr;
    options = PQconninfoParse(uri.c_str(), &error);
    if (error) {
      message = Trim(error);
      PQfreemem(error);
    }
  }
  ~TConninfo() {
    if (options) PQconninfoFree(options);
  }
  TConninfo(const TConninfo&) = delete;
  TConninfo& operator=(const TConninfo&) = delete;

  std::string Value(const char* keyword) const {
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
      if (std::string(o->keyword) == keyword) return o->val ? o->val : "";
    return {};
  }

  PQconninfoOption* options = nullptr;
  std::string message;
};

bool IsLoopback(const std::string& host) {
  return host.empty() || host == "localhost" || host.rfind("127.", 0) == 0 || host == "::1" || host.front() == '/';
}

// Every host of a list ("a,b,c") is on loopback (or a local socket).
bool AllOnLoopback(const std::string& hosts) {
  size_t start = 0;
  for (;;) {
    const size_t comma = hosts.find(',', start);
    if (!IsLoopback(Trim(hosts.substr(start, comma == std::string::npos ? std::string::npos : comma - start))))
      return false;
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

std::string SystemRoots() {
  for (const char* file : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt"})
    if (FILE* f = std::fopen(file, "r")) {
      std::fclose(f);
      return file;
    }
  return {};
}

std::string ErrorText(const pg_conn* conn) {
  std::string text = conn ? PQerrorMessage(conn) : "out of memory";
  return Trim(text);
}

// The work running on this thread now (TPgWork), whose Cancel ends a
// connect that is still waiting for the database.
thread_local const TTransferControl* currentWork = nullptr;

// libpq's own connect (its time-out for each host, the next host of a list
// when one fails) on a thread of its own, so that the work can give up on
// it at once when the operator cancels: the thread then ends the abandoned
// connection itself once libpq returns.
pg_conn* ConnectOrCancel(std::vector<std::string> keys, std::vector<std::string> values) {
  struct TConnecting {
    std::mutex mutex;
    std::condition_variable done;
    pg_conn* conn = nullptr;
    bool finished = false, abandoned = false;
  };
  auto connecting = std::make_shared<TConnecting>();
  std::thread([connecting, keys = std::move(keys), values = std::move(values)]() mutable {
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
      k.push_back(keys[i].c_str());
      v.push_back(values[i].c_str());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    pg_conn* conn = PQconnectdbParams(k.data(), v.data(), 1);
    // The password's copy goes as soon as libpq has it.
    for (std::string& value : values) std::fill(value.begin(), value.end(), '\0');
    std::lock_guard<std::mutex> lock(connecting->mutex);
    if (connecting->abandoned) {
      if (conn) PQfinish(conn);
    } else {
      connecting->conn = conn;
    }
    connecting->finished = true;
    connecting->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(connecting->mutex);
  while (!connecting->finished) {
    connecting->done.wait_for(lock, std::chrono::milliseconds(100));
    if (!connecting->finished && currentWork && currentWork->CancelRequested()) {
      connecting->abandoned = true;
      throw ECancelledByOperator();
    }
  }
  return connecting->conn;
}

}  // namespace

// ---------------------------------------------------------------------------

TPgResult::TPgResult(pg_result* result) : result_(result) {}
TPgResult::~TPgResult() {
  if (result_) PQclear(result_);
}
TPgResult::TPgResult(TPgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }

int TPgResult::Rows() const { return PQntuples(result_); }
int TPgResult::Columns() const { return PQnfields(result_); }
bool TPgResult::IsNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
std::string TPgResult::Text(int row, int column) const {
  return IsNull(row, column) ? std::string() : std::string(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}
int64_t TPgResult::Integer(int row, int column) const {
  return IsNull(row, column) ? 0 : std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}
int TPgResult::Column(const std::string& name) const {
  const int index = PQfnumber(result_, name.c_str());
  if (index < 0) throw ETeamDatabaseError("The team database's answer has no column " + name);
  return index;
}
int64_t TPgResult::Affected() const {
  const char* count = PQcmdTuples(result_);
  return count && *count ? std::strtoll(count, nullptr, 10) : 0;
}

// ---------------------------------------------------------------------------

void CheckPgAddress(const std::string& uri) {
  if (Trim(uri).empty()) throw ETeamDatabaseError("The team database's address is empty");
  const TConninfo info(uri);
  if (!info.options) throw ETeamDatabaseError("The team database's address does not read: " + info.message);
  if (!info.Value("password").empty())
    throw ETeamDatabaseError(
        "The team database's address holds a password; give the address without it, and the password apart");
}

namespace {

std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// "host", "host:port", or for several hosts each with its port ("a:5432,b:5433").
std::string HostsAndPorts(const std::string& hostList, const std::string& portList) {
  const std::vector<std::string> hosts = SplitAtCommas(hostList.empty() ? "localhost" : hostList);
  const std::vector<std::string> ports = SplitAtCommas(portList);
  std::string text;
  for (size_t i = 0; i < hosts.size(); ++i) {
    if (i > 0) text += ",";
    text += hosts[i].empty() ? "localhost" : hosts[i];
    const std::string port = ports.size() == 1 ? ports[0] : i < ports.size() ? ports[i] : std::string();
    if (!port.empty()) text += ":" + port;
  }
  return text;
}

// Notices of the server (what a schema change cascades to, say) are not
// the operator's business.
void IgnoreNotice(void*, const char*) {}

}  // namespace

std::string DescribePgAddress(const std::string& uri) {
  const TConninfo info(uri);
  if (!info.options) return "(an address that does not read)";
  const std::string user = info.Value("user");
  std::string hosts = info.Value("host");
  if (hosts.empty()) hosts = info.Value("hostaddr");
  std::string text = "postgresql://" + (user.empty() ? std::string() : user + "@") + HostsAndPorts(hosts, info.Value("port"));
  const std::string dbname = info.Value("dbname");
  if (!dbname.empty()) text += "/" + dbname;
  return text;
}

TPgConnection::TPgConnection(const TPgAddress& address, int connectTimeoutSeconds, int statementTimeoutSeconds) {
  CheckPgAddress(address.Uri);
  description_ = DescribePgAddress(address.Uri);
  const TConninfo info(address.Uri);
  std::vector<std::string> keys = {"dbname", "connect_timeout", "application_name", "client_encoding"};
  std::vector<std::string> values = {address.Uri, std::to_string(connectTimeoutSeconds), "tavlora-aloha-import",
                                     "UTF8"};
  std::string host = info.Value("host");
  if (host.empty()) host = info.Value("hostaddr");
  if (info.Value("sslmode").empty() && !AllOnLoopback(host)) {
    keys.push_back("sslmode");
    values.push_back("verify-full");
  }
  std::string roots = address.RootCertificates;
  if (roots.empty() && info.Value("sslrootcert").empty()) roots = SystemRoots();
  if (!roots.empty() && info.Value("sslrootcert").empty()) {
    keys.push_back("sslrootcert");
    values.push_back(roots);
  }
  if (!address.Password.empty()) {
    keys.push_back("password");
    values.push_back(address.Password);
  }
  conn_ = ConnectOrCancel(keys, values);
  for (std::string& value : values) std::fill(value.begin(), value.end(), '\0');
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    const std::string error = ErrorText(conn_);
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    throw ETeamDatabaseError("Cannot connect to the team database " + description_ + ": " + error);
  }
  PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
  cancel_ = PQgetCancel(conn_);
  Exec("SELECT set_config('statement_timeout', $1, false)", {std::to_string(statementTimeoutSeconds * 1000)});
}

TPgConnection::~TPgConnection() {
  if (cancel_) PQfreeCancel(cancel_);
  if (conn_) PQfinish(conn_);
}

TPgResult TPgConnection::Check(pg_result* result, const std::string& what) {
  TPgResult owned(result);
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
    cancelRequested_ = false;
    return owned;
  }
  std::string state;
  if (result)
    if (const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE)) state = code;
  const std::string message = result ? Trim(PQresultErrorMessage(result)) : ErrorText(conn_);
  // 57014: the statement was cancelled (by the operator, or by its time-out).
  if (state == "57014" && cancelRequested_) {
    cancelRequested_ = false;
    throw ECancelledByOperator();
  }
  if (state == "57014")
    throw ETeamDatabaseError("The team database " + description_ + " took too long to answer (" + what + ")", state);
  if (PQstatus(conn_) != CONNECTION_OK)
    throw ETeamDatabaseError("The connection to the team database " + description_ + " was lost: " + message, state);
  throw ETeamDatabaseError("The team database " + description_ + " refused " + what + ": " + message, state);
}

pg_result* TPgConnection::Answer() {
  bool cancelled = false;
  for (;;) {
    if (!PQconsumeInput(conn_)) break;
    if (!PQisBusy(conn_)) break;
    if (!cancelled && control_ && control_->CancelRequested()) {
      cancelled = true;
      Cancel();
    }
    WaitForSocket(PQsocket(conn_), 100);
  }
  // The last result is the statement's; the ones before it (of a script)
  // went well or the last says otherwise.
  pg_result* last = nullptr;
  while (pg_result* next = PQgetResult(conn_)) {
    if (last) {
      if (PQresultStatus(last) != PGRES_COMMAND_OK && PQresultStatus(last) != PGRES_TUPLES_OK) {
        PQclear(next);
        continue;
      }
      PQclear(last);
    }
    last = next;
  }
  return last;
}

TPgResult TPgConnection::Exec(const std::string& sql, const TPgParams& params) {
  std::vector<const char*> values;
  for (const TPgValue& p : params) values.push_back(p ? p->c_str() : nullptr);
  if (!PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                         nullptr, 0))
    return Check(nullptr, "a statement");
  return Check(Answer(), "a statement");
}

void TPgConnection::ExecScript(const std::string& sql) {
  if (!PQsendQuery(conn_, sql.c_str())) Check(nullptr, "a schema change");
  Check(Answer(), "a schema change");
}

void TPgConnection::Cancel() {
  if (!cancel_) return;
  cancelRequested_ = true;
  char error[256] = "";
  PQcancel(cancel_, error, sizeof error);
}

std::string TPgConnection::Role() const { return conn_ ? PQuser(conn_) : ""; }

bool TPgConnection::Broken() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

void TPgConnection::Listen(const std::string& channel) {
  char* quoted = PQescapeIdentifier(conn_, channel.c_str(), channel.size());
  if (!quoted) throw ETeamDatabaseError("The channel name " + channel + " cannot be used");
  const std::string sql = std::string("LISTEN ") + quoted;
  PQfreemem(quoted);
  Exec(sql);
}

std::vector<std::string> TPgConnection::Notifications() {
  std::vector<std::string> payloads;
  if (!conn_) return payloads;
  if (!PQconsumeInput(conn_))
    throw ETeamDatabaseError("The connection to the team database " + description_ + " was lost: " + ErrorText(conn_));
  while (PGnotify* notify = PQnotifies(conn_)) {
    payloads.emplace_back(notify->extra ? notify->extra : "");
    PQfreemem(notify);
  }
  return payloads;
}

int TPgConnection::Socket() const { return conn_ ? PQsocket(conn_) : -1; }

void TPgWork::Run(TPgConnection& connection, const std::function<void()>& work) {
  Run([&]() -> TPgConnection& { return connection; }, [&](TPgConnection&) { work(); });
}

void TPgWork::Run(const std::function<TPgConnection&()>& connection, const std::function<void(TPgConnection&)>& work) {
  TTransferControl control;
  GetTransferRunner()->Run(control, [&](TTransferControl& running) {
    currentWork = &running;
    struct TCurrentWorkEnds {
      ~TCurrentWorkEnds() { currentWork = nullptr; }
    } ends;
    TPgConnection& reached = connection();
    if (running.CancelRequested()) throw ECancelledByOperator();
    reached.control_ = &running;
    try {
      work(reached);
    } catch (...) {
      reached.control_ = nullptr;
      throw;
    }
    reached.control_ = nullptr;
    return std::string();
  });
}

void InTransaction(TPgConnection& connection, const std::function<void()>& body) {
  connection.Exec("BEGIN");
  try {
    body();
  } catch (...) {
    try {
      connection.Exec("ROLLBACK");
    } catch (...) {
      // the connection is gone, and the transaction with it
    }
    throw;
  }
  connection.Exec("COMMIT");
}

}  // namespace tai
