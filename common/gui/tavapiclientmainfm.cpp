#include "common/gui/tavapiclientmainfm.h"

#include <QByteArray>
#include <QCloseEvent>
#include <QTimer>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/base/appinfo.h"
#include "common/base/datetime.h"
#include "common/base/kwsettingsqt.h"
#include "common/tavapi/connectionsettings.h"
#include "common/tavapi/keychainsecretstore.h"
#include "common/gui/largewaitindicator.h"
#include "common/gui/sendmailloggerviewframe.h"
#include "common/gui/statusbarprogress.h"
#include "common/gui/tavapiconnectionparamfrm.h"
#include "common/gui/waitlock.h"
#include "common/gui/windowtransferrunner.h"
#include "common/logging/logsupportsettings.h"
#include "ui_tavapiclientmainfm.h"

namespace tai {

namespace {
// The window's size, place and state as Qt saves them, in base64.
constexpr const char* kPlacementPath = "Window\\Placement";
}  // namespace

TTavAPIClientMainFm::TTavAPIClientMainFm(TLogViewClass logViewClass, TRedirectionProvider redirection, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TTavAPIClientMainFm>()), redirection_(std::move(redirection)) {
  ui_->setupUi(this);

  // The log view first: from now on the application logger exists.
  logView_ = logViewClass ? logViewClass(ui_->tbshLog) : new TSendMailLoggerViewFrame(ui_->tbshLog);
  logView_->setObjectName(QStringLiteral("LogView"));
  ui_->logPageLayout->addWidget(logView_);

  // The wait window with the hourglass, for every wait of the program.
  largeWait_ = std::make_shared<TLargeWaitIndicator>(this);
  SetWaitIndicator(std::make_shared<TCombinedWaitIndicator>(largeWait_, std::make_shared<THourglassWaitIndicator>()));
  // Every exchange with the payroll server from this thread runs on a
  // worker while the window waits for it, with the work the window names
  // in its wait lock disabled.
  waitLock_ = std::make_unique<TWaitLock>(this);
  transferRunner_ = std::make_shared<TWindowTransferRunner>(*largeWait_, waitLock_.get());
  SetTransferRunner(transferRunner_);
  // The desktop's secret store is waited for in the same way, with Cancel
  // (it may ask the user to unlock it).
  SetSecretStoreWaiter([runner = std::weak_ptr<TWindowTransferRunner>(transferRunner_)](
                           QEventLoop& loop, const std::function<bool()>& done, const std::function<void()>& cancel) {
    const auto waiting = runner.lock();
    if (waiting && !waiting->Running()) {
      waiting->WaitInLoop(loop, done, "Waiting for the desktop's secret store", cancel);
      return;
    }
    // Asked while the window waits for the payroll server: no input, and no
    // second wait window.
    while (!done())
      if (loop.exec(QEventLoop::ExcludeUserInputEvents) < 0) {
        cancel();  // the application is quitting
        return;
      }
  });

  settings_ = NewApplicationSettings();
  const std::string caption = MainWindowCaption(kApplicationTitle, ApplicationFileVersion(), kBuildNumber, "");
  setWindowTitle(QString::fromStdString(caption));

  statusPanel_ = new TStatusPanel(ui_->StatusBar1);
  statusPanel_->setObjectName(QStringLiteral("StatusPanel"));
  ui_->StatusBar1->addWidget(statusPanel_, 1);
  progress_ = std::make_shared<TWaitProgressIndicator>(
      std::make_shared<TStatusBarProgressIndicator>(ui_->StatusBar1, statusPanel_),
      std::make_shared<TGlobalWaitIndicator>());

  ui_->PageControl1->setCurrentIndex(1);
  StartUserLogFile();

  if (auto supportView = dynamic_cast<TSendMailLoggerViewFrame*>(logView_)) {
    const TLogSupportSettings support = LoadLogSupportSettings(*settings_);
    supportView->ArchivePassword = support.ArchivePassword;
    supportView->SupportAddress = support.SupportAddress;
    supportView->Redirection = redirection_;
  }

  Logger().LogDebug("Caption: " + caption);
  Logger().LogDebug("Timestamp: " + DateTimeToStr(Now()));
  LoadConnectionSettings();
  RestorePlacement();
}

TTavAPIClientMainFm::~TTavAPIClientMainFm() {
  SetSecretStoreWaiter(nullptr);
  logView_->Keeper().StopUserLogFile();
  SetTransferRunner(nullptr);
  SetWaitIndicator(nullptr);
  progress_.reset();
}

ICommonLogger& TTavAPIClientMainFm::Logger() const { return logView_->Keeper().Logger(); }
ICommonLoggerPtr TTavAPIClientMainFm::LoggerPtr() const { return logView_->Keeper().LoggerPtr(); }

QTabWidget* TTavAPIClientMainFm::PageControl() const { return ui_->PageControl1; }
QWidget* TTavAPIClientMainFm::ConnectionPage() const { return ui_->TabSheet3; }
QWidget* TTavAPIClientMainFm::WorkPage() const { return ui_->TabSheet2; }
QWidget* TTavAPIClientMainFm::LogPage() const { return ui_->tbshLog; }
QStatusBar* TTavAPIClientMainFm::StatusBar() const { return ui_->StatusBar1; }
TTavAPIConnectionParamFrm* TTavAPIClientMainFm::TavFrame() const { return ui_->TavFrame; }

void TTavAPIClientMainFm::StartUserLogFile() {
  try {
    logView_->Keeper().StartUserLogFile(redirection_()->GetFileName("Log"));
  } catch (...) {
    Logger().StopException();
  }
}

// The values now; the password from the settings' old forms only: the
// desktop's store is asked once the window is on screen.
void TTavAPIClientMainFm::LoadConnectionSettings() {
  secretStore_ = NewDesktopSecretStore(LoggerPtr());
  TMemorySecretStore notYet(false);
  const TTavAPIConnectionParam params = tai::LoadConnectionSettings(Logger(), *settings_, notYet);
  ui_->TavFrame->SetParams(params);
  keptPassword_ = {StoredSecretKey(*settings_), params.Password, params.SavePassword};
  // Connected after loading, so that loading does not save.
  ui_->TavFrame->OnChanged = [this](TOptionsBaseFrm*) { SaveConnectionSettings(); };
  ui_->TavFrame->OnPasswordDone = [this] { KeepPassword(); };
}

void TTavAPIClientMainFm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (passwordRead_) return;
  passwordRead_ = true;
  QTimer::singleShot(0, this, [this] { ReadSavedPassword(); });
}

