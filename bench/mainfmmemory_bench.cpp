// Memory of the program's main window with 40,000 Aloha records loaded (two
// files of 20,000, opened through the window's file bar), beside the headless
// "check" of the same files. Each side runs in a process of its own; each
// reports its resident memory (now and at its peak) and what loading the
// files added. A third process refreshes the payroll server's data in the
// window ("Refresh Tavlora data" against the demo payroll server on
// loopback) and reports its resident memory after 10 and after 60 refreshes.
//
//   build/bench/bench_mainfm_memory   (QT_QPA_PLATFORM=offscreen is set when unset)
#include <QAction>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/commands/checkcommand.h"
#include "app/gui/filesopenfrm.h"
#include "app/gui/mainfm.h"
#include "bench/alohasample.h"
#include "bench/processmemory.h"
#include "common/base/childprocess.h"
#include "common/base/commonfunctions.h"
#include "common/base/dialogs.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/redirection.h"
#include "common/gui/application.h"
#include "common/gui/filedialog.h"
#include "common/gui/tavapiconnectionparamfrm.h"
#include "common/logging/commonloggerkeeper.h"
#include "tests/common/demoserver.h"

namespace {

using namespace tai;

// Records in each of the two generated files, so 2 * 20000 = 40,000 records are loaded in all.
constexpr int kRecordsPerFile = 20000;

using bench::StatusBytes;

// Prints the one line that Measure looks for in the child's output, so this format and the sscanf
// there must change together. The caller passes its VmRSS from just before the load, and ADDED is
// the growth since then.
void Report(long before) {
  std::printf("RSS %ld HWM %ld ADDED %ld\n", StatusBytes("VmRSS"), StatusBytes("VmHWM"),
              StatusBytes("VmRSS") - before);
  // std::_Exit does not flush stdio buffers, and a redirected stdout is normally fully buffered,
  // so without this the line would be lost.
  std::fflush(stdout);
}

int MeasureWindow(int argc, char** argv, const std::vector<std::string>& files) {
  // Has to precede the application object, which chooses its platform plugin while it is
  // constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  QTemporaryDir dir;
  SetUserSettingsDirectory(dir.filePath("config").toStdString());
  const std::string red = dir.filePath("bench.red").toStdString();
  std::ofstream(red) << "[Directories]\nLogArchives=%ThisDir%/archives\n[Filenames]\nLog=%ThisDir%/user.log\n";
  SetDialogs(std::make_shared<TScriptedDialogs>());
  auto dialog = std::make_shared<TScriptedFileOpenDialog>();
  // Both files form one entry, so a single trigger of the open action is to load the pair; the
  // count is checked after the load.
  dialog->next.push_back(files);
  SetFileOpenDialog(dialog);
  TMainFm window([red] { return std::shared_ptr<IRedirection>(KwCreate<TRedirectionFile>(red)); });
  window.show();
  QCoreApplication::processEvents();
  // Taken once the window is up, so the window's own cost shows in RSS but not in ADDED.
  const long before = StatusBytes("VmRSS");
  window.FilesOpenFrame()->FileOpen1()->trigger();
  QCoreApplication::processEvents();
  // Leaving without a report keeps a partial load from passing as a result: the parent finds no
  // RSS line and keeps its -1 values.
  if (window.LoadedFiles().size() != files.size()) return 1;
  Report(before);
  std::_Exit(0);  // the measured memory is not given back piece by piece
}

// Runs without an application object. The text in out and err is still held when Report reads the
// memory, so it counts as added.
int MeasureCheck(const std::vector<std::string>& files) {
  const long before = StatusBytes("VmRSS");
  TCommonLoggerKeeper keeper;
  std::ostringstream out, err;
  if (CheckAlohaFiles(keeper, files, out, err) != 0) return 1;
  Report(before);
  std::_Exit(0);
}

int MeasureRefreshes(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  QTemporaryDir dir;
  SetUserSettingsDirectory(dir.filePath("config").toStdString());
  test::DemoServer server;
  // Written after the server is constructed, because the file names the server's CA certificate.
  const std::string red = dir.filePath("bench.red").toStdString();
  std::ofstream(red) << "[Directories]\nLogArchives=%ThisDir%/archives\nQueries=" << test::DemoServer::QueriesDir()
                     << "\n[Filenames]\nLog=%ThisDir%/user.log\nCertificate=\nTrustedRoots=" << server.CaFile << "\n";
  SetDialogs(std::make_shared<TScriptedDialogs>());
  TMainFm window([red] { return std::shared_ptr<IRedirection>(KwCreate<TRedirectionFile>(red)); });
  window.show();
  QCoreApplication::processEvents();
  window.TavFrame()->SetParams(server.Params());
  auto refresh = [&window](int times) {
    for (int i = 0; i < times; ++i) {
      // The actions are brought up to date before each trigger, and pending events are handled
      // after it, before the next round begins.
      window.UpdateActions();
      window.ConnectToTav()->trigger();
      QCoreApplication::processEvents();
    }
  };
  refresh(11);  // connected, then 10 refreshes
  if (!window.Cache().HasCompany()) return 1;
  const long after10 = StatusBytes("VmRSS");
  // 11 + 50 = 61 triggers, the first of which connects, hence 60 refreshes. The two readings lie
  // 50 refreshes apart.
  refresh(50);
  std::printf("REFRESHES %ld %ld\n", after10, StatusBytes("VmRSS"));
  std::fflush(stdout);
  std::_Exit(0);
}

// Figures in MB; -1 means the child gave no usable report.
struct Side {
  double rss = -1, hwm = -1, added = -1;
};

// Starts this same executable again with --side= and the file names, then reads the figures from
// its output.
Side Measure(const std::string& side, const std::vector<std::string>& files) {
  std::vector<std::string> args = {"--side=" + side};
  args.insert(args.end(), files.begin(), files.end());
  const TProcessResult r = RunProcess(ModuleFileName(), args);
  Side s;
  long rss, hwm, added;
  const size_t at = r.Output.find("RSS ");  // after whatever Qt had to say
  // The three numbers are used only when all were read. For example, 104857600 bytes become 100.0
  // MB.
  if (at != std::string::npos && std::sscanf(r.Output.c_str() + at, "RSS %ld HWM %ld ADDED %ld", &rss, &hwm, &added) == 3)
    s = {rss / 1048576.0, hwm / 1048576.0, added / 1048576.0};
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // Child mode comes first, so a child measures its side and never starts children itself.
  // "--side=" has 7 characters, so "--side=window" leaves "window".
  if (argc > 1 && std::strncmp(argv[1], "--side=", 7) == 0) {
    const std::string side = argv[1] + 7;
    const std::vector<std::string> files(argv + 2, argv + argc);
    if (side == "refresh") return MeasureRefreshes(argc, argv);
    return side == "window" ? MeasureWindow(argc, argv, files) : MeasureCheck(files);
  }
  QTemporaryDir dir;
  std::vector<std::string> files;
  for (const char* name : {"extpay.101", "extpay2.101"}) {
    files.push_back(dir.filePath(name).toStdString());
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // child opens it.
    std::ofstream(files.back(), std::ios::binary) << bench::MakeExportText(kRecordsPerFile);
  }
  const Side window = Measure("window", files);
  const Side check = Measure("check", files);
  std::printf("%d Aloha records in two files, resident memory in MB (now / peak / added by loading):\n",
              2 * kRecordsPerFile);
  std::printf("  main window, files opened on its file bar  %7.1f / %7.1f / %7.1f\n", window.rss, window.hwm,
              window.added);
  std::printf("  headless check of the same files           %7.1f / %7.1f / %7.1f\n", check.rss, check.hwm,
              check.added);
  if (check.rss > 0 && check.added > 0)
    std::printf("  ratio window / check: %.2f resident, %.2f added by loading\n", window.rss / check.rss,
                window.added / check.added);
  const TProcessResult refreshes = RunProcess(ModuleFileName(), {"--side=refresh"});
  long after10 = -1, after60 = -1;
  const size_t at = refreshes.Output.find("REFRESHES ");
  if (at != std::string::npos) std::sscanf(refreshes.Output.c_str() + at, "REFRESHES %ld %ld", &after10, &after60);
  std::printf("Refresh Tavlora data in the main window (demo payroll server), resident memory in MB:\n");
  // Growth is divided by the 50 refreshes in whole bytes, then by 1024: 5120000 bytes give 102400
  // per refresh, or 100.0 kB.
  std::printf("  after 10 refreshes %7.1f, after 60 %7.1f: %.1f kB per refresh\n", after10 / 1048576.0,
              after60 / 1048576.0, (after60 - after10) / 50 / 1024.0);
  // Succeeds only if all three children delivered their figures.
  return window.rss > 0 && check.rss > 0 && after10 > 0 ? 0 : 1;
}
