// "tavlora-aloha-import check FILE...": loads each Aloha export file exactly
// as the program does and says what it found, without a display.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "common/logging/commonloggerkeeper.h"

namespace tai {

// For each file that loads, one line on `out`: the file name, the company
// code, the batch ID and the record count, then every warning logged while
// loading it ("warning: ..."). For a file that fails, one line on `err`:
// the file name, ": error: " and the message. Returns 0 when every file
// loaded, 1 when any failed.
int CheckAlohaFiles(TCommonLoggerKeeper& keeper, const std::vector<std::string>& files, std::ostream& out,
                    std::ostream& err);

// The subcommand with its arguments (after "check"): 2 and the usage text on
// `err` for a usage error.
int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tai
