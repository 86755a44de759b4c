/*
 * Keeps a table view and a dataset on the same row, and adds sorting, filtering, locating and
 * copying. Control runs both ways: a move of the dataset's cursor is queued and then shown in the
 * view, while a move in the view is passed to the dataset by currentChanged. The following_ flag
 * and the model's ApplyingChange keep one direction from setting off the other. Around a change of
 * rows the selection is saved as bookmarks and then looked up again, so RowsAboutToChange has to
 * come before RowsChanged.
 */
#include "common/gui/redbgrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <optional>

#include "common/base/dialogs.h"
#include "common/base/format.h"
#include "common/base/waitindicator.h"
#include "common/gui/errorboundary.h"
#include "common/gui/filterdialog.h"
#include "common/gui/locatedialog.h"
#include "common/recomp/datasethelpers.h"
#include "common/recomp/filtertext.h"

namespace tai {

namespace {

constexpr int kIndicatorWidth = 18;
// A copy of exactly 10000 rows still runs without the wait window; 10001 rows show it.
constexpr int kRowsCopiedWithoutWait = 10000;

// The indicator column: as wide as it is told, so that a change of rows
// never measures every row's title.
class TIndicatorHeader : public QHeaderView {
 public:
  explicit TIndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}
  QSize sizeHint() const override { return QSize(kIndicatorWidth, defaultSectionSize()); }
};

// The icons are made on the first call, when the application object exists, and then shared by all
// grids.
const QIcon& FilterIcon(bool filtered) {
  static const QIcon filter(QStringLiteral(":/grid/filter"));
  static const QIcon filteredIcon(QStringLiteral(":/grid/filtered"));
  return filtered ? filteredIcon : filter;
}

}  // namespace

TReDBGrid::TReDBGrid(QWidget* parent)
    : QTableView(parent),
      model_(new TDataSetModel(this)),
      filterButton_(new QToolButton(this)),
      copyAction_(new QAction(QStringLiteral("&Copy"), this)),
      copyAllRowsAction_(new QAction(QStringLiteral("Copy all &rows"), this)) {
  // Must come before the verticalHeader() calls below, which would otherwise set up the default
  // header that this one replaces.
  setVerticalHeader(new TIndicatorHeader(this));
  setModel(model_);
  // The grid follows the dataset's cursor itself (FollowDataSetCursor).
  setAutoScroll(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(true);
  setTextElideMode(Qt::ElideRight);
  setCornerButtonEnabled(false);
  // Tab is the grid's own (focusNextPrevChild): a table view's Tab would
  // wrap to the next row and so move the dataset.
  setTabKeyNavigation(false);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Rows keep one height whatever they hold, so no cell is measured: a font 16 pixels high gives
  // rows of 22.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setFixedWidth(kIndicatorWidth);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  model_->SetSortable(true);
  model_->SetBaseColour(palette().color(QPalette::Base));

  filterButton_->setObjectName(QStringLiteral("FilterButton"));
  filterButton_->setAccessibleName(QStringLiteral("Filter"));
  filterButton_->setToolTip(QStringLiteral("Filter the rows (Ctrl+R)"));
  filterButton_->setAutoRaise(true);
  filterButton_->setFocusPolicy(Qt::NoFocus);
  filterButton_->setIconSize(QSize(12, 12));
  UpdateFilterButton();

  // Ctrl at the release of the title click keeps the other sort fields.
  horizontalHeader()->viewport()->installEventFilter(this);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    // eventFilter stored the modifiers before the header handled the release and emitted this
    // signal, so they belong to this very click.
    RunGuarded([&] { SortByColumn(section, titleReleaseModifiers_ & Qt::ControlModifier); });
  });
  connect(filterButton_, &QToolButton::clicked, this, [this] { RunGuarded([this] { ShowFilterDialog(); }); });
  connect(model_, &TDataSetModel::CurrentRowMoved, this, [this] { FollowDataSetCursor(); });
  connect(model_, &TDataSetModel::RowsAboutToChange, this, [this] { RememberSelection(); });
  connect(model_, &TDataSetModel::RowsChanged, this, [this] {
    // Widths are set again only when the columns differ, so a width the operator dragged survives
    // a plain change of rows.
    if (model_->Columns() != shownColumns_) ApplyColumnWidths();
    RestoreSelection();
    UpdateFilterButton();
  });
  connect(model_, &TDataSetModel::DataSetEvent, this, &TReDBGrid::DataChanged);

  // Copying, from the keyboard while the grid has the focus and from its
  // context menu.
  copyAction_->setObjectName(QStringLiteral("CopyAction"));
  copyAction_->setShortcut(QKeySequence::Copy);
  copyAction_->setToolTip(QStringLiteral("Copy the current cell"));
  copyAllRowsAction_->setObjectName(QStringLiteral("CopyAllRowsAction"));
  copyAllRowsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  copyAllRowsAction_->setToolTip(QStringLiteral("Copy every row in view with the column titles, for a spreadsheet"));
  for (QAction* action : {copyAction_, copyAllRowsAction_}) {
    // With Qt's default window-wide context, two grids in one window would both claim Ctrl+C, and
    // Qt runs neither action when a shortcut is ambiguous.
    action->setShortcutContext(Qt::WidgetShortcut);
    addAction(action);
  }
  setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(copyAction_, &QAction::triggered, this,
          [this] { RunGuarded([this] { QGuiApplication::clipboard()->setText(CurrentCellText()); }); });
  connect(copyAllRowsAction_, &QAction::triggered, this, [this] {
    RunGuarded([this] {
      // Only a long copy shows the wait window; a short one would flash it.
      std::optional<WaitScope> wait;
      // The optional lives to the end of the lambda, so the wait window stays until the clipboard
      // has the text.
      if (model_->rowCount() > kRowsCopiedWithoutWait) wait.emplace("Copying rows...");
      QGuiApplication::clipboard()->setText(AllRowsText());
    });
  });
}