void TTavAPIClientMainFm::ReadSavedPassword() {
  LogBlock block(Logger(), "Reading the saved password");
  try {
    // The store is asked only where it may hold the password.
    const TTavAPIConnectionParam stored = tai::LoadConnectionSettings(Logger(), *settings_, *secretStore_);
    if (!stored.Password.empty() && ui_->TavFrame->PasswordEmpty() && stored.Password != keptPassword_.Password) {
      ui_->TavFrame->ShowStoredPassword(stored.Password);
      keptPassword_.Password = stored.Password;
    }
    ui_->TavFrame->SetSecretStore(secretStore_, ObfuscatedPasswordAllowed(*settings_));
  } catch (...) {
    Logger().StopException();
  }
  SavedPasswordRead();
}

bool TTavAPIClientMainFm::PasswordMayBeStored() const {
  return !passwordRead_ && keptPassword_.Saved && !keptPassword_.Entry.empty() && keptPassword_.Password.empty();
}

void TTavAPIClientMainFm::KeepPassword() {
  if (WaitingForServer()) {
    // Not while the window waits for the server: once it is done (tried
    // again until then, never once the window has closed).
    if (!keepRetry_) {
      keepRetry_ = new QTimer(this);
      keepRetry_->setSingleShot(true);
      connect(keepRetry_, &QTimer::timeout, this, [this] { KeepPassword(); });
    }
    keepRetry_->start(200);
    return;
  }
  LogBlock block(Logger(), "Keeping the saved password");
  try {
    const TTavAPIConnectionParam params = ui_->TavFrame->GetParams();
    const TKeptPassword now{ConnectionSecretKey(params.APIServerAddress, params.APIServerPort, params.Username),
                            params.Password, params.SavePassword};
    if (now == keptPassword_) return;
    SaveConnectionPassword(params, *settings_, *secretStore_, keptPassword_.Entry);
    keptPassword_ = now;
    ui_->TavFrame->SetSecretStore(secretStore_, ObfuscatedPasswordAllowed(*settings_));
  } catch (...) {
    Logger().StopException();
  }
}

bool TTavAPIClientMainFm::WaitingForServer() const { return transferRunner_ && transferRunner_->Running(); }

void TTavAPIClientMainFm::closeEvent(QCloseEvent* event) {
  if (WaitingForServer()) {
    event->ignore();
    return;
  }
  KeepPassword();
  if (keepRetry_) keepRetry_->stop();
  SavePlacement();
  QMainWindow::closeEvent(event);
}

// The size and place are a convenience: a value that cannot be read or kept
// is logged, and the window opens at its usual size.
void TTavAPIClientMainFm::RestorePlacement() {
  LogBlock block(Logger(), "Restoring the window's size and place");
  try {
    const std::string stored = settings_->GetAsString(kPlacementPath);
    if (stored.empty()) return;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(stored),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !restoreGeometry(*decoded))
      Logger().LogWarning("The window's stored size and place are not valid; the window opens at its usual size.");
  } catch (...) {
    Logger().StopException();
  }
}

void TTavAPIClientMainFm::SavePlacement() {
  LogBlock block(Logger(), "Saving the window's size and place");
  try {
    settings_->SetAsString(kPlacementPath, saveGeometry().toBase64().toStdString());
  } catch (...) {
    Logger().StopException();
  }
}

void TTavAPIClientMainFm::SaveConnectionSettings() {
  LogBlock block(Logger(), "Saving connection settings");
  try {
    tai::SaveConnectionValues(ui_->TavFrame->GetParams(), *settings_);
  } catch (...) {
    Logger().StopException();
  }
}

}  // namespace tai
