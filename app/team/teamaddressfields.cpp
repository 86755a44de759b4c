#include "app/team/teamaddressfields.h"

#include <libpq-fe.h>

#include <optional>
#include <utility>
#include <vector>

#include "app/team/teamsettings.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

// The keywords an address gives a value, in libpq's order.
using TOptions = std::vector<std::pair<std::string, std::string>>;

// libpq's reading of an address; nullopt when it does not read.
std::optional<TOptions> ReadOptions(const std::string& address) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
  if (error) PQfreemem(error);
  if (!options) return std::nullopt;
  TOptions read;
  for (const PQconninfoOption* o = options; o->keyword; ++o)
    if (o->val) read.emplace_back(o->keyword, o->val);
  PQconninfoFree(options);
  return read;
}

std::string ValueOf(const TOptions& options, const std::string& keyword) {
  for (const auto& [key, value] : options)
    if (key == keyword) return value;
  return {};
}

// The length of a URI's scheme ("postgresql://", "postgres://"); 0 for
// key=value words. libpq tells them apart in the same way.
size_t UriPrefixLength(const std::string& address) {
  for (const std::string prefix : {"postgresql://", "postgres://"})
    if (address.compare(0, prefix.size(), prefix) == 0) return prefix.size();
  return 0;
}

// Where a URI's user ends (its "@"), as libpq looks for it: before the
// first "/" after the scheme; npos when the URI names no user there.
size_t UserEnd(const std::string& uri, size_t prefix) {
  const size_t end = uri.find_first_of("@/", prefix);
  return end != std::string::npos && uri[end] == '@' ? end : std::string::npos;
}

// A user in a URI: every byte but the unreserved characters as %XX.
std::string PercentEncoded(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string encoded;
  for (const unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

// A value of key=value words, quoted where libpq needs it.
std::string WordValue(const std::string& value) {
  if (!value.empty() && value.find_first_of(" \t\n\r\f\v'\\") == std::string::npos) return value;
  std::string quoted = "'";
  for (const char c : value) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

}  // namespace

std::string TeamAddressOfFields(const TTeamAddressFields& fields) {
  const std::string address = Trim(fields.Address);
  const std::string user = Trim(fields.User);
  CheckPgAddress(address);
  const std::string named = ValueOf(*ReadOptions(address), "user");
  if (user.empty() || named == user) return address;
  if (!named.empty())
    throw ETeamDatabaseError("The address names the user " + named + ", the User field " + user +
                             ": give the user in one place");
  std::string made;
  if (const size_t prefix = UriPrefixLength(address)) {
    // An empty user before an "@" ("postgresql://@host") gives way.
    const size_t end = UserEnd(address, prefix);
    made = address.substr(0, prefix) + PercentEncoded(user) + "@" +
           address.substr(end == std::string::npos ? prefix : end + 1);
  } else {
    made = address + " user=" + WordValue(user);
  }
  CheckPgAddress(made);
  return made;
}

TTeamAddressFields TeamAddressFieldsOf(const std::string& uri) {
  const std::string address = Trim(uri);
  try {
    CheckPgAddress(address);
  } catch (const ETeamDatabaseError&) {
    return {};
  }
  const TOptions options = *ReadOptions(address);
  const std::string user = ValueOf(options, "user");
  const TTeamAddressFields whole{address, {}};
  if (user.empty()) return whole;
  TTeamAddressFields fields{{}, user};
  if (const size_t prefix = UriPrefixLength(address)) {
    const size_t end = UserEnd(address, prefix);
    if (end == std::string::npos) return whole;  // the user is in the query
    fields.Address = address.substr(0, prefix) + address.substr(end + 1);
  } else {
    for (const auto& [key, value] : options)
      if (key != "user") fields.Address += (fields.Address.empty() ? "" : " ") + key + "=" + WordValue(value);
  }
  // The two fields reach what the address reaches, or the address stays whole.
  try {
    if (ReadOptions(TeamAddressOfFields(fields)) == options) return fields;
  } catch (const ETeamDatabaseError&) {
  }
  return whole;
}

TPgAddress TeamAddressToJoin(IkwSettings& settings, ISecretStore& store, const std::string& uri,
                             const std::string& password) {
  CheckPgAddress(uri);
  TPgAddress address{Trim(uri), password, {}};
  const std::string stored = StoredTeamAddress(settings);
  try {
    CheckPgAddress(stored);
  } catch (const ETeamDatabaseError&) {
    return address;  // none, or one that is not used: nothing of it stays
  }
  if (TeamSecretKey(stored) != TeamSecretKey(address.Uri)) return address;
  address.RootCertificates = settings.GetAsString(kTeamRootCertificatesValue);
  if (address.Password.empty() && settings.GetAsBoolean(kTeamSavePasswordValue))
    address.Password = TeamDatabaseAddress(settings, store)->Password;
  return address;
}

}  // namespace tai
