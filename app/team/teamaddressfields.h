// The team database's address as the window's "Team database" group shows
// it: the address without the user, and the user (the database role) in a
// field of its own. Together they make the one address that is stored: the
// user goes into a postgresql:// URI before its hosts ("anna@"), or into
// libpq's key=value words as user=.
#pragma once

#include <string>

#include "app/team/pgconnection.h"
#include "common/base/kwsettings.h"
#include "common/tavapi/secretstore.h"

namespace tai {

struct TTeamAddressFields {
  std::string Address;  // a postgresql:// URI or key=value words
  std::string User;     // empty: the address's own user, or libpq's default
};

// The address the two fields make. An address that names a user itself is
// taken as it is when User is empty or the same. Raises ETeamDatabaseError
// when the address is empty, does not read or holds a password, and when it
// names another user than User.
std::string TeamAddressOfFields(const TTeamAddressFields& fields);

// A stored address as the two fields show it: its user taken out of the
// address (a URI's "user@", the user= word of key=value words, which are
// written again in libpq's order). The fields always make an address that
// reaches the same database as the same user; where taking the user out
// would change that (a user given in a URI's query), the address stays
// whole and User empty. An address that does not read, or holds a password,
// gives empty fields: what it holds is never shown.
TTeamAddressFields TeamAddressFieldsOf(const std::string& uri);

// The address to join with: `uri` and the password as the operator gave
// them. Where the password is empty and one is saved for the same database
// and user, that one is taken (the store is asked for it; raises as
// TeamDatabaseAddress does when it does not give it); the root
// certificates stored for the same database stay.
TPgAddress TeamAddressToJoin(IkwSettings& settings, ISecretStore& store, const std::string& uri,
                             const std::string& password);

}  // namespace tai
