/*
 * Clears the learned matches held in a settings store and reports how many there were. The short
 * overload opens the application's own store and hands over to the one that does the work.
 * Arguments are looked at before the store is touched, so a mistyped call or a request for help
 * forgets nothing.
 */
#include "app/commands/forgetmatchescommand.h"

#include "common/base/kwsettingsqt.h"
#include "common/base/strutils.h"
#include "common/binder/matchmemory.h"

namespace tai {

namespace {

const char* const kUsage =
    "usage: tavlora-aloha-import forget-matches\n"
    "  forgets every match Auto-map learned from the matches kept and removed on the mapping pages;\n"
    "  the mappings of the companies stay as they are\n";

}  // namespace

int RunForgetMatchesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                            IkwSettings& settings) {
  if (!args.empty()) {
    if (args.front() == "--help" || args.front() == "-h") {
      out << kUsage;
      return 0;
    }
    err << "tavlora-aloha-import forget-matches: unexpected argument " << args.front() << "\n" << kUsage;
    return 2;
  }
  try {
    const int forgotten = TMatchMemory(settings).ForgetAll();
    // Only a count of 1 takes the singular; 0 prints "0 learned matches" and is still a success
    // with status 0.
    out << "Auto-map forgot " << forgotten << (forgotten == 1 ? " learned match" : " learned matches")
        << "; the companies' mappings stay as they are.\n";
    return 0;
  } catch (const std::exception& e) {
    err << "tavlora-aloha-import forget-matches: error: " << OneLine(e.what()) << "\n";
    return 1;
  }
}

int RunForgetMatchesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  IkwSettingsPtr settings = NewApplicationSettings();
  return RunForgetMatchesCommand(args, out, err, *settings);
}

}  // namespace tai
