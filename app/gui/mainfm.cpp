#include "app/gui/mainfm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

#include "app/aloha/alohafiles.h"
#include "app/aloha/alohatavdata.h"
#include "app/gui/alohadbdtsourcefrm.h"
#include "app/gui/alohaoptionsfrm.h"
#include "app/gui/dbdtfrm.h"
#include "app/gui/edcodefrm.h"
#include "app/gui/filesopenfrm.h"
#include "app/gui/importcheckdlg.h"
#include "app/gui/teamdatabasefrm.h"
#include "app/gui/teammappingslistener.h"
#include "app/importaction.h"
#include "app/team/mappinghome.h"
#include "app/team/teammappings.h"
#include "app/team/teamsettings.h"
#include "common/gui/binderfrm.h"
#include "common/gui/controlsenabled.h"
#include "common/gui/custombinderbasefrm.h"
#include "common/gui/eeutilityloggerviewfrm.h"
#include "common/gui/errorboundary.h"
#include "common/gui/lookupcombobox.h"
#include "common/gui/redbgrid.h"
#include "common/gui/tavapiconnectionparamfrm.h"
#include "common/gui/tavloracompanyselectorfrm.h"
#include "common/gui/tavloraprprbatchfrm.h"
#include "common/gui/waitlock.h"
#include "common/gui/windowtransferrunner.h"
#include "ui_mainfm.h"

namespace tai {

namespace {

// How often the actions' enable rules are applied while the window is idle.
constexpr int kIdleUpdateMs = 200;

// Where the folder of the Aloha files chosen last is kept.
constexpr const char* kLastFolderPath = "AlohaFiles\\LastFolder";

// The local files a drag brings, in its order; none when it brings
// anything else.
std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    // One folder or remote link spoils the whole drag: two export files and a folder give no
    // files, not two.
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile()) return {};
    files.push_back(QDir::toNativeSeparators(url.toLocalFile()).toStdString());
  }
  return files;
}

// What the mapping pages say while the team database cannot be used.
constexpr const char* kTeamAwayText =
    "The team database cannot be reached: the mappings cannot be changed now; the program tries again every few "
    "seconds.";

// The page shown and the row chosen on each side of a mapping page, kept
// over a new load of the pages.
struct TChosenRows {
  Variant Left;  // the left row's code
  int Right = 0;
  int Match = 0;
};

int ChosenRecNo(const TReDBGrid* grid) {
  const TDataSet* data = grid->DataSet();
  return data && data->Active() ? data->RecNo() : 0;
}

void ChooseRecNo(TReDBGrid* grid, int recNo) {
  TDataSet* data = grid->DataSet();
  if (recNo > 0 && data && data->Active() && recNo <= data->RecordCount()) data->SetRecNo(recNo);
}

TChosenRows ChosenRows(const TBinderFrm& view) {
  TChosenRows rows;
  const TDataSet* left = view.LeftGrid()->DataSet();
  if (left && left->Active() && !left->IsEmpty())
    if (const TField* code = left->FindField("CODE")) rows.Left = code->Value();
  rows.Right = ChosenRecNo(view.RightGrid());
  rows.Match = ChosenRecNo(view.MatchGrid());
  return rows;
}

void ChooseRows(TBinderFrm& view, const TChosenRows& rows) {
  TDataSet* left = view.LeftGrid()->DataSet();
  if (rows.Left.HasValue() && left && left->Active() && left->FindField("CODE")) left->Locate("CODE", rows.Left);
  ChooseRecNo(view.RightGrid(), rows.Right);
  ChooseRecNo(view.MatchGrid(), rows.Match);
}

// Whether this thread waits for an exchange: of this window, or of another
// one sharing the thread's runner (its wait's event loop runs this
// window's timers too).
bool ThreadWaits() {
  const auto runner = std::dynamic_pointer_cast<TWindowTransferRunner>(GetTransferRunner());
  return runner && runner->Running();
}

bool SameCompany(const TTavCompanyDef& a, const TTavCompanyDef& b) { return a.ClNbr == b.ClNbr && a.CoNbr == b.CoNbr; }

}  // namespace

