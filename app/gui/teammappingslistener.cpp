#include "app/gui/teammappingslistener.h"

namespace tai {

namespace {

// A listener gives up on a database that does not answer sooner than the
// mappings' own connection: it is tried again a few seconds later anyway.
constexpr int kListenConnectTimeoutSeconds = 5;

}  // namespace

TTeamMappingsListener::TTeamMappingsListener() = default;
TTeamMappingsListener::~TTeamMappingsListener() = default;

void TTeamMappingsListener::Open(const TPgAddress& address) {
  Close();
  std::unique_ptr<TPgConnection> connection;
  TPgWork::Run(
      [&]() -> TPgConnection& {
        connection = std::make_unique<TPgConnection>(address, kListenConnectTimeoutSeconds);
        return *connection;
      },
      [](TPgConnection& opened) { opened.Listen(kMappingsChannel); });
  connection_ = std::move(connection);
  uri_ = address.Uri;
}

void TTeamMappingsListener::Close() {
  connection_.reset();
  uri_.clear();
}

std::vector<TMappingsNotice> TTeamMappingsListener::Take() {
  std::vector<TMappingsNotice> notices;
  if (!connection_) return notices;
  std::vector<std::string> payloads;
  try {
    payloads = connection_->Notifications();
    if (connection_->Broken())
      throw ETeamDatabaseError("The connection to the team database " + connection_->Description() + " was lost");
  } catch (...) {
    Close();
    throw;
  }
  for (const std::string& payload : payloads)
    if (std::optional<TMappingsNotice> notice = ReadMappingsNotice(payload)) notices.push_back(*notice);
  return notices;
}

}  // namespace tai
