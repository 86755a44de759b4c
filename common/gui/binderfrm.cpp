/*
 * Shows one binder as three grids over three data sources and carries out the operator's changes
 * to its matches. A binder given to SetBinder is only stored until the widgets exist; Form() makes
 * them on the first show or the first call that needs them, and ShowBinder then fills captions,
 * columns and data sets. The grids report changed data to UpdateActions, which enables or disables
 * the four actions, and the public operations refresh and obey that same state. A move in the left
 * grid runs AutoPosition, which seeks the suggested row in the right table.
 */
#include "common/gui/binderfrm.h"

#include <optional>

#include <QAction>
#include <QHeaderView>
#include <QSplitter>
#include <QResizeEvent>

#include "common/base/dialogs.h"
#include "common/binder/automap.h"
#include "common/binder/bindercolumns.h"
#include "common/binder/keypairlist.h"
#include "common/gui/errorboundary.h"
#include "common/gui/redbgrid.h"
#include "common/logging/commonloggerkeeper.h"
#include "ui_binderfrm.h"

namespace tai {

namespace {

constexpr int kButtonWidth = 91;
constexpr int kButtonHeight = 25;

// A grid's name for screen readers: its caption, or what it holds.
void NameGrid(TReDBGrid* grid, const QString& caption, const char* fallback) {
  grid->setAccessibleName(caption.isEmpty() ? QString::fromLatin1(fallback) : caption);
}

}  // namespace

// The link that others hold by shared pointer and that may outlive the frame. After Detach,
// SetBinder does nothing and GetBinder gives null instead of reaching a destroyed widget.
class TBinderFrm::TVisualBinder : public IVisualBinder {
 public:
  explicit TVisualBinder(TBinderFrm* frame) : frame_(frame) {}
  void SetBinder(std::shared_ptr<IBinder> binder, std::shared_ptr<IAutoMapper> autoMapper) override {
    if (frame_) frame_->SetBinder(std::move(binder), std::move(autoMapper));
  }
  std::shared_ptr<IBinder> GetBinder() const override { return frame_ ? frame_->GetBinder() : nullptr; }
  void Detach() { frame_ = nullptr; }

 private:
  TBinderFrm* frame_;
};

TBinderFrm::TBinderFrm(QWidget* parent) : QWidget(parent), visualBinder_(std::make_shared<TVisualBinder>(this)) {}

// The grids and buttons are made when the view is first shown or asked for:
// a window with several mapping pages starts without them.
Ui::TBinderFrm& TBinderFrm::Form() const {
  // The getters are const but may be the first to need the widgets, and making them fills ui_;
  // hence the cast.
  if (!ui_) const_cast<TBinderFrm*>(this)->CreateUi();
  return *ui_;
}

void TBinderFrm::CreateUi() {
  // The form sets its design size; a frame made while shown keeps its own.
  const QSize shownSize = size();
  auto ui = std::make_unique<Ui::TBinderFrm>();
  // Runs on a local while ui_ is still null, so that a resize event it causes skips LayOut instead
  // of using half-made widgets.
  ui->setupUi(this);
  ui_ = std::move(ui);
  if (isVisible()) resize(shownSize);
  const std::pair<QToolButton*, QAction*> buttons[] = {
      {ui_->btnAdd, ui_->AddMatch},
      {ui_->btnRemove, ui_->RemoveMatch},
      {ui_->btnRemoveAll, ui_->RemoveAllMatches},
      {ui_->btnAutoMap, ui_->AutoMapMatches}};
  for (const auto& [button, action] : buttons) {
    // The button takes its text and enabled state from its default action, so UpdateActions has to
    // touch only the actions.
    button->setDefaultAction(action);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addAction(action);
  }
  for (TReDBGrid* grid : {ui_->dgLeft, ui_->dgRight, ui_->dgBottom}) {
    grid->SetFilterDlg(false);  // the built-in filter dialog is off in the binder view
    grid->setAlternatingRowColors(true);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::AlternateBase, QColor(255, 251, 240));  // cream
    grid->setPalette(palette);
    grid->horizontalHeader()->setStretchLastSection(true);
    connect(grid, &TReDBGrid::DataChanged, this, &TBinderFrm::UpdateActions);
  }
  // The sources are members of the frame and stay linked to the grids; a change of binder only
  // swaps the data sets behind them.
  ui_->dgLeft->SetDataSource(&dsLeft_);
  ui_->dgRight->SetDataSource(&dsRight_);
  ui_->dgBottom->SetDataSource(&dsBottom_);