TMainFm::TMainFm(TRedirectionProvider redirection, QWidget* parent)
    : TTavAPIClientMainFm([](QWidget* owner) { return new TEeUtilityLoggerViewFrm(owner); }, redirection, parent),
      ui_(std::make_unique<Ui::TMainFmParts>()) {
  setObjectName(QStringLiteral("MainFm"));
  PlaceParts();

  cache_ = NewAlohaTavData(LoggerPtr(), std::move(redirection), true);
  ui_->CompanyFrame->Bind(*cache_);
  ui_->PayrollBatchFrame->Bind(*cache_);
  cache_->AddCompanyChangedHandler(this, [this](TTavData&, const TNullableTavCompanyDef& before,
                                                const TNullableTavCompanyDef& now) { CompanyChanged(before, now); });
  for (TCustomBinderBaseFrm* frame : MappingFrames()) frame->BinderFrm1()->SetLogger(LoggerPtr());
  ui_->FilesOpenFrame->OnFilesChosen = [this](const std::vector<std::string>& names) { FilesChosen(names); };
  ui_->AlohaDBDTSourceFrame->OnChanged = [this](TOptionsBaseFrm*) {
    RunGuarded([this] { ApplyDBDTSource(); });
    ScheduleSave();
  };

  ui_->FilesOpenFrame->SetFilter("Aloha export files (extpay*.*)");
  ui_->FilesOpenFrame->SetHint("Open|Opens an Aloha export file");
  // The folder of the files chosen last: a convenience, so a failure to
  // read or keep it is logged and nothing more.
  {
    LogBlock block(Logger(), "Reading the folder of the Aloha files");
    try {
      ui_->FilesOpenFrame->SetLastFolder(Settings().GetAsString(kLastFolderPath));
    } catch (...) {
      Logger().StopException();
    }
  }
  ui_->FilesOpenFrame->OnLastFolderChanged = [this](const std::string& folder) {
    LogBlock block(Logger(), "Saving the folder of the Aloha files");
    try {
      Settings().SetAsString(kLastFolderPath, folder);
    } catch (...) {
      Logger().StopException();
    }
  };
  setAcceptDrops(true);
  teamFrame_->Bind(SettingsPtr(), SecretStore(), LoggerPtr());

  PageControl()->setCurrentWidget(TavFrame()->IsComplete() || PasswordMayBeStored() ? WorkPage() : ConnectionPage());
  ApplyDBDTSource();

  LockDuringWaits();

  connect(ui_->ConnectToTav, &QAction::triggered, this, [this] { RunGuarded([this] { ConnectToTavExecute(); }); });
  connect(ui_->RunAction, &QAction::triggered, this, [this] { RunGuarded([this] { RunActionExecute(); }); });
  connect(ui_->CheckAction, &QAction::triggered, this, [this] { RunGuarded([this] { CheckActionExecute(); }); });
  idle_ = new QTimer(this);
  connect(idle_, &QTimer::timeout, this, &TMainFm::UpdateActions);
  idle_->start(kIdleUpdateMs);
  UpdateActions();

  autosave_ = new QTimer(this);
  autosave_->setSingleShot(true);
  autosave_->setInterval(kAutosaveMs);
  connect(autosave_, &QTimer::timeout, this, &TMainFm::AutosaveNow);
  for (TCustomBinderBaseFrm* frame : MappingFrames())
    connect(frame, &TCustomBinderBaseFrm::Changed, this, &TMainFm::ScheduleSave);
  connect(ui_->AlohaOptionsFrame, &TAlohaOptionsFrm::Changed, this, &TMainFm::ScheduleSave);

  listener_ = std::make_unique<TTeamMappingsListener>();
  teamTimer_ = new QTimer(this);
  connect(teamTimer_, &QTimer::timeout, this, &TMainFm::TeamTick);
  teamTimer_->start(kTeamPollMs);
}

