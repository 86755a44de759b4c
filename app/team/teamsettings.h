// Whether this computer has joined a team database, and how to reach it, as
// the settings store and the desktop's secret store keep it. Without a
// stored address the computer has joined no team and everything stays on
// this PC, as without a team.
//
// Stored values, under "TeamDatabase\" below the settings root:
//   Address           the database's address as the operator gave it (a
//                     postgresql:// URI or libpq's key=value words), never
//                     with a password: an address that holds one is refused
//                     when it is stored and when it is read
//   RootCertificates  a file of trusted root certificates for TLS; absent:
//                     the address's sslrootcert, else the system's roots
//   SavePassword      "1" while a password is kept in the secret store
//
// The password is kept in the desktop's secret store under its own entry
// (TeamSecretKey), never in the settings. Without a saved password libpq's
// own password file answers (PGPASSFILE, else ~/.pgpass, on Windows
// %APPDATA%\postgresql\pgpass.conf), or the database asks for none.
#pragma once

#include <optional>
#include <string>

#include "app/team/pgconnection.h"
#include "common/base/kwsettings.h"
#include "common/tavapi/secretstore.h"

namespace tai {

inline constexpr const char* kTeamAddressValue = "TeamDatabase\\Address";
inline constexpr const char* kTeamRootCertificatesValue = "TeamDatabase\\RootCertificates";
inline constexpr const char* kTeamSavePasswordValue = "TeamDatabase\\SavePassword";

// The secret store's entry of a team database's password:
// "team-database/postgresql://anna@db.example.com:5432/tavlora".
std::string TeamSecretKey(const std::string& uri);

// The stored address as it is (empty: this computer has joined no team).
std::string StoredTeamAddress(IkwSettings& settings);

// The address to connect with, its root certificates and the saved
// password; nullopt when this computer has joined no team. Raises when the
// stored address holds a password or does not read, and when a password was
// saved but the secret store does not give it (the message says why).
std::optional<TPgAddress> TeamDatabaseAddress(IkwSettings& settings, ISecretStore& store);

// Stores the address, its root certificates and its password (empty: none
// is saved, and one saved before is removed). The password is written first:
// when the secret store does not keep it, or the address holds a password,
// it raises and nothing is changed. The entry of another address saved
// before is removed; returns false when the store did not remove it (it
// stays in the store, unused).
bool SaveTeamDatabase(IkwSettings& settings, ISecretStore& store, const TPgAddress& address);

// What leaving the team did.
struct TTeamLeft {
  bool WasJoined = false;
  std::string Database;        // the address, as DescribePgAddress names it
  bool PasswordRemoved = true;  // false: the secret store did not answer
};

// Removes the stored address, its root certificates and its saved
// password. The computer leaves even when the secret store does not remove
// the password (then PasswordRemoved is false and the entry stays in the
// store, unused).
TTeamLeft ForgetTeamDatabase(IkwSettings& settings, ISecretStore& store);

}  // namespace tai
