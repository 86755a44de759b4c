/*
 * Loads Aloha export files one by one and reports what each holds or why it failed. The command
 * entry sorts options from file names and starts logging before it hands the files over. During a
 * load a sink on the keeper's logger gathers warnings, which are printed after the file's result
 * line.
 */
#include "app/commands/checkcommand.h"

#include "app/aloha/alohaparser.h"
#include "common/base/exceptions.h"
#include "common/base/strutils.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/logging/logwriters.h"

namespace tai {

namespace {

// Collects the warnings logged while a file loads.
class WarningCollector : public TLoggerEventSink {
 public:
  std::vector<std::string> warnings;
  void MessageAdded(const TLogState& state) override {
    // Takes the last message of the current block as the one just added, so it relies on being
    // called right after the adding.
    const TLogMessage& m = state.CurrentBlock().Messages.back();
    if (m.Kind == TLogMessageKind::lmWarning) warnings.push_back(m.Text);
  }
};

}  // namespace

int CheckAlohaFiles(TCommonLoggerKeeper& keeper, const std::vector<std::string>& files, std::ostream& out,
                    std::ostream& err) {
  int status = 0;
  for (const std::string& file : files) {
    try {
      auto collector = std::make_shared<WarningCollector>();
      TAlohaBatch batch;
      {
        // The inner scope ends the listening before any output, also when loading throws; a new
        // collector per file keeps warnings from carrying over.
        ScopedEventSink listening(keeper.StatefulLogger(), collector);
        batch = LoadAlohaExportFile(keeper.Logger(), file);
      }
      out << file << ": company \"" << batch.CompanyCode << "\", batch \"" << batch.BatchID << "\", "
          << batch.Items.size() << " records\n";
      for (const std::string& w : collector->warnings) out << "warning: " << OneLine(w) << "\n";
    } catch (const std::exception& e) {
      err << file << ": error: " << OneLine(e.what()) << "\n";
      // One failed file does not end the loop, and later successes leave the status at 1.
      status = 1;
    }
  }
  out.flush();
  return status;
}

int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> files;
  bool optionsDone = false;
  for (const std::string& a : args) {
    // After the first "--" every argument is a file name, such as "-a.dat"; a lone "-" is one even
    // before it.
    if (!optionsDone && a == "--") {
      optionsDone = true;
    } else if (!optionsDone && a.size() > 1 && a[0] == '-') {
      err << "tavlora-aloha-import check: unknown option " << a << "\n"
          << "usage: tavlora-aloha-import check FILE...\n";
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    err << "usage: tavlora-aloha-import check FILE...\n"
           "Loads each Aloha export file as the import does and reports its company code,\n"
           "batch ID and record count, or the fault that stops it from loading.\n";
    return 2;
  }
  TCommonLoggerKeeper keeper;
  StartUserLogFileFromRedirection(keeper);
  return CheckAlohaFiles(keeper, files, out, err);
}

}  // namespace tai