TMainFm::~TMainFm() {
  idle_->stop();
  autosave_->stop();  // closing saves anyway
  teamTimer_->stop();
  // The views let go of the cache's datasets first; releasing the cache
  // then reports the change to no company, which saves the current
  // company's settings and unbinds the pages.
  ui_->CompanyFrame->Unbind();
  ui_->PayrollBatchFrame->Unbind();
  cache_.reset();
}

void TMainFm::PlaceParts() {
  auto parts = new QWidget(this);
  ui_->setupUi(parts);
  ui_->ConnectToTav->setParent(this);
  ui_->RunAction->setParent(this);
  ui_->CheckAction->setParent(this);
  // The style's icons are read once for every window.
  static const QIcon connectIcon = style()->standardIcon(QStyle::SP_BrowserReload);
  static const QIcon runIcon = style()->standardIcon(QStyle::SP_DialogApplyButton);
  ui_->ConnectToTav->setIcon(connectIcon);
  ui_->RunAction->setIcon(runIcon);
  ui_->BitBtn4->setDefaultAction(ui_->ConnectToTav);
  ui_->btnRun->setDefaultAction(ui_->RunAction);
  static const QIcon checkIcon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
  ui_->CheckAction->setIcon(checkIcon);
  ui_->btnCheck->setDefaultAction(ui_->CheckAction);

  // The bars above the pages, the source choice under the open button.
  auto central = static_cast<QBoxLayout*>(centralWidget()->layout());
  central->insertWidget(0, ui_->pnlCompany);
  central->insertWidget(1, ui_->pnlTop);
  central->insertWidget(2, ui_->pnlSpacer);
  ui_->FilesOpenFrame->UnderButtonLayout()->addWidget(ui_->AlohaDBDTSourceFrame);

  // The mapping pages between the connection page and "Import".
  for (QWidget* page : {ui_->tbshEdMap, ui_->tbshJobToDBDTMapiing, ui_->tbshJobMapping, ui_->tbshBatchIDtoDBDTMapping})
    PageControl()->insertTab(PageControl()->indexOf(WorkPage()), page, page->windowTitle());
  PageControl()->setTabText(PageControl()->indexOf(WorkPage()), QStringLiteral("Import"));
  WorkPage()->layout()->addWidget(ui_->ImportPanel);
  delete parts;
  // The team database below the payroll server's settings.
  teamFrame_ = new TTeamDatabaseFrm(ConnectionPage());
  teamFrame_->setObjectName(QStringLiteral("TeamDatabaseFrame"));
  auto teamRow = new QHBoxLayout();
  teamRow->addWidget(teamFrame_);
  teamRow->addStretch();
  static_cast<QBoxLayout*>(ConnectionPage()->layout())->insertLayout(1, teamRow);

  // Each mapping page's line while the team database is away, above the
  // page's frame; the page is disabled meanwhile, the line keeping its
  // colours, and so are the company choice and the files (other ones need
  // mappings loaded, which cannot be then).
  awayLock_ = std::make_unique<TWaitLock>(this);
  const std::array<QString, 4> pageNames = {"ED", "JobToDBDT", "Job", "BatchIDToDBDT"};
  for (size_t i = 0; i < MappingFrames().size(); ++i) {
    QWidget* page = MappingFrames()[i]->parentWidget();
    auto line = new QLabel(QString::fromUtf8(kTeamAwayText), page);
    line->setObjectName(QStringLiteral("TeamAwayLine") + pageNames[i]);
    line->setAccessibleName(QStringLiteral("Team database"));
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Disabled, QPalette::WindowText, palette.color(QPalette::Active, QPalette::WindowText));
    line->setPalette(palette);
    line->hide();
    static_cast<QBoxLayout*>(page->layout())->insertWidget(0, line);
    awayLines_[i] = line;
    awayLock_->Add(page);
  }
  awayLock_->Add(ui_->CompanyFrame);
  awayLock_->Add(ui_->FilesOpenFrame);

  // From the keyboard the bars come first, top to bottom, then the pages.
  const QList<QWidget*> chain = {ui_->BitBtn4,
                                 ui_->CompanyFrame->ClientBox(),
                                 ui_->CompanyFrame->CompanyBox(),
                                 ui_->FilesOpenFrame->findChild<QWidget*>(QStringLiteral("btnOpen")),
                                 ui_->FilesOpenFrame->FilesMemo(),
                                 ui_->AlohaDBDTSourceFrame->BatchIDButton(),
                                 ui_->AlohaDBDTSourceFrame->JobCodeButton(),
                                 PageControl()};
  for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

