// One connection to the team's PostgreSQL database through libpq. Every
// statement takes its values as parameters, never inside its text. The
// connection keeps the database's address for messages and the log without
// the password, and can be cancelled from another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/base/exceptions.h"
#include "xmlrpc/transfer.h"

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace tai {

// The team database cannot be reached, or refused a statement. SqlState()
// is the database's code of the error ("23505" for a unique constraint),
// empty when the database was not reached.
class ETeamDatabaseError : public Exception {
 public:
  ETeamDatabaseError(std::string message, std::string sqlState = {})
      : Exception(std::move(message)), sqlState_(std::move(sqlState)) {}
  const std::string& SqlState() const { return sqlState_; }
  bool IsUniqueViolation() const { return sqlState_ == "23505"; }

 private:
  std::string sqlState_;
};

using TPgValue = std::optional<std::string>;  // nullopt: SQL NULL
using TPgParams = std::vector<TPgValue>;

// The rows a statement returned, as text.
class TPgResult {
 public:
  explicit TPgResult(pg_result* result);
  ~TPgResult();
  TPgResult(TPgResult&& other) noexcept;
  TPgResult& operator=(TPgResult&&) = delete;
  TPgResult(const TPgResult&) = delete;
  TPgResult& operator=(const TPgResult&) = delete;

  int Rows() const;
  int Columns() const;
  bool IsNull(int row, int column) const;
  std::string Text(int row, int column) const;  // empty for NULL
  int64_t Integer(int row, int column) const;   // 0 for NULL
  // The column's index by name; raises when there is none.
  int Column(const std::string& name) const;
  // The number of rows an INSERT, UPDATE or DELETE touched.
  int64_t Affected() const;

 private:
  pg_result* result_;
};

// How to reach the database: the address as the operator gives it (a
// postgresql:// URI or key=value words; several hosts and
// target_session_attrs as libpq takes them) and, apart from it, the
// password. An address that holds a password is refused.
struct TPgAddress {
  std::string Uri;
  std::string Password;  // empty: libpq's own password file, or none
  // A file of trusted root certificates for TLS; empty: the URI's
  // sslrootcert, else the system's roots.
  std::string RootCertificates;
};

// The address without anything secret, for messages and the log:
// "postgresql://clerk@db.example.com:5432/tavlora".
std::string DescribePgAddress(const std::string& uri);

// Raises ETeamDatabaseError when the address cannot be read or holds a
// password.
void CheckPgAddress(const std::string& uri);

class TPgConnection {
 public:
  // Connects (within connectTimeoutSeconds) and sets the statement time-out
  // of the session. A database that is not on loopback is reached over TLS
  // that checks the server's certificate and name (sslmode=verify-full)
  // unless the address says otherwise.
  TPgConnection(const TPgAddress& address, int connectTimeoutSeconds = 10, int statementTimeoutSeconds = 30);
  ~TPgConnection();
  TPgConnection(const TPgConnection&) = delete;
  TPgConnection& operator=(const TPgConnection&) = delete;

  // Runs one statement with its parameters ($1, $2, ...). While it waits
  // for the server it looks every tenth of a second whether the work it
  // belongs to was cancelled (TPgWork), and then cancels it.
  TPgResult Exec(const std::string& sql, const TPgParams& params = {});
  // Runs statements without parameters (a migration's text).
  void ExecScript(const std::string& sql);

  // Asks the server to cancel the statement running now; callable from any
  // thread. The statement then fails with ECancelledByOperator.
  void Cancel();

  // What the connection reached: "postgresql://role@host:port/database".
  const std::string& Description() const { return description_; }
  // The role the session logged in as.
  std::string Role() const;
  // Whether the connection still works (a database that went away breaks
  // it).
  bool Broken() const;

  // LISTEN on a channel; the notifications that came since the last call,
  // as their payloads, without waiting. Socket() is the connection's socket
  // for a notifier to watch.
  void Listen(const std::string& channel);
  std::vector<std::string> Notifications();
  int Socket() const;

 private:
  friend class TPgWork;
  TPgResult Check(pg_result* result, const std::string& what);
  // Waits for the answer of the statement sent, cancelling it when the
  // work's control says so; the last result.
  pg_result* Answer();
  pg_conn* conn_ = nullptr;
  const TTransferControl* control_ = nullptr;  // of the work running now
  pg_cancel* cancel_ = nullptr;
  std::string description_;
  std::atomic<bool> cancelRequested_{false};
};

// A piece of work with the team database, run as the calling thread's
// transfer runner runs an exchange with the payroll server: from the window
// on a worker while the window waits, with Cancel in the wait window; in the
// commands right where it is. Cancel cancels the statement running then,
// and the work ends with ECancelledByOperator.
class TPgWork {
 public:
  static void Run(TPgConnection& connection, const std::function<void()>& work);
  // The same, with the connection made (or checked) first inside the work,
  // off the window's thread: `connection` connects when it must (within the
  // connection's time-out) and gives it.
  static void Run(const std::function<TPgConnection&()>& connection, const std::function<void(TPgConnection&)>& work);
};

// Runs `body` in one transaction: committed when it returns, rolled back
// when it raises (the error is passed on).
void InTransaction(TPgConnection& connection, const std::function<void()>& body);

}  // namespace tai