  connect(ui_->AddMatch, &QAction::triggered, this, [this] { RunGuarded([this] { AddMatches(); }); });
  connect(ui_->RemoveMatch, &QAction::triggered, this, [this] { RunGuarded([this] { RemoveMatch(); }); });
  connect(ui_->RemoveAllMatches, &QAction::triggered, this, [this] { RunGuarded([this] { RemoveAllMatches(); }); });
  connect(ui_->AutoMapMatches, &QAction::triggered, this, [this] { RunGuarded([this] { AutoMapMatches(); }); });
  // The model gives its cells no user-checkable flag, so a double click, on whatever column, is
  // what switches the flag of the current match.
  connect(ui_->dgBottom, &QAbstractItemView::doubleClicked, this, [this] { RunGuarded([this] { ToggleFlag(); }); });
  connect(&ui_->dgLeft->Model(), &TDataSetModel::CurrentRowMoved, this,
          [this] { RunGuarded([this] { AutoPosition(); }); });
  // A press on the row that is already current need not move it, so the press positions the right
  // grid as well.
  connect(ui_->dgLeft, &QAbstractItemView::pressed, this, [this] { RunGuarded([this] { AutoPosition(); }); });
  // Fills the new widgets from a binder that SetBinder stored before they existed; without one it
  // empties them and disables the actions.
  ShowBinder();
  // Made while the frame is already shown: its parts are shown too.
  if (isVisible()) ui_->splVertical->show();
  // Resize events that came before ui_ was set did no layout, so it is made up for here.
  LayOut(size());
}

TBinderFrm::~TBinderFrm() {
  // Comes first because the link is shared: from here on its holders no longer reach the frame.
  visualBinder_->Detach();
  // The grids let go of the data sources before these go.
  if (ui_)
    for (TReDBGrid* grid : {ui_->dgLeft, ui_->dgRight, ui_->dgBottom}) grid->SetDataSource(nullptr);
}

void TBinderFrm::showEvent(QShowEvent* event) {
  Form();
  QWidget::showEvent(event);
}

std::shared_ptr<IVisualBinder> TBinderFrm::VisualBinder() const { return visualBinder_; }

TReDBGrid* TBinderFrm::LeftGrid() const { return Form().dgLeft; }
TReDBGrid* TBinderFrm::RightGrid() const { return Form().dgRight; }
TReDBGrid* TBinderFrm::MatchGrid() const { return Form().dgBottom; }
QAction* TBinderFrm::AddAction() const { return Form().AddMatch; }
QAction* TBinderFrm::RemoveAction() const { return Form().RemoveMatch; }
QAction* TBinderFrm::RemoveAllAction() const { return Form().RemoveAllMatches; }
QAction* TBinderFrm::AutoMapAction() const { return Form().AutoMapMatches; }

void TBinderFrm::SetBinder(std::shared_ptr<IBinder> binder, std::shared_ptr<IAutoMapper> autoMapper) {
  binder_ = std::move(binder);
  autoMapper_ = std::move(autoMapper);
  // Without widgets the binder is only remembered; CreateUi shows it later.
  if (ui_) ShowBinder();
}

