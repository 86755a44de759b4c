// Renders the pages of the program's window offscreen into PNG files, for
// the README and for reviewing the window: the window connected to the demo
// payroll server (started here, on loopback), the week's sample file open,
// mappings made on the pages as an operator makes them, a batch chosen and
// the file imported. tools/screenshots.sh runs it.
//
//   tai-screenshots OUTPUT_FOLDER
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <array>
#include <fstream>
#include <iostream>

#include "app/gui/dbdtfrm.h"
#include "app/gui/edcodefrm.h"
#include "app/gui/filesopenfrm.h"
#include "app/gui/importcheckdlg.h"
#include "app/gui/mainfm.h"
#include "common/base/appinfo.h"
#include "common/base/dialogs.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/redirection.h"
#include "common/tavapi/connectionsettings.h"
#include "common/gui/application.h"
#include "common/gui/binderfrm.h"
#include "common/gui/commonloggerviewframe.h"
#include "common/gui/filedialog.h"
#include "common/gui/largewaitindicator.h"
#include "common/gui/loggerrichviewframe.h"
#include "common/gui/redbgrid.h"
#include "common/gui/tavloradsfrm.h"
#include "common/gui/tavloraprprbatchfrm.h"
#include "xmlrpc/rpccaller.h"
#include "xmlrpc/rpcfunction.h"
#include "xmlrpc/rpcrequest.h"

namespace {

using namespace tai;

const std::string kSourceDir = TAI_SOURCE_DIR;

// The demo payroll server on a free loopback port, until this object goes.
struct DemoServer {
  QProcess process;
  int port = 0;
  std::string caFile;

