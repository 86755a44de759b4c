#include "app/team/teamsession.h"

#include <random>

#include "app/team/teamschema.h"
#include "common/base/userandcomputer.h"

namespace tai {

namespace {

std::string RandomOrigin() {
  static const char digits[] = "0123456789abcdef";
  std::random_device random;
  std::string text;
  for (int i = 0; i < 16; ++i) text += digits[random() % 16];
  return text;
}

}  // namespace

TTeamSession::TTeamSession(TPgAddress address) : address_(std::move(address)), origin_(RandomOrigin()) {}

TTeamSession::~TTeamSession() = default;

std::string TTeamSession::Where() const { return "the team database " + DescribePgAddress(address_.Uri); }

TPgConnection& TTeamSession::Connection() {
  if (connection_ && connection_->Broken()) connection_.reset();
  if (!connection_) {
    auto connection = std::make_unique<TPgConnection>(address_);
    RequireUsableTeamSchema(*connection);
    connection_ = std::move(connection);
  }
  return *connection_;
}

void TTeamSession::Use(const std::string& failed, const std::function<void(TPgConnection&)>& work) {
  try {
    TPgWork::Run([&]() -> TPgConnection& { return Connection(); }, work);
  } catch (const ETeamDatabaseError& e) {
    if (connection_ && connection_->Broken()) connection_.reset();
    throw EMappingStoreError(failed + " in " + Where() + ": " + e.Message());
  }
}

void NameTeamChanges(TPgConnection& connection, const std::string& origin, const TMappedCompany* company) {
  const TTavCompanyDef none;
  const TTavCompanyDef& c = company != nullptr ? company->Company : none;
  connection.Exec(
      "SELECT set_config('tavlora.os_user', $1, true), set_config('tavlora.pc', $2, true), "
      "set_config('tavlora.origin', $3, true), set_config('tavlora.client_number', $4, true), "
      "set_config('tavlora.client_name', $5, true), set_config('tavlora.company_number', $6, true), "
      "set_config('tavlora.company_name', $7, true)",
      {OperatingSystemUser(), ComputerName(), origin, c.CustomClNbr, c.ClName, c.CustomCoNbr, c.CoName});
}

}  // namespace tai
