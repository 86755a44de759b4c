// The Aloha import window, on the generic frame: the company bar (get the
// server's data, choose client and company), the file bar (open the Aloha
// files, choose where D/B/D/T comes from), the four mapping pages, the
// "Import" page (payroll and batch, options, "Import timeclock data") and the
// log. It owns the company data cache and the loaded files, and keeps each
// company's options and mappings where they are kept (this user's settings,
// or the team database once the computer joined a team): it loads them when
// the company becomes current and saves them when it stops being current,
// on a reconnect, on an import and when the window closes. Once the computer
// has joined a team, another clerk's change of those mappings shows without
// a refresh, and while the team database cannot be reached the mapping
// pages say so and take no changes until the window reaches it again.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/aloha/alohaimportoptions.h"
#include "app/aloha/alohaparser.h"
#include "app/companysettings.h"
#include "app/importcheck.h"
#include "common/gui/tavapiclientmainfm.h"
#include "common/tavapi/tavdata.h"

#include <QElapsedTimer>
#include <QPointer>

class QAction;
class QLabel;
class QTimer;

namespace Ui {
class TMainFmParts;
}

namespace tai {

class TAlohaDBDTSourceFrm;
class TCustomBinderBaseFrm;
class TAlohaOptionsFrm;
class TDBDTFrm;
class TEDCodeFrm;
class TFilesOpenFrm;
class TImportCheckDlg;
class TJobToDBDTFrm;
class TJobsFrm;
class TTeamDatabaseFrm;
class TTavloraCompanySelectorFrm;
class TTavloraPrPrBatchFrm;
class TTeamMappingsListener;
class TWaitLock;

class TMainFm : public TTavAPIClientMainFm {
  Q_OBJECT

 public:
  explicit TMainFm(TRedirectionProvider redirection = OpenRedirection, QWidget* parent = nullptr);
  ~TMainFm() override;

  TTavData& Cache() const { return *cache_; }
  const std::vector<TAlohaBatch>& LoadedFiles() const { return batches_; }
  TMappingPages Pages() const;
  TAlohaImportOptions ReadAlohaOptions() const;

  QAction* ConnectToTav() const;
  QAction* RunAction() const;
  QAction* CheckAction() const;
  // The dialog of the last "Check mappings" while it is open.
  TImportCheckDlg* CheckDialog() const;
  TTavloraCompanySelectorFrm* CompanyFrame() const;
  TFilesOpenFrm* FilesOpenFrame() const;
  TAlohaDBDTSourceFrm* AlohaDBDTSourceFrame() const;
  TEDCodeFrm* EDCodeFrame() const;
  TJobToDBDTFrm* JobToDBDTFrame() const;
  TJobsFrm* JobsFrame() const;
  TDBDTFrm* DBDTFrame() const;
  TTavloraPrPrBatchFrm* PayrollBatchFrame() const;
  TAlohaOptionsFrm* AlohaOptionsFrame() const;
  // The "Team database" group of the connection settings.
  TTeamDatabaseFrm* TeamDatabaseFrame() const { return teamFrame_; }

  // The options, the E/D mapping and the other mapping texts of the company,
  // as the pages show them now.
  void SaveCompanySettings(const TTavCompanyDef& company);

  // Opens the mapping page where the problem's code is mapped, with its
  // row chosen on the left.
  void ShowMappingProblem(const TImportProblem& problem);

  // The enable rules of the actions, applied now (they are also applied
  // whenever the window is idle).
  void UpdateActions();

  // The operator changed an option or a mapping: the current company's
  // settings are saved within kAutosaveMs, one save for the changes made
  // meanwhile, so that a crash loses at most that.
  void ScheduleSave();
  static constexpr int kAutosaveMs = 2000;
  // A save is scheduled and not yet made.
  bool SavePending() const;

  // Once the computer has joined a team, the window listens for the team's
  // changes of the mappings: one that concerns the current company (or its
  // client's E/D page), made by another program, is shown within
  // kTeamPollMs of its arrival, after this window's own changes are saved.
  static constexpr int kTeamPollMs = 1000;
  // While the team database cannot be used, the mapping pages say so (each
  // page's line) and take no changes; what they hold is kept, and every
  // kTeamRetryMs the window tries again: once it works, it saves what the
  // pages hold, loads them anew and the line goes.
  static constexpr int kTeamRetryMs = 5000;
  bool TeamDatabaseAway() const { return teamAway_; }
  // The line of each mapping page (E/D, job to D/B/D/T, job, batch ID).
  const std::array<QLabel*, 4>& TeamAwayLines() const { return awayLines_; }

 protected:
  // Opens the connection page when the password the store was asked for is
  // not there after all.
  void SavedPasswordRead() override;
  // Aloha files dropped on the window are taken as if chosen in the dialog.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void PlaceParts();
  void LockDuringWaits();
  // The four mapping pages' frames.
  std::array<TCustomBinderBaseFrm*, 4> MappingFrames() const;
  void ConnectToTavExecute();
  void RunActionExecute();
  bool RunActionEnabled() const;
  void CheckActionExecute();
  bool CheckActionEnabled() const;
  void CompanyChanged(const TNullableTavCompanyDef& before, const TNullableTavCompanyDef& now);
  void LoadCompanySettings(const TTavCompanyDef& company);
  void FilesChosen(const std::vector<std::string>& fileNames);
  void ApplyDBDTSource();
  void AutosaveNow();
  // The team's part of the idle work (kTeamPollMs): the notices taken, the
  // pages loaded anew where another program changed them, the database
  // tried again while it is away.
  void TeamTick();
  void ConnectTeam(const std::string& team);
  // This window's changes saved, then the company's pages loaded anew, the
  // page shown and the rows chosen kept where they still are.
  void SaveAndReloadPages();
  void TeamAway(const std::string& reason);
  void TeamBack();
  // Where the mappings are kept (this user's settings, or the team
  // database), opened at the first use.
  IMappingStore& Mappings();
  // The company of the pages: with the server they were loaded from.
  TMappedCompany PagesCompany(const TTavCompanyDef& company) const { return {pagesServer_, company}; }

  std::unique_ptr<Ui::TMainFmParts> ui_;
  std::unique_ptr<TTavData> cache_;
  std::vector<TAlohaBatch> batches_;
  QTimer* idle_ = nullptr;
  QTimer* autosave_ = nullptr;
  QPointer<TImportCheckDlg> checkDlg_;
  IMappingStorePtr mappings_;
  std::string mappingsTeam_;  // the team database's address mappings_ was opened for
  std::string pagesServer_;  // the server the pages were loaded for
  // The company whose options and pages the window shows, once loaded
  // whole; only these are saved.
  std::optional<TTavCompanyDef> pagesCompany_;
  std::unique_ptr<TTeamMappingsListener> listener_;
  std::unique_ptr<TWaitLock> awayLock_;  // the mapping pages while the team database is away
  std::array<QLabel*, 4> awayLines_{};
  QTimer* teamTimer_ = nullptr;
  QElapsedTimer lastTeamTry_;
  bool teamAway_ = false;
  bool teamBusy_ = false;
  bool reloadWanted_ = false;
  TTeamDatabaseFrm* teamFrame_ = nullptr;
};

}  // namespace tai