// What a wait disables: everything that starts server work or changes the
// company, the files, the mappings or the import's choices. The connection
// settings and the log stay as they are.
void TMainFm::LockDuringWaits() {
  TWaitLock& lock = WaitLock();
  for (QAction* action : {ui_->ConnectToTav, ui_->RunAction, ui_->CheckAction, ui_->FilesOpenFrame->FileOpen1()})
    lock.Add(action);
  for (TCustomBinderBaseFrm* frame : MappingFrames()) {
    const TBinderFrm* view = frame->BinderFrm1();
    for (QAction* action : {view->AddAction(), view->RemoveAction(), view->RemoveAllAction(), view->AutoMapAction()})
      lock.Add(action);
    lock.Add(frame);
  }
  for (QWidget* bar : std::initializer_list<QWidget*>{ui_->pnlCompany, ui_->pnlTop, ui_->ImportPanel}) lock.Add(bar);
  teamFrame_->LockDuringWaits(lock);
}

TMappingPages TMainFm::Pages() const {
  // Filled by position, so the order must follow the fields of TMappingPages. The last two are
  // both D/B/D/T pages, batch IDs before jobs, and the compiler might not notice a swap.
  return {ui_->EDCodeFrame->Page(), ui_->JobsFrame->Page(), ui_->DBDTFrame->Page(), ui_->JobToDBDTFrame->Page()};
}

TAlohaImportOptions TMainFm::ReadAlohaOptions() const {
  // The tai:: is needed: inside the class the member of the same name hides the free function.
  return tai::ReadAlohaOptions(*ui_->AlohaOptionsFrame, *ui_->AlohaDBDTSourceFrame);
}

QAction* TMainFm::ConnectToTav() const { return ui_->ConnectToTav; }
QAction* TMainFm::RunAction() const { return ui_->RunAction; }
QAction* TMainFm::CheckAction() const { return ui_->CheckAction; }
// Becomes null by itself once the closed dialog is deleted, since checkDlg_ is a QPointer.
TImportCheckDlg* TMainFm::CheckDialog() const { return checkDlg_.data(); }
TTavloraCompanySelectorFrm* TMainFm::CompanyFrame() const { return ui_->CompanyFrame; }
TFilesOpenFrm* TMainFm::FilesOpenFrame() const { return ui_->FilesOpenFrame; }
TAlohaDBDTSourceFrm* TMainFm::AlohaDBDTSourceFrame() const { return ui_->AlohaDBDTSourceFrame; }
TEDCodeFrm* TMainFm::EDCodeFrame() const { return ui_->EDCodeFrame; }
TJobToDBDTFrm* TMainFm::JobToDBDTFrame() const { return ui_->JobToDBDTFrame; }
TJobsFrm* TMainFm::JobsFrame() const { return ui_->JobsFrame; }
TDBDTFrm* TMainFm::DBDTFrame() const { return ui_->DBDTFrame; }
TTavloraPrPrBatchFrm* TMainFm::PayrollBatchFrame() const { return ui_->PayrollBatchFrame; }
TAlohaOptionsFrm* TMainFm::AlohaOptionsFrame() const { return ui_->AlohaOptionsFrame; }

std::array<TCustomBinderBaseFrm*, 4> TMainFm::MappingFrames() const {
  return {ui_->EDCodeFrame, ui_->JobToDBDTFrame, ui_->JobsFrame, ui_->DBDTFrame};
}

void TMainFm::UpdateActions() {
  ui_->ConnectToTav->setEnabled(TavFrame()->IsComplete());
  ui_->RunAction->setEnabled(RunActionEnabled());
  ui_->CheckAction->setEnabled(CheckActionEnabled());
}