void TReDBGrid::SetSorting(bool sorting) {
  sorting_ = sorting;
  model_->SetSortable(sorting);
}

void TReDBGrid::SetFilterDlg(bool filterDlg) {
  filterDlg_ = filterDlg;
  UpdateFilterButton();
  // The button is shown or hidden in updateGeometries, which Qt would otherwise not call until the
  // next layout.
  updateGeometries();
}

void TReDBGrid::SetDataSource(TDataSource* source) { model_->SetDataSource(source); }

void TReDBGrid::SetColumns(const std::vector<TGridColumn>& columns) {
  model_->SetColumns(columns);
  ApplyColumnWidths();
  FollowDataSetCursor();
}

void TReDBGrid::SetColumnLines(const std::vector<std::string>& lines) {
  std::vector<TGridColumn> columns;
  for (const std::string& line : lines) columns.push_back(ParseGridColumnLine(line));
  SetColumns(columns);
}

void TReDBGrid::ApplyColumnWidths() {
  shownColumns_ = model_->Columns();
  const int charWidth = fontMetrics().averageCharWidth();
  const std::vector<TGridColumn>& columns = model_->Columns();
  for (size_t i = 0; i < columns.size(); ++i) {
    const int section = static_cast<int>(i);
    const int titleWidth = horizontalHeader()->sectionSizeHint(section);
    // A Width of 10 with characters 7 pixels wide gives 10 * 7 + 8 = 78 pixels. A title that needs
    // 90 wins below and makes the column 90; a Width of 0 leaves the title's size.
    const int width = columns[i].Width > 0 ? columns[i].Width * charWidth + 8 : 0;
    horizontalHeader()->resizeSection(section, std::max(width, titleWidth));
  }
}

std::vector<TBookmark> TReDBGrid::SelectedBookmarks() const {
  std::vector<TBookmark> bookmarks;
  TDataSet* dataSet = DataSet();
  if (!dataSet || !selectionModel()) return bookmarks;
  // A zero bookmark marks no row and is left out.
  for (const QModelIndex& row : selectionModel()->selectedRows())
    if (TBookmark bookmark = dataSet->ViewBookmark(row.row())) bookmarks.push_back(bookmark);
  return bookmarks;
}

