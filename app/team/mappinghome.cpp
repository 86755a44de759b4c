#include "app/team/mappinghome.h"

#include "app/team/settingsmappings.h"
#include "app/team/teammappings.h"
#include "app/team/teamsettings.h"

namespace tai {

IMappingStorePtr OpenMappingStore(IkwSettings& settings, ISecretStore& store) {
  std::optional<TPgAddress> team;
  try {
    team = TeamDatabaseAddress(settings, store);
  } catch (const std::exception& e) {
    throw EMappingStoreError(std::string("The team's mappings cannot be used: ") + e.what());
  }
  if (team) return std::make_shared<TTeamMappingStore>(*team);
  return std::make_shared<TSettingsMappingStore>(settings);
}

}  // namespace tai
