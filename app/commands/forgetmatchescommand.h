// "tavlora-aloha-import forget-matches": clears what Auto-map learned from
// the operator's matches (the kept and the refused ones), without a display.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "common/base/kwsettings.h"

namespace tai {

// No arguments. Says how many learned matches were forgotten; 0, or 2 for a
// usage error (with the usage on `err`), 1 when the settings cannot be
// written.
int RunForgetMatchesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                            IkwSettings& settings);

// The command on the user's settings store.
int RunForgetMatchesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tai
