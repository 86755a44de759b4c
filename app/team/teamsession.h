// The connection a clerk's program keeps to the team database for the
// mappings and what Auto-map learned: made at the first call and checked
// against the schema, made again when it broke (a database that went away
// and came back). Every call runs as team database work (TPgWork: from the
// window on a worker under the wait window, with Cancel); a database that
// cannot be reached, or refuses the work, raises EMappingStoreError that
// names the database and says why.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/team/mappingstore.h"
#include "app/team/pgconnection.h"

namespace tai {

class TTeamSession {
 public:
  explicit TTeamSession(TPgAddress address);
  ~TTeamSession();
  TTeamSession(const TTeamSession&) = delete;
  TTeamSession& operator=(const TTeamSession&) = delete;

  // "the team database postgresql://anna@db.example.com:5432/tavlora"
  std::string Where() const;
  // This program's mark on the changes it makes (random, one a session), so
  // that it can tell its own changes from another program's.
  const std::string& Origin() const { return origin_; }

  // Runs `work` with the connection. `failed` starts the message of an
  // error: "The mappings could not be saved".
  void Use(const std::string& failed, const std::function<void(TPgConnection&)>& work);

 private:
  TPgConnection& Connection();

  TPgAddress address_;
  std::string origin_;
  std::unique_ptr<TPgConnection> connection_;
};

// Names who makes the changes of the transaction running on the
// connection (the operating system's user, the computer, the program's
// origin) and the client and company they are made for, so that the
// database records them with each change.
void NameTeamChanges(TPgConnection& connection, const std::string& origin, const TMappedCompany* company = nullptr);

}  // namespace tai