void TBinderFrm::ShowBinder() {
  ui_->lblLeft->clear();
  ui_->lblRight->clear();
  ui_->lblBottom->clear();
  // The sources are emptied before the columns change, so the grids are not given one binder's
  // columns over another's rows.
  dsLeft_.SetDataSet(nullptr);
  dsRight_.SetDataSet(nullptr);
  dsBottom_.SetDataSet(nullptr);
  if (binder_) {
    const TBindingDesc desc = binder_->GetBindingDesc();
    ui_->lblLeft->setText(QString::fromStdString(desc.Left.Caption));
    ui_->lblRight->setText(QString::fromStdString(desc.Right.Caption));
    ui_->lblBottom->setText(QString::fromStdString(desc.Caption));
    ui_->dgLeft->SetColumns(LeftGridColumns(*binder_));
    ui_->dgRight->SetColumns(RightGridColumns(*binder_));
    ui_->dgBottom->SetColumns(MatchGridColumns(*binder_));
    // "Y" shows as checked, matching the values ToggleFlag writes. An empty FlagField leaves the
    // grid without a check box column.
    ui_->dgBottom->Model().SetCheckBoxField(desc.FlagField, "Y;N");
    dsLeft_.SetDataSet(&binder_->GetLeftTable());
    dsRight_.SetDataSet(&binder_->GetRightTable());
    dsBottom_.SetDataSet(&binder_->GetMatchTable());
  } else {
    for (TReDBGrid* grid : {ui_->dgLeft, ui_->dgRight, ui_->dgBottom}) grid->SetColumns({});
  }
  // Done after the labels are set, since an empty caption is what selects the fallback name.
  NameGrid(ui_->dgLeft, ui_->lblLeft->text(), "Codes to map");
  NameGrid(ui_->dgRight, ui_->lblRight->text(), "Codes to map to");
  NameGrid(ui_->dgBottom, ui_->lblBottom->text(), "Matches");
  UpdateActions();
}

bool TBinderFrm::HasRows(const TReDBGrid* grid) {
  const TDataSet* dataSet = grid->DataSet();
  return dataSet && dataSet->RecordCount() > 0;
}

// Pairing needs a row on both sides, removing needs a match, and Auto-map also needs a mapper that
// makes suggestions. Does nothing before the widgets exist.
void TBinderFrm::UpdateActions() {
  if (!ui_) return;
  const bool canPair = binder_ && HasRows(ui_->dgLeft) && HasRows(ui_->dgRight);
  ui_->AddMatch->setEnabled(canPair);
  ui_->AutoMapMatches->setEnabled(canPair && autoMapper_ && autoMapper_->Suggests());
  const bool hasMatches = binder_ && HasRows(ui_->dgBottom);
  ui_->RemoveMatch->setEnabled(hasMatches);
  ui_->RemoveAllMatches->setEnabled(hasMatches);
}

void TBinderFrm::AddMatches() {
  Form();
  // Refreshed here because the method can also be called directly, not just through the action;
  // the check below then rests on the present rows.
  UpdateActions();
  if (!ui_->AddMatch->isEnabled()) return;
  // The selections are read before they are cleared below; the other way round there would be no
  // selected rows left to pair.
  TKeyPairListBuilder pairs(*binder_, ui_->dgLeft->SelectedBookmarks(), ui_->dgRight->SelectedBookmarks());
  ui_->dgLeft->ClearRowSelection();
  ui_->dgRight->ClearRowSelection();
  for (int i = 0; i < pairs.Count(); ++i) binder_->AddMatch(pairs.Key1(i), pairs.Key2(i));
  // One signal for the whole batch, and none when the selection gave no pairs.
  if (pairs.Count() > 0) emit MatchesChanged();
}

void TBinderFrm::RemoveMatch() {
  Form();
  UpdateActions();
  if (!ui_->RemoveMatch->isEnabled()) return;
  // Auto-map hears of it: a match it added and the operator removed is not
  // suggested again.
  std::optional<TCommonLoggerKeeper> nowhere;
  if (!logger_) nowhere.emplace();
  RemoveCurrentMatch(logger_ ? *logger_ : nowhere->Logger(), *binder_, autoMapper_.get());
  emit MatchesChanged();
}

