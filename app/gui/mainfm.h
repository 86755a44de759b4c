// The Aloha import window, on the generic frame: the company bar (get the
// server's data, choose client and company), the file bar (open the Aloha
// files, choose where D/B/D/T comes from), the four mapping pages, the
// "Import" page (payroll and batch, options, "Import timeclock data") and the
// log. It owns the company data cache and the loaded files, and keeps each
// company's options and mappings where they are kept (this user's settings,
// or the team database once the computer joined a team): it loads them when
// the company becomes current and saves them when it stops being current,
// on a reconnect, on an import and when the window closes.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "app/aloha/alohaimportoptions.h"
#include "app/aloha/alohaparser.h"
#include "app/companysettings.h"
#include "app/importcheck.h"
#include "common/gui/tavapiclientmainfm.h"
#include "common/tavapi/tavdata.h"

#include <QPointer>

class QAction;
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
  TTeamDatabaseFrm* teamFrame_ = nullptr;
};

}  // namespace tai
