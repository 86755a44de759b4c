// "tavlora-aloha-import import-all": a payroll service bureau's run. Imports
// the Aloha files of many companies, each line of a manifest into its batch,
// with one login: every line is checked first with its company's stored
// options and mappings, then each line that nothing stops is imported in the
// manifest's order, and a summary says what became of every line.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "common/base/kwsettings.h"
#include "common/tavapi/tavapiconnection.h"

namespace tai {

// Exit status: 0 every line imported with every check line accepted (with
// --preview: nothing stops a line); 3 lines rejected, or lines skipped,
// failed or not run (an error that is not a line's own ends the run there,
// the lines after it not run); 4 with --preview when a problem stops a
// line; 5 the report could not be written at the end (before any other
// status: the summary table still says what became of every line); 1 an
// error before any import (its message on `err`); 2 a usage error, a
// malformed manifest (every problem reported line by line, nothing sent) or
// a report that is a folder or whose folder cannot be written (refused
// before the login). Once lines are imported, the summary table and the
// report say what became of each, however the run ends. The summary table
// goes to `out`, progress and questions to `err`.
int RunImportAllCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                        IkwSettings& settings, TRedirectionProvider redirection = OpenRedirection);

// The command with the user's settings store.
int RunImportAllCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                        std::ostream& err);

}  // namespace tai
