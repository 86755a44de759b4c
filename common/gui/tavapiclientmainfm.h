// The generic main window of a client of the payroll server's API: pages
// for the connection settings, the program's own work and the log, and a
// status bar. It owns the application logger (through its log view), the
// settings store, the wait indicators and the progress indicator; a
// program's main window derives from it and adds its pages and logic.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>

#include "common/base/kwsettings.h"
#include "common/base/waitindicator.h"
#include "common/logging/logger.h"
#include "common/tavapi/secretstore.h"
#include "common/tavapi/tavapiconnection.h"

class QCloseEvent;
class QShowEvent;
class QTabWidget;
class QTimer;
class QStatusBar;

namespace Ui {
class TTavAPIClientMainFm;
}

namespace tai {

class TCommonLoggerViewFrame;
class TLargeWaitIndicator;
class TStatusPanel;
class TTavAPIConnectionParamFrm;
class TWaitLock;
class TWindowTransferRunner;

class TTavAPIClientMainFm : public QMainWindow {
  Q_OBJECT

 public:
  // Makes the log view of the "Log" page; without one the frame uses the
  // view with the logs for support (TSendMailLoggerViewFrame).
  using TLogViewClass = std::function<TCommonLoggerViewFrame*(QWidget* parent)>;

  // The redirection names the user log file, the log archives folder and
  // the 7-Zip program (and, for a derived window, the queries).
  explicit TTavAPIClientMainFm(TLogViewClass logViewClass = {}, TRedirectionProvider redirection = OpenRedirection,
                               QWidget* parent = nullptr);
  ~TTavAPIClientMainFm() override;

  // The application logger; ask for it at the moment of use.
  ICommonLogger& Logger() const;
  ICommonLoggerPtr LoggerPtr() const;
  IkwSettings& Settings() const { return *settings_; }
  const IkwSettingsPtr& SettingsPtr() const { return settings_; }
  // The desktop's secret store the window keeps passwords in.
  const ISecretStorePtr& SecretStore() const { return secretStore_; }
  // The status-bar progress, with a wait for as long as it runs.
  IProgressIndicator& ProgressIndicator() const { return *progress_; }
  const TRedirectionProvider& Redirection() const { return redirection_; }

  QTabWidget* PageControl() const;
  QWidget* ConnectionPage() const;
  QWidget* WorkPage() const;
  QWidget* LogPage() const;
  QStatusBar* StatusBar() const;
  TStatusPanel* StatusPanel() const { return statusPanel_; }
  TTavAPIConnectionParamFrm* TavFrame() const;
  TCommonLoggerViewFrame* LogView() const { return logView_; }
  TLargeWaitIndicator& LargeWaitIndicator() const { return *largeWait_; }
  // The actions and controls a wait disables; a derived window names its
  // own work there.
  TWaitLock& WaitLock() const { return *waitLock_; }
  // Whether the window's thread is waiting for the payroll server now
  // (timers still fire then; what they do must wait too).
  bool WaitingForServer() const;

  // Keeps the connection page's password as "Save password" says (in the
  // desktop's secret store), when it is not kept so already: called when the
  // operator is done with the field, when a connection with it succeeded and
  // when the window closes; never for each letter typed. Waits for the end
  // of a wait for the payroll server.
  void KeepPassword();
  // "Save password" is set for a server and user and the password is not
  // read yet: the desktop's store may hold it.
  bool PasswordMayBeStored() const;

 protected:
  // Closing keeps the window's size, place and maximized state for the next
  // start. While the window waits for the payroll server it does not close.
  void closeEvent(QCloseEvent* event) override;
  // The first time the window is on screen, the saved password is read from
  // the desktop's secret store, under the wait window.
  void showEvent(QShowEvent* event) override;
  // The saved password has been read (or there was none to read).
  virtual void SavedPasswordRead() {}

 private:
  void StartUserLogFile();
  void LoadConnectionSettings();
  void ReadSavedPassword();
  void SaveConnectionSettings();
  void RestorePlacement();
  void SavePlacement();

  std::unique_ptr<Ui::TTavAPIClientMainFm> ui_;
  TRedirectionProvider redirection_;
  TCommonLoggerViewFrame* logView_ = nullptr;
  std::shared_ptr<TLargeWaitIndicator> largeWait_;
  std::unique_ptr<TWaitLock> waitLock_;
  std::shared_ptr<TWindowTransferRunner> transferRunner_;
  IkwSettingsPtr settings_;
  ISecretStorePtr secretStore_;  // where a saved password is kept
  bool passwordRead_ = false;    // the store was asked for it once the window showed
  // The password as last kept (or read): its entry, text and "Save password".
  struct TKeptPassword {
    std::string Entry, Password;
    bool Saved = false;
    bool operator==(const TKeptPassword&) const = default;
  };
  TKeptPassword keptPassword_;
  QTimer* keepRetry_ = nullptr;  // KeepPassword again after a wait for the server
  TStatusPanel* statusPanel_ = nullptr;
  std::shared_ptr<IProgressIndicator> progress_;
};

}  // namespace tai