void TReDBGrid::ClearRowSelection() {
  if (selectionModel()) selectionModel()->clearSelection();
}

// Bookmarks are kept instead of row numbers because sorting or filtering can put the same record
// in another row.
void TReDBGrid::RememberSelection() { selectionBeforeChange_ = SelectedBookmarks(); }

// Rows still in view stay selected; rows that went are dropped.
void TReDBGrid::RestoreSelection() {
  TDataSet* dataSet = DataSet();
  if (!dataSet || !selectionModel()) return;
  QItemSelection selection;
  for (TBookmark bookmark : selectionBeforeChange_) {
    const int row = dataSet->ViewPosition(bookmark);
    if (row >= 0 && model_->columnCount() > 0)
      selection.select(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
  }
  // Replaces the whole selection, so nothing stays selected when none of the remembered rows is
  // left.
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  selectionBeforeChange_.clear();
}

// The grid takes the dataset's current row once the event loop runs: a
// change of data moves the cursor and replaces the rows many times, and the
// grid need not lay itself out for each of them.
void TReDBGrid::FollowDataSetCursor() {
  verticalHeader()->viewport()->update();  // the indicator moves with the cursor
  // One queued call is enough, since ShowDataSetCursor reads the row when it runs: ten moves in
  // one handler lead to one update, at the last row.
  if (followPending_) return;
  followPending_ = true;
  QTimer::singleShot(0, this, [this] { ShowDataSetCursor(); });
}

void TReDBGrid::ShowDataSetCursor() {
  // Cleared before the early return below; otherwise a grid without a selection model would never
  // queue another update.
  followPending_ = false;
  if (!selectionModel()) return;
  const int row = model_->CurrentRow();
  // setCurrentIndex calls currentChanged straight away. The flag makes it leave the dataset alone,
  // as the dataset is where this row came from.
  following_ = true;
  if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0) {
    selectionModel()->clearCurrentIndex();
  } else {
    // Keeps the operator's column across the move. Column 4 becomes 2 when three columns are left,
    // and no current cell (-1) counts as column 0.
    const int column = std::max(currentIndex().column(), 0);
    const QModelIndex index = model_->index(row, std::min(column, model_->columnCount() - 1));
    if (index != currentIndex()) {
      // In the multiple selection modes the rows already marked must survive a cursor move, so
      // there the selection is left as it is.
      const auto command = selectionMode() == QAbstractItemView::SingleSelection
                               ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                               : QItemSelectionModel::NoUpdate;
      selectionModel()->setCurrentIndex(index, command);
    }
    // Runs even when the index is unchanged, since the row may have been scrolled out of sight.
    scrollTo(index);
  }
  following_ = false;
}

void TReDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // A move to another column of the same row ends here too, so it never posts an edit.
  if (following_ || model_->ApplyingChange() || !current.isValid() || current.row() == previous.row()) return;
  RunGuarded([&] {
    TDataSet* dataSet = DataSet();
    // A row being inserted is shown but not yet counted, so it has no record number to move to.
    if (!dataSet || current.row() >= dataSet->RecordCount()) return;
    // Leaving a row that is being edited posts it, as moving the cursor does.
    if (dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert) dataSet->Post();
    // Record numbers start at 1 and view rows at 0, so row 4 is record 5. The test comes after the
    // Post and so sees the cursor as the Post left it.
    if (dataSet->RecNo() != current.row() + 1) dataSet->SetRecNo(current.row() + 1);
  });
}

void TReDBGrid::SortByColumn(int column, bool keepOthers) {
  TDataSet* dataSet = DataSet();
  TField* field = model_->ColumnField(column);
  if (!sorting_ || !dataSet || !field) return;
  // A copy, because OnGetSortField may change the name through its reference.
  std::string fieldName = field->FieldName();
  if (OnGetSortField) OnGetSortField(fieldName);
  ToggleSort(*dataSet, fieldName, keepOthers);
}

