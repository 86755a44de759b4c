#include "app/team/teamsettings.h"

#include "common/base/strutils.h"

namespace tai {

std::string TeamSecretKey(const std::string& uri) { return "team-database/" + DescribePgAddress(uri); }

std::string StoredTeamAddress(IkwSettings& settings) { return Trim(settings.GetAsString(kTeamAddressValue)); }

std::optional<TPgAddress> TeamDatabaseAddress(IkwSettings& settings, ISecretStore& store) {
  TPgAddress address;
  address.Uri = StoredTeamAddress(settings);
  if (address.Uri.empty()) return std::nullopt;
  CheckPgAddress(address.Uri);
  address.RootCertificates = settings.GetAsString(kTeamRootCertificatesValue);
  if (!settings.GetAsBoolean(kTeamSavePasswordValue)) return address;
  const TSecretRead read = store.Read(TeamSecretKey(address.Uri));
  switch (read.Answer) {
    case TSecretAnswer::Done:
      address.Password = read.Secret;
      return address;
    case TSecretAnswer::NotFound:
      throw ETeamDatabaseError("The password of the team database " + DescribePgAddress(address.Uri) +
                               " is no longer in the desktop's secret store: run \"team join\" again");
    case TSecretAnswer::NoStore:
      break;
  }
  throw ETeamDatabaseError("The password of the team database " + DescribePgAddress(address.Uri) +
                           " cannot be read: the desktop's secret store did not answer (is it locked?)");
}

namespace {

// The entry the settings say holds a saved password; empty when none does.
std::string SavedSecretKey(IkwSettings& settings) {
  const std::string uri = StoredTeamAddress(settings);
  if (uri.empty() || !settings.GetAsBoolean(kTeamSavePasswordValue)) return {};
  return TeamSecretKey(uri);
}

}  // namespace

bool SaveTeamDatabase(IkwSettings& settings, ISecretStore& store, const TPgAddress& address) {
  CheckPgAddress(address.Uri);
  const std::string uri = Trim(address.Uri);
  const std::string key = TeamSecretKey(uri);
  const std::string previousKey = SavedSecretKey(settings);
  const bool savePassword = !address.Password.empty();
  if (savePassword && store.Write(key, address.Password) != TSecretAnswer::Done)
    throw Exception("The desktop's secret store did not keep the password of the team database " +
                    DescribePgAddress(uri) +
                    ", so nothing was stored: unlock the store and join again, or put the password in libpq's "
                    "password file and join without one");
  try {
    settings.SetAsString(kTeamAddressValue, uri);
    settings.SetAsString(kTeamRootCertificatesValue, address.RootCertificates);  // empty deletes it
    settings.SetAsBoolean(kTeamSavePasswordValue, savePassword);
  } catch (...) {
    // A password the settings do not point to is not left behind (one of
    // the same entry saved before was replaced, and its settings stay).
    if (savePassword && key != previousKey) store.Delete(key);
    throw;
  }
  // The entry saved before, when another one is in force now or none.
  if (!previousKey.empty() && (previousKey != key || !savePassword))
    return store.Delete(previousKey) == TSecretAnswer::Done;
  return true;
}

TTeamLeft ForgetTeamDatabase(IkwSettings& settings, ISecretStore& store) {
  TTeamLeft left;
  const std::string uri = StoredTeamAddress(settings);
  const std::string key = SavedSecretKey(settings);
  left.WasJoined = !uri.empty();
  if (left.WasJoined) left.Database = DescribePgAddress(uri);
  settings.DeleteNode("TeamDatabase");
  if (!key.empty()) left.PasswordRemoved = store.Delete(key) == TSecretAnswer::Done;
  return left;
}

}  // namespace tai
