// What the commands that talk to the payroll server share.
#pragma once

#include <string>

#include "common/tavapi/tavapiconnection.h"

namespace tai {

// "HOST" or "HOST:PORT" into the parameters; false for a port that is not a
// number from 1 to 65535, or a missing one when `portRequired`.
bool ParseServerArgument(const std::string& text, TTavAPIConnectionParam& params, bool portRequired = false);

}  // namespace tai
