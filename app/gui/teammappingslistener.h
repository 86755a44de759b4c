// The window's ear on the team database: a connection of its own that
// listens for the notices a save of the team's mappings sends
// (kMappingsChannel), so that a change made by another clerk's program
// reaches this window without a refresh. Opening it connects on the worker
// under the wait window (TPgWork); taking the notices reads only what has
// already arrived, without waiting.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/team/pgconnection.h"
#include "app/team/teammappings.h"

namespace tai {

class TTeamMappingsListener {
 public:
  TTeamMappingsListener();
  ~TTeamMappingsListener();
  TTeamMappingsListener(const TTeamMappingsListener&) = delete;
  TTeamMappingsListener& operator=(const TTeamMappingsListener&) = delete;

  // Connects and listens; the listener it had is closed first. Raises
  // ETeamDatabaseError (or ECancelledByOperator) and stays closed when that
  // fails.
  void Open(const TPgAddress& address);
  void Close();
  // Whether it listens on the team database at `uri` (the address as
  // stored in the settings).
  bool ListensTo(const std::string& uri) const { return connection_ && uri_ == uri; }

  // The notices that arrived since the last call (payloads that are not
  // notices are left out). A lost connection closes the listener and
  // raises ETeamDatabaseError.
  std::vector<TMappingsNotice> Take();

 private:
  std::unique_ptr<TPgConnection> connection_;
  std::string uri_;
};

}  // namespace tai