// The check needs what the conversion needs, but no batch.
bool TMainFm::CheckActionEnabled() const {
  return cache_ && cache_->HasCompany() && pagesCompany_ && SameCompany(*pagesCompany_, cache_->GetCompany()) &&
         !batches_.empty() && ui_->EDCodeFrame->HasMatchTable() &&
         ui_->JobsFrame->HasMatchTable();
}

void TMainFm::CheckActionExecute() {
  // The buttons may be up to one idle tick behind, so the rules are applied again before acting on
  // them.
  UpdateActions();
  if (!ui_->CheckAction->isEnabled()) return;
  TImportCheck check =
      CheckLoadedFiles(Logger(), *cache_, batches_, ReadAlohaOptions(), Pages(), &ProgressIndicator());
  // An earlier dialog still open is deleted from the event loop; checkDlg_ points to the new one
  // from the next line on.
  if (checkDlg_) checkDlg_->deleteLater();
  checkDlg_ = new TImportCheckDlg(std::move(check), ui_->RunAction->isEnabled(), this);
  checkDlg_->setAttribute(Qt::WA_DeleteOnClose);
  checkDlg_->OnProblemChosen = [this](const TImportProblem& problem) { ShowMappingProblem(problem); };
  // trigger() does nothing on a disabled action and RunActionExecute tests the rules again, so an
  // import that has become impossible since the check does not start.
  checkDlg_->OnImport = [this] { ui_->RunAction->trigger(); };
  // open() returns at once, so the handlers run after this function has ended; that is why they
  // capture the window and no local.
  checkDlg_->open();
}

void TMainFm::ShowMappingProblem(const TImportProblem& problem) {
  TCustomBinderBaseFrm* frame = nullptr;
  switch (problem.Kind) {
    case TImportProblemKind::UnmappedField:
      frame = ui_->EDCodeFrame;
      break;
    case TImportProblemKind::UnmappedJob:
      frame = ui_->JobsFrame;
      break;
    case TImportProblemKind::UnmappedBatchID:
      frame = ui_->DBDTFrame;
      break;
    case TImportProblemKind::UnmappedJobDBDT:
      frame = ui_->JobToDBDTFrame;
      break;
    default:
      return;  // not a mapping: nothing to open
  }
  PageControl()->setCurrentWidget(frame->parentWidget());  // each frame fills its page
  TBinderFrm* view = frame->BinderFrm1();
  TReDBGrid* left = view->LeftGrid();
  // Without a key, or with a grid not bound to data, the page is still opened but no row is
  // chosen.
  if (!problem.LeftKey.HasValue() || !left->DataSet()) return;
  left->DataSet()->Locate("CODE", problem.LeftKey);
  left->setFocus();
}

bool TMainFm::RunActionEnabled() const {
  if (!cache_ || !cache_->HasBatch() || batches_.empty() || !ui_->EDCodeFrame->HasMatchTable()) return false;
  // The pages hold another company's mappings while the team database
  // could not give the current one's.
  if (!pagesCompany_ || !SameCompany(*pagesCompany_, cache_->GetCompany())) return false;
  if (ui_->AlohaDBDTSourceFrame->TakeDBDTFromJobCodes()) return ui_->JobToDBDTFrame->HasDBDTData();
  return ui_->JobsFrame->HasMatchTable() && ui_->DBDTFrame->HasDBDTData();
}

void TMainFm::SavedPasswordRead() {
  // Moves the operator only from the work page, the one the constructor may have chosen too early;
  // another page opened meanwhile stays in front.
  if (!TavFrame()->IsComplete() && PageControl()->currentWidget() == WorkPage())
    PageControl()->setCurrentWidget(ConnectionPage());
  UpdateActions();
}

void TMainFm::ConnectToTavExecute() {
  // Done while the pages still show what the operator entered, before Connect brings new data.
  if (cache_->HasCompany()) SaveCompanySettings(cache_->GetCompany());
  // An exception here skips the rest, so a password that failed is not kept and the button keeps
  // its text.
  cache_->Connect(TavFrame()->GetParams());
  KeepPassword();  // it has just been shown to work
  ui_->ConnectToTav->setText(QStringLiteral("Re&fresh Tavlora data"));
  ui_->ConnectToTav->setIconText(ui_->ConnectToTav->text());
  UpdateActions();
}