void TBinderFrm::RemoveAllMatches() {
  Form();
  UpdateActions();
  // The question is asked only when there is something to remove, and its default answer is No.
  if (!ui_->RemoveAllMatches->isEnabled() || !GetDialogs().Confirm("Remove all matches?", TDefaultAnswer::No)) return;
  binder_->RemoveAllMatches();
  emit MatchesChanged();
}

void TBinderFrm::AutoMapMatches() {
  Form();
  UpdateActions();
  if (!ui_->AutoMapMatches->isEnabled()) return;
  ui_->dgLeft->ClearRowSelection();
  ui_->dgRight->ClearRowSelection();
  std::optional<TCommonLoggerKeeper> nowhere;
  if (!logger_) nowhere.emplace();
  TAutoMapOutcome outcome;
  try {
    outcome = AutoMap(logger_ ? *logger_ : nowhere->Logger(), *binder_, *autoMapper_);
  } catch (...) {
    emit MatchesChanged();  // the matches added before the failure stay, and are the page's
    throw;
  }
  // The signal goes out before the message box, so listeners are up to date while the operator
  // reads the result.
  if (outcome.Added > 0) emit MatchesChanged();
  GetDialogs().Information(AutoMapMessage(outcome));
}

void TBinderFrm::ToggleFlag() {
  if (!binder_) return;
  const std::string flagField = binder_->GetBindingDesc().FlagField;
  TDataSet& match = binder_->GetMatchTable();
  if (flagField.empty() || match.RecordCount() == 0) return;
  match.Edit();
  try {
    TField& flag = match.FieldByName(flagField);
    // "Y" becomes "N"; any other value, an empty one included, becomes "Y".
    flag.SetValue(flag.AsString() == "Y" ? "N" : "Y");
    match.Post();
  } catch (...) {
    // Leaves the edit state begun above, so a failed change does not keep the match table in
    // editing; the error still goes on to the caller.
    match.Cancel();
    throw;
  }
  emit MatchesChanged();
}

void TBinderFrm::AutoPosition() {
  // ShowBinder fills the left source before the right one, so a move reported in between finds no
  // right data set and must be ignored.
  if (!ui_ || !binder_ || !autoMapper_ || !ui_->dgLeft->DataSet() || !ui_->dgRight->DataSet()) return;
  const Variant key =
      autoMapper_->SuggestMatch(binder_->GetLeftTable(), binder_->GetBindingDesc(), binder_->GetRightTable());
  // Without a suggestion the right table keeps its current row.
  if (key.HasValue()) binder_->GetRightTable().Locate(binder_->GetBindingDesc().Right.KeyFields, key);
}

// The two top grids share the width; the match grid gets half of the
// height below the buttons.
void TBinderFrm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (ui_) LayOut(event->size());
}

// For 801 x 600 with handles of 5 and a button panel of 30, the top grids get 400 and 801 - 400 -
// 5 = 396 in width. The lower part gets 30 + 570 / 2 = 315 in height, buttons included, and the
// upper part 600 - 315 - 5 = 280. The max calls keep a very small frame from giving negative
// sizes.
void TBinderFrm::LayOut(const QSize& size) {
  const int width = size.width();
  const int height = size.height();
  const int handle = ui_->splHorizontal->handleWidth();
  ui_->splHorizontal->setSizes({width / 2, std::max(width - width / 2 - handle, 0)});
  const int middle = ui_->pnlMiddle->height();
  const int bottom = middle + (height - middle) / 2;
  ui_->splVertical->setSizes({std::max(height - bottom - ui_->splVertical->handleWidth(), 0), bottom});
}

}  // namespace tai
