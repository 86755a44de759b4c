// Where the program keeps the mappings, the options and what Auto-map
// learned: once this computer has joined a team (a team database's
// address is stored), the team database; otherwise this user's settings, as
// without a team. Callers never ask which one answers.
#pragma once

#include "app/team/mappingstore.h"
#include "common/base/kwsettings.h"
#include "common/tavapi/secretstore.h"

namespace tai {

// `store` gives the team database's saved password. The settings must
// outlive the store returned. Raises EMappingStoreError when the stored
// team settings cannot be used (an address that does not read, a saved
// password the store does not give): then no mapping may be loaded or
// saved.
IMappingStorePtr OpenMappingStore(IkwSettings& settings, ISecretStore& store);

}  // namespace tai