void TMainFm::RunActionExecute() {
  UpdateActions();
  if (!ui_->RunAction->isEnabled()) return;
  RunImportAction(Logger(), Settings(), Mappings(), *cache_, batches_, ReadAlohaOptions(), Pages(),
                  &ProgressIndicator(), {nullptr, SecretStore(), {}, TRepeatImport::Ask});
}

void TMainFm::ScheduleSave() {
  // A running timer is not restarted: edits at 0, 500 and 1900 ms give one save at 2000 ms.
  // Restarting would put the save off with each edit, and steady typing could hold it back without
  // limit.
  if (!autosave_->isActive()) autosave_->start();
}

bool TMainFm::SavePending() const { return autosave_->isActive(); }

void TMainFm::AutosaveNow() {
  // The pages and the cache may be between two companies while the window
  // waits for the server: the save waits for the answer.
  if (WaitingForServer() || ThreadWaits()) {
    autosave_->start();
    return;
  }
  // While the team database is away, trying it again saves the pages.
  if (teamAway_ || !pagesCompany_) return;
  // Each step logs its own failure and goes on. Where the mappings cannot
  // be stored (the team database is away) the failure is logged and the
  // pages say so: they keep what they hold, and the next try stores it.
  std::string away;
  {
    LogBlock block(Logger(), "Saving the company's options and mappings");
    try {
      SaveCompanySettings(*pagesCompany_);
    } catch (const EMappingStoreError& e) {
      away = e.Message();
      Logger().StopException();
    } catch (...) {
      Logger().StopException();
    }
  }
  if (!away.empty()) RunGuarded([&] { TeamAway(away); });
}

void TMainFm::TeamTick() {
  // A wait's own event loop runs this timer too, and so does a question's:
  // the team's work waits for the answer (an import asking may be half
  // way through the pages).
  if (teamBusy_ || WaitingForServer() || ThreadWaits() || QApplication::activeModalWidget()) return;
  teamBusy_ = true;
  RunGuarded([this] {
    const std::string team = StoredTeamAddress(Settings());
    if (team.empty()) {  // no team, or it was left
      listener_->Close();
      if (teamAway_) TeamBack();
      return;
    }
    if (teamAway_ || !listener_->ListensTo(team)) {
      if (cache_ && cache_->HasCompany() && (!lastTeamTry_.isValid() || lastTeamTry_.elapsed() >= kTeamRetryMs))
        ConnectTeam(team);
      return;
    }
    try {
      const auto* store = dynamic_cast<const TTeamMappingStore*>(&Mappings());
      const std::string own = store ? store->Session()->Origin() : std::string();
      for (const TMappingsNotice& notice : listener_->Take())
        if (notice.Origin != own && pagesCompany_ && NoticeConcerns(notice, PagesCompany(*pagesCompany_)))
          reloadWanted_ = true;
    } catch (const ETeamDatabaseError&) {
      // The listener's connection was lost, and notices with it: it listens
      // again at the next tick (or the pages say that the database is away)
      // and loads the pages anew.
      Logger().StopException();
      reloadWanted_ = true;
      lastTeamTry_.invalidate();
      return;
    }
    if (!reloadWanted_ || !cache_ || !cache_->HasCompany()) return;
    reloadWanted_ = false;
    try {
      SaveAndReloadPages();
    } catch (const EMappingStoreError& e) {
      TeamAway(e.Message());
    }
  });
  teamBusy_ = false;
}