  bool Start() {
    process.start("python3", {QString::fromStdString(kSourceDir + "/tools/demo_payroll_server.py"), "--port", "0",
                              "--lifetime", "300"});
    if (!process.waitForStarted(10000)) return false;
    while (process.waitForReadyRead(20000)) {
      while (process.canReadLine()) {
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        if (line.startsWith("PORT ")) port = line.mid(5).toInt();
        if (line.startsWith("CA ")) caFile = line.mid(3).toStdString();
        if (line == "READY") return port != 0 && !caFile.empty();
      }
    }
    return false;
  }
  // From now on the server answers the method only after that many seconds.
  void Delay(const std::string& method, double seconds) const {
    TRpcCaller caller;
    caller.HostName = "127.0.0.1";
    caller.Port = port;
    caller.SSLEnable = true;
    caller.SSLCaFile = caFile;
    TRpcFunction call;
    call.SetMethodName("tav.demo.delay");
    call.AddString(method);
    call.AddDouble(seconds);
    TTransferControl control;
    caller.Perform(RpcRequestText(call), control);
  }
  ~DemoServer() {
    process.kill();
    process.waitForFinished(5000);
  }
};

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The row whose first column shows the text.
QModelIndex RowWithText(TReDBGrid* grid, const QString& text, int column = 0) {
  for (int row = 0; row < grid->model()->rowCount(); ++row) {
    const QModelIndex index = grid->model()->index(row, column);
    if (index.data().toString() == text) return index;
  }
  return {};
}

// Matches the left row showing `left` with the right row showing `right`
// (or the right row at that position), as the operator's Add does.
void AddMatch(TCustomBinderBaseFrm* page, const QString& left, const QString& right, int rightRow = -1) {
  TBinderFrm* view = page->BinderFrm1();
  Settle();
  const QModelIndex leftIndex = RowWithText(view->LeftGrid(), left);
  const QModelIndex rightIndex =
      rightRow >= 0 ? view->RightGrid()->model()->index(rightRow, 0) : RowWithText(view->RightGrid(), right);
  if (!leftIndex.isValid() || !rightIndex.isValid()) return;
  view->LeftGrid()->setCurrentIndex(leftIndex);
  view->RightGrid()->setCurrentIndex(rightIndex);
  view->AddMatches();
  Settle();
}

void ShowPage(TMainFm& window, QWidget* frame) {
  window.PageControl()->setCurrentWidget(frame->parentWidget());
  Settle();
}

bool Save(const QPixmap& picture, const QString& file) {
  const bool saved = picture.save(file);
  std::cout << (saved ? "wrote " : "could not write ") << file.toStdString() << "\n";
  return saved;
}

bool Save(QWidget* widget, const QString& file) {
  Settle();
  return Save(widget->grab(), file);
}

// The main window with the wait window over it, where the operator sees it.
QPixmap WithWaitWindow(TMainFm& window) {
  QPixmap picture = window.grab();
  if (TWaitIndicatorForm* wait = window.LargeWaitIndicator().Form()) {
    QPainter painter(&picture);
    painter.drawPixmap(wait->geometry().topLeft() - window.geometry().topLeft(), wait->grab());
  }
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  // The pictures' settings are the tool's own, and so is their password:
  // no session bus, so that the user's secret store is never touched.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tai-screenshots-have-no-session-bus");
  if (argc != 2) {
    std::cerr << "usage: tai-screenshots OUTPUT_FOLDER\n";
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);

  DemoServer server;
  if (!server.Start()) {
    std::cerr << "the demo payroll server did not start\n";
    return 1;
  }
  QTemporaryDir work;
  SetUserSettingsDirectory(work.filePath("config").toStdString());
  // The import journal too: each run imports into a fresh demo server.
  qputenv("XDG_DATA_HOME", work.filePath("data").toLocal8Bit());
  const std::string red = work.filePath("screens.red").toStdString();
  std::ofstream(red) << "[Directories]\nLogArchives=%ThisDir%/archives\nQueries=" << kSourceDir << "/queries\n"
                     << "[Filenames]\nLog=%ThisDir%/user.log\nSevenZipDll=/usr/bin/7zz\nCertificate=\n"
                     << "TrustedRoots=" << server.caFile << "\n";
  SetApplicationFileVersion("1.4");
  TTavAPIConnectionParam params;
  params.APIServerAddress = "127.0.0.1";
  params.APIServerPort = server.port;
  params.Username = "demo";
  params.Password = "demo";
  params.SavePassword = true;
  // No secret store for the tool (see main): the obfuscated form keeps the
  // password between its windows.
  IkwSettingsPtr settings = NewApplicationSettings();
  settings->SetAsString("TavloraConnection\\AllowObfuscatedPassword", "1");
  TMemorySecretStore noStore(false);
  SaveConnectionSettings(params, *settings, noStore);
  auto dialogs = std::make_shared<TScriptedDialogs>();
  dialogs->answers = {true, true};
  SetDialogs(dialogs);
  auto files = std::make_shared<TScriptedFileOpenDialog>();
  files->next.push_back({kSourceDir + "/samples/extpay.101"});
  SetFileOpenDialog(files);

  bool ok = true;
  {
    TMainFm window([red] { return std::shared_ptr<IRedirection>(KwCreate<TRedirectionFile>(red)); });
    window.resize(1040, 720);
    window.show();

    window.PageControl()->setCurrentWidget(window.ConnectionPage());
    ok &= Save(&window, out + "/connection-settings.png");

    window.ConnectToTav()->trigger();

    // A refresh the server is slow to answer: the window waits with Cancel,
    // and the operator cancels.
    server.Delay("tav.runQBQuery", 5);
    QTimer::singleShot(1500, [&] {
      ok &= Save(WithWaitWindow(window), out + "/waiting-for-server.png");
      if (TWaitIndicatorForm* wait = window.LargeWaitIndicator().Form()) wait->CancelButton()->click();
    });
    window.ConnectToTav()->trigger();
    server.Delay("tav.runQBQuery", 0);

    window.FilesOpenFrame()->FileOpen1()->trigger();
    Settle();

    // The E/D codes mapped in one step by Auto-map.
    ShowPage(window, window.EDCodeFrame());
    window.EDCodeFrame()->BinderFrm1()->AutoMapAction()->trigger();
    window.EDCodeFrame()->BinderFrm1()->MatchGrid()->setCurrentIndex({});
    ok &= Save(&window, out + "/mapping-ed-codes.png");

    // Each job to its team (the deepest level, chosen at first).
    ShowPage(window, window.JobToDBDTFrame());
    const std::pair<const char*, std::array<const char*, 4>> teams[] = {
        {"10", {"1", "10", "100", "B"}}, {"20", {"1", "11", "110", "A"}}, {"40", {"1", "10", "101", "A"}},
        {"30", {"2", "20", "200", "A"}}, {"50", {"2", "21", "210", "A"}}};
    for (const auto& [job, team] : teams) {
      TReDBGrid* right = window.JobToDBDTFrame()->BinderFrm1()->RightGrid();
      for (int row = 0; row < right->model()->rowCount(); ++row) {
        bool same = true;
        for (int level = 0; level < 4; ++level)
          same = same && right->model()->index(row, 2 * level).data().toString() == team[level];
        if (same) AddMatch(window.JobToDBDTFrame(), job, "", row);
      }
      if (std::string(job) != "40") continue;
      ok &= Save(&window, out + "/mapping-dbdt.png");
      // Half done: what "Check mappings" finds.
      window.CheckAction()->trigger();
      Settle();
      if (TImportCheckDlg* check = window.CheckDialog()) {
        ok &= Save(check, out + "/check-problems.png");
        check->close();
      }
    }

    // The first payroll's batch with checks, then the import.
    window.PageControl()->setCurrentWidget(window.WorkPage());
    Settle();
    TReDBGrid* payrolls = window.PayrollBatchFrame()->PayrollFrame()->Grid();
    payrolls->setCurrentIndex(RowWithText(payrolls, "1", 4));
    Settle();
    TReDBGrid* batches = window.PayrollBatchFrame()->BatchFrame()->Grid();
    batches->setCurrentIndex(RowWithText(batches, "2", 2));
    window.UpdateActions();
    ok &= Save(&window, out + "/import-page.png");

    // Everything mapped: the lines the import will send, and their totals.
    window.CheckAction()->trigger();
    Settle();
    if (TImportCheckDlg* check = window.CheckDialog()) {
      ok &= Save(check, out + "/check-lines.png");
      check->Tabs()->setCurrentIndex(2);
      ok &= Save(check, out + "/check-totals.png");
      check->close();
    }

    // The progress an import of two files shows while it converts them.
    window.ProgressIndicator().StartProgress("Converting Aloha file %d of %d (%d%%)", 2);
    window.ProgressIndicator().SetProgress(1);
    ok &= Save(&window, out + "/import-progress.png");
    if (TWaitIndicatorForm* wait = window.LargeWaitIndicator().Form()) ok &= Save(wait, out + "/wait-window.png");
    window.ProgressIndicator().EndProgress();

    window.RunAction()->trigger();
    window.PageControl()->setCurrentWidget(window.LogPage());
    QTreeView* list = window.LogView()->LoggerRichView()->Messages();
    Settle();
    const int rows = list->model()->rowCount();
    list->setCurrentIndex(list->model()->index(rows > 0 ? rows - 1 : 0, 0));
    ok &= Save(&window, out + "/log.png");
    for (const auto& shown : dialogs->shown) std::cout << "the window said: " << shown.text << "\n";
  }
  SetFileOpenDialog(nullptr);
  SetDialogs(nullptr);
  return ok ? 0 : 1;
}
