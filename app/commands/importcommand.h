// "tavlora-aloha-import import": the program's main job from a terminal or
// a script. Loads Aloha export files, maps them with the company's stored
// options and mappings and imports them into a payroll batch, exactly as
// the window does.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "common/base/kwsettings.h"
#include "common/tavapi/tavapiconnection.h"

namespace tai {

// Exit status: 0 every line accepted, 3 some or all rejected, 5 the import
// journal holds an earlier import of the files into the batch and --again
// was not given (nothing sent), 1 an error (its message on `err`), 2 a usage
// error. Questions (company code, second import) are answered Yes only with
// --yes; otherwise the run stops there and sends nothing. The journal is the
// user's. Progress goes to `err` while it works.
int RunImportCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                     IkwSettings& settings, TRedirectionProvider redirection = OpenRedirection);

// The command with the user's settings store.
int RunImportCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tai