QString TReDBGrid::RecordCountHint() const {
  TDataSet* dataSet = DataSet();
  if (!RecordCountHintEnabled || !dataSet) return toolTip();
  QString hint = QString::fromStdString(Format("Record Count: %d", {dataSet->RecordCount()}));
  // 12 records and the tooltip "Orders" give "Record Count: 12; Orders"; a tooltip of blanks adds
  // nothing.
  if (!toolTip().trimmed().isEmpty()) hint += QStringLiteral("; ") + toolTip();
  return hint;
}

// The columns as the grid shows them: in their visual order, hidden ones left out.
std::vector<int> TReDBGrid::ShownColumns() const {
  std::vector<int> columns;
  for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
    // A dragged column keeps its logical number, which is what the model expects; the visual
    // number gives the order only.
    const int column = horizontalHeader()->logicalIndex(visual);
    if (!isColumnHidden(column)) columns.push_back(column);
  }
  return columns;
}

// A cell as one spreadsheet cell: tabs and line breaks in it become spaces.
QString TReDBGrid::CellText(int row, int column) const {
  QString text = model_->data(model_->index(row, column), Qt::AccessibleTextRole).toString();
  // Characters are replaced one for one, so a "\r\n" in a cell becomes two spaces.
  for (QChar& c : text)
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  return text;
}

QString TReDBGrid::CurrentCellText() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? CellText(current.row(), current.column()) : QString();
}

QString TReDBGrid::AllRowsText() const {
  const std::vector<int> columns = ShownColumns();
  QStringList lines;
  QStringList cells;
  for (int column : columns) cells << model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  lines << cells.join(u'\t');
  // A row being inserted is not in the dataset's rows yet.
  const int rows = DataSet() ? std::min(model_->rowCount(), DataSet()->RecordCount()) : 0;
  for (int row = 0; row < rows; ++row) {
    cells.clear();
    for (int column : columns) cells << CellText(row, column);
    lines << cells.join(u'\t');
  }
  return lines.join(u'\n') + u'\n';
}

bool TReDBGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease)
    titleReleaseModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
  return QTableView::eventFilter(watched, event);
}

bool TReDBGrid::viewportEvent(QEvent* event) {
  // The event counts as handled here, so tooltips of single cells don't appear while the record
  // count hint is on.
  if (event->type() == QEvent::ToolTip && RecordCountHintEnabled && DataSet()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), RecordCountHint(), this);
    return true;
  }
  return QTableView::viewportEvent(event);
}

void TReDBGrid::keyPressEvent(QKeyEvent* event) {
  // An exact match: Ctrl+Shift+F, for one, goes on to the table view.
  const bool ctrlOnly = event->modifiers() == Qt::ControlModifier;
  if (ctrlOnly && event->key() == Qt::Key_F && LocateDlg) {
    RunGuarded([this] { ShowLocateDialog(); });
    return;
  }
  if (ctrlOnly && event->key() == Qt::Key_R && filterDlg_) {
    RunGuarded([this] { ShowFilterDialog(); });
    return;
  }
  QTableView::keyPressEvent(event);
}

// Tab and Shift+Tab: to the next or previous shown column of the same row
// when the grid moves between columns and the row has one, else to the next
// or previous control. The current row stays as it is.
bool TReDBGrid::focusNextPrevChild(bool next) {
  const QModelIndex current = currentIndex();
  if (tabMovesBetweenColumns_ && current.isValid()) {
    const std::vector<int> columns = ShownColumns();
    const auto at = std::find(columns.begin(), columns.end(), current.column());
    if (at != columns.end()) {
      const bool atEnd = next ? at + 1 == columns.end() : at == columns.begin();
      if (!atEnd) {
        const QModelIndex target = model_->index(current.row(), next ? *(at + 1) : *(at - 1));
        // Only the current cell moves. currentChanged finds the same row and leaves the dataset
        // alone.
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        scrollTo(target);
        return true;
      }
    }
  }
  // Passes over the item view's own version, which can turn Tab into a move between cells.
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void TReDBGrid::updateGeometries() {
  QTableView::updateGeometries();
  // The button covers the corner above the indicator column, so it goes when that column is
  // hidden.
  const bool shown = filterDlg_ && verticalHeader()->isVisible();
  filterButton_->setVisible(shown);
  if (shown) {
    filterButton_->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width() + 1,
                               horizontalHeader()->height() + 1);
    // The headers are sibling widgets in the same place and could otherwise cover the button.
    filterButton_->raise();
  }
}