void TMainFm::ConnectTeam(const std::string& team) {
  lastTeamTry_.start();
  try {
    if (!listener_->ListensTo(team)) {
      const std::optional<TPgAddress> address = TeamDatabaseAddress(Settings(), *SecretStore());
      if (!address) return;
      listener_->Open(*address);
      // What another program stored before the window listened.
      if (!teamAway_ && !reloadWanted_ && pagesCompany_ && Mappings().ChangedElsewhere(PagesCompany(*pagesCompany_)))
        reloadWanted_ = true;
    }
    if (teamAway_) {
      SaveAndReloadPages();
      TeamBack();
    }
  } catch (const ECancelledByOperator&) {
    // Cancelled in the wait window: tried again later.
  } catch (const Exception& e) {
    listener_->Close();
    TeamAway(e.Message());
  }
}

void TMainFm::SaveAndReloadPages() {
  ICommonLogger& logger = Logger();
  LogBlock block(logger, "Loading the company's options and mappings anew");
  try {
    if (pagesCompany_) SaveCompanySettings(*pagesCompany_);
    autosave_->stop();  // saved
    QWidget* shown = PageControl()->currentWidget();
    std::array<TChosenRows, 4> rows;
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = ChosenRows(*MappingFrames()[i]->BinderFrm1());
    LoadCompanySettings(cache_->GetCompany());
    for (size_t i = 0; i < rows.size(); ++i) ChooseRows(*MappingFrames()[i]->BinderFrm1(), rows[i]);
    if (PageControl()->isTabVisible(PageControl()->indexOf(shown))) PageControl()->setCurrentWidget(shown);
  } catch (...) {
    logger.PassthroughException();
  }
  UpdateActions();
}

void TMainFm::TeamAway(const std::string& reason) {
  lastTeamTry_.start();
  listener_->Close();
  for (QLabel* line : awayLines_) {
    line->setToolTip(QString::fromStdString(reason));
    line->show();
  }
  if (teamAway_) return;
  teamAway_ = true;
  Logger().LogEvent("The mapping pages take no changes while the team database cannot be reached: " + reason);
  awayLock_->Lock();
  UpdateActions();
}

void TMainFm::TeamBack() {
  if (!teamAway_) return;
  teamAway_ = false;
  for (QLabel* line : awayLines_) line->hide();
  awayLock_->Unlock();
  Logger().LogEvent("The team database can be reached again: the mapping pages take changes");
  UpdateActions();
}

void TMainFm::SaveCompanySettings(const TTavCompanyDef& company) {
  tai::SaveCompanySettings(Logger(), Mappings(), PagesCompany(company), ReadAlohaOptions(), Pages());
}

IMappingStore& TMainFm::Mappings() {
  // Joining or leaving a team changes where the mappings are kept.
  const std::string team = StoredTeamAddress(Settings());
  if (!mappings_ || team != mappingsTeam_) {
    mappings_ = OpenMappingStore(Settings(), *SecretStore());
    mappingsTeam_ = team;
  }
  return *mappings_;
}

void TMainFm::CompanyChanged(const TNullableTavCompanyDef& before, const TNullableTavCompanyDef& now) {
  // Called from inside the cache: the error box shows here, the cache goes on.
  RunGuarded([&] {
    // Where the team database cannot be used, the pages say so and keep
    // what they hold; trying again saves them and loads the current
    // company's.
    std::string away;
    {
      ICommonLogger& logger = Logger();
      LogBlock block(logger, "Current company changed");
      try {
        LogCompanySelection(logger, now);
        if (!now.HasValue) {
          // The pages let go of the cache's datasets whatever happens, and
          // then hold nothing that could wait for the database.
          const auto unbind = [this] {
            pagesCompany_.reset();
            ui_->EDCodeFrame->Unbind();
            ui_->JobsFrame->Unbind();
            ui_->DBDTFrame->ClearPage();
            ui_->JobToDBDTFrame->ClearPage();
            ApplyDBDTSource();
            TeamBack();
          };
          try {
            if (pagesCompany_) SaveCompanySettings(*pagesCompany_);
          } catch (...) {
            unbind();
            throw;
          }
          unbind();
        } else if (!teamAway_) {
          if (before.HasValue && pagesCompany_) SaveCompanySettings(*pagesCompany_);
          LoadCompanySettings(now.Value);
        }
        // While the database is away nothing can be loaded: the pages keep
        // what they hold, and the next try saves them and loads the
        // current company's.
      } catch (const EMappingStoreError& e) {
        if (now.HasValue) away = e.Message();
        logger.StopException();
      } catch (...) {
        logger.PassthroughException();
      }
    }
    if (!away.empty()) TeamAway(away);
  });
  UpdateActions();
}