void TReDBGrid::UpdateFilterButton() {
  TDataSet* dataSet = DataSet();
  // A filter that is switched off, or whose text is only spaces and tabs, counts as none.
  const bool filtered = dataSet && dataSet->Filtered() && !dataSet->Filter().empty() &&
                        dataSet->Filter().find_first_not_of(" \t") != std::string::npos;
  // Called after every change of rows, so an unchanged state ends here. On the first call the
  // property has no value yet, and the icon is set even for an unfiltered grid.
  if (filterButton_->property("filtered").isValid() && filterButton_->property("filtered").toBool() == filtered) return;
  filterButton_->setIcon(FilterIcon(filtered));
  filterButton_->setProperty("filtered", filtered);
  filterButton_->setAccessibleDescription(filtered ? QStringLiteral("Rows are filtered") : QString());
}

std::vector<std::string> TReDBGrid::FilterEntries() const {
  std::vector<std::string> entries;
  if (!model_->ColumnList().empty()) {
    for (const TGridColumn& column : model_->ColumnList()) entries.push_back(GridColumnLine(column));
  } else if (TDataSet* dataSet = DataSet()) {
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
      const TField& field = dataSet->Fields(i);
      // The middle part stays empty: field QTY labelled Quantity gives "QTY\t\tQuantity".
      if (field.Visible()) entries.push_back(field.FieldName() + "\t\t" + field.DisplayLabel());
    }
  }
  return entries;
}

void TReDBGrid::ShowFilterDialog() {
  TDataSet* dataSet = DataSet();
  if (!dataSet) return;
  if (dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert) {
    GetDialogs().Error("You have to Post or Cancel your changes first");
    return;
  }
  // The text of a filter that is switched off is not offered; the dialog then starts empty.
  std::string text = dataSet->Filtered() ? dataSet->Filter() : std::string();
  // The dialog has its own wildcards. This conversion and the one back after the dialog need the
  // same condition, or the text would be converted one way only.
  if (!dataSet->IsClientDataSet()) text = FilterToDialogWildcards(text);
  TFilterDialog dialog(FilterEntries(), *dataSet, this);
  dialog.LoadFilter(text);
  if (dialog.exec() != QDialog::Accepted) return;

  // Otherwise RestoreSelection could select again those marked rows that pass the new filter.
  ClearRowSelection();
  // Taken before the filter changes, while the cursor is still on the operator's row.
  const TBookmark before = dataSet->GetBookmark();
  dataSet->SetFilterCaseInsensitive(true);
  text = dialog.BuildFilter(false);
  if (!dataSet->IsClientDataSet()) text = FilterFromDialogWildcards(text);
  dataSet->SetFilter(text);
  // Accepting an empty dialog switches filtering off.
  dataSet->SetFiltered(!text.empty());
  // The old row may not pass the new filter; if going back to it throws, the first row becomes
  // current instead.
  try {
    dataSet->GotoBookmark(before);
  } catch (const EDatabaseError&) {
    dataSet->First();
  }
  UpdateFilterButton();
}

void TReDBGrid::ShowLocateDialog() {
  TDataSet* dataSet = DataSet();
  if (!dataSet) return;
  // With no current cell column() is -1, and the dialog is given column 0.
  TLocateDialog dialog(*dataSet, model_->Columns(), std::max(currentIndex().column(), 0), this);
  dialog.exec();
}

}  // namespace tai