void TMainFm::LoadCompanySettings(const TTavCompanyDef& company) {
  pagesCompany_.reset();  // until the pages hold the company's whole
  pagesServer_ = cache_->ServerAddress();
  const TAlohaImportOptions options =
      LoadCompanyOptions(Logger(), Mappings(), PagesCompany(company), ReadAlohaOptions());
  SetDBDTSource(*ui_->AlohaDBDTSourceFrame, options.TakeDBDTFromJobCodes);
  ShowAlohaOptions(*ui_->AlohaOptionsFrame, options);
  BindCompanyPages(Mappings(), PagesCompany(company), *cache_, Pages(), batches_);
  pagesCompany_ = company;
  ApplyDBDTSource();
}

// The file list shows the files of a selection only once they are loaded
// and bound (it is set when this returns); so whatever fails here leaves no
// file loaded, and the pages bound to none, so that list and files agree.
void TMainFm::FilesChosen(const std::vector<std::string>& fileNames) {
  ICommonLogger& logger = Logger();
  batches_.clear();  // a refused selection leaves no file loaded
  try {
    batches_ = LoadAlohaFileSelection(logger, fileNames);
    if (cache_->HasCompany()) {
      LogBlock block(logger, "Rebinding the mapping pages to the loaded files");
      try {
        const TTavCompanyDef company = cache_->GetCompany();
        SaveMappingTexts(logger, Mappings(), PagesCompany(company), Pages());
        BindMappingPages(Mappings(), PagesCompany(company), *cache_, Pages(), batches_);
      } catch (...) {
        logger.PassthroughException();
      }
    }
  } catch (...) {
    const bool hadFiles = !batches_.empty();
    batches_.clear();
    if (hadFiles && cache_->HasCompany()) {
      LogBlock block(logger, "Rebinding the mapping pages without files");
      try {
        BindMappingPages(Mappings(), PagesCompany(cache_->GetCompany()), *cache_, Pages(), batches_);
      } catch (...) {
        logger.StopException();
      }
    }
    UpdateActions();
    throw;
  }
  UpdateActions();
}

void TMainFm::dragEnterEvent(QDragEnterEvent* event) {
  if (!WaitLock().Locked() && !teamAway_ && !DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void TMainFm::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = DroppedFiles(event->mimeData());
  if (files.empty() || WaitLock().Locked() || teamAway_) return;
  event->acceptProposedAction();
  RunGuarded([&] { ui_->FilesOpenFrame->Choose(files); });
}

void TMainFm::ApplyDBDTSource() {
  const bool fromJobCodes = ui_->AlohaDBDTSourceFrame->TakeDBDTFromJobCodes();
  // Tabs are hidden, not removed, so indexOf still finds them when the source changes back. Job
  // codes show one D/B/D/T page; batch IDs show that page and the jobs page instead.
  PageControl()->setTabVisible(PageControl()->indexOf(ui_->tbshBatchIDtoDBDTMapping), !fromJobCodes);
  PageControl()->setTabVisible(PageControl()->indexOf(ui_->tbshJobMapping), !fromJobCodes);
  PageControl()->setTabVisible(PageControl()->indexOf(ui_->tbshJobToDBDTMapiing), fromJobCodes);
  // The options belong to the current company: without one there is
  // nothing to choose them for.
  const bool hasCompany = cache_ && cache_->HasCompany();
  SetControlsEnabled(ui_->AlohaOptionsFrame, hasCompany);
  SetControlsEnabled(ui_->AlohaDBDTSourceFrame, hasCompany);
  // ReadAlohaOptions takes the source from its own frame, so this brings a source just changed
  // into the options frame.
  ShowAlohaOptions(*ui_->AlohaOptionsFrame, ReadAlohaOptions());
  UpdateActions();
}

}  // namespace tai
