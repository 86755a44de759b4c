/*
 * Presents the dataset behind a data source to Qt views as a table. Rebuild derives three parallel
 * lists from the column list and the dataset: the columns, their field indexes and their sort
 * directions; cell values are not kept but read from the dataset when asked for. Dataset events
 * arrive through the link to the source: RowChanged passes on a change of one row, and what does
 * not fit goes through Reset. shownRows_ is the row count the views were last told, and must be
 * kept in step with what they are told, because the next row change is checked against it.
 */
#include "common/gui/datasetmodel.h"

#include "common/base/strutils.h"
#include "common/recomp/datasethelpers.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void InitGridImages() { Q_INIT_RESOURCE(gridimages); }

namespace tai {

namespace {

const QColor kSortColumnText(Qt::blue);
const QColor kSortColumnBack(Qt::yellow);

// The sort arrows of the titles, read once for every grid.
const QIcon& SortIcon(bool ascending) {
  // Function statics, so the icons are made at the first use and not at program start, before the
  // application object exists.
  static const QIcon ascendingIcon(QStringLiteral(":/grid/sort_ascending"));
  static const QIcon descendingIcon(QStringLiteral(":/grid/sort_descending"));
  return ascending ? ascendingIcon : descendingIcon;
}

// Compares without regard to letter case, as field names may be written differently in the column
// list and in the sort.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (SameText(n, name)) return true;
  return false;
}

}  // namespace

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {
  static const bool imagesRegistered = (InitGridImages(), true);  // once for every grid
  (void)imagesRegistered;
}

TDataSetModel::~TDataSetModel() {
  // Unlinks so that the source does not report to a destroyed model; source_ is already null when
  // the source went first.
  if (source_) source_->RemoveLink(this);
}

// Setting the same source again does nothing. Otherwise the swap lies inside one model reset, and
// the signals follow when the new rows can be read.
void TDataSetModel::SetDataSource(TDataSource* source) {
  if (source == source_) return;
  emit RowsAboutToChange();
  beginResetModel();
  if (source_) source_->RemoveLink(this);
  source_ = source;
  if (source_) source_->AddLink(this);
  Rebuild();
  endResetModel();
  emit RowsChanged();
  emit DataSetEvent();
  emit CurrentRowMoved(CurrentRow());
}

TDataSet* TDataSetModel::DataSet() const {
  TDataSet* dataSet = source_ ? source_->DataSet() : nullptr;
  // A closed dataset counts as none, so the methods built on this one show no rows for it.
  return dataSet && dataSet->Active() ? dataSet : nullptr;
}

void TDataSetModel::SetColumns(std::vector<TGridColumn> columns) {
  beginResetModel();
  columnList_ = std::move(columns);
  Rebuild();
  endResetModel();
}

void TDataSetModel::SetCheckBoxField(const std::string& fieldName, const std::string& checkedValues) {
  beginResetModel();
  checkField_ = fieldName;
  // "Y;N" gives "Y" as checked and "N" as unchecked; without a semicolon the whole text is the
  // checked value and the other stays empty.
  const size_t semicolon = checkedValues.find(';');
  checkedValue_ = checkedValues.substr(0, semicolon);
  uncheckedValue_ = semicolon == std::string::npos ? std::string() : checkedValues.substr(semicolon + 1);
  endResetModel();
}

void TDataSetModel::SetSortable(bool sortable) {
  beginResetModel();
  sortable_ = sortable;
  Rebuild();
  endResetModel();
}

// Null when there is no open dataset, the column is out of range or its name matched no field;
// data() then returns nothing for the cell.
TField* TDataSetModel::ColumnField(int column) const {
  TDataSet* dataSet = DataSet();
  if (!dataSet || column < 0 || column >= static_cast<int>(fieldIndexes_.size())) return nullptr;
  const int index = fieldIndexes_[static_cast<size_t>(column)];
  return index < 0 ? nullptr : &dataSet->Fields(index);
}

int TDataSetModel::CurrentRow() const {
  TDataSet* dataSet = DataSet();
  if (!dataSet) return -1;
  // A record being inserted is shown as an extra row at the end: with 5 records it is row 5, and
  // rowCount gives 6. Otherwise the record number counts from 1 and rows from 0.
  if (dataSet->State() == TDataSetState::dsInsert) return dataSet->RecordCount();
  return dataSet->RecNo() - 1;
}

void TDataSetModel::Rebuild() {
  TDataSet* dataSet = DataSet();
  // An empty column list means the dataset's visible fields; a list that was set is used as it
  // stands.
  columns_ = columnList_.empty() && dataSet ? VisibleFieldColumns(*dataSet) : columnList_;
  // -1 marks a column without a field and 0 an unsorted one. Both lists get the length of
  // columns_, so one checked column number serves for all three.
  fieldIndexes_.assign(columns_.size(), -1);
  sortDirection_.assign(columns_.size(), 0);
  shownRows_ = 0;
  if (!dataSet) return;
  std::string fields, descFields;
  if (sortable_) GetCurrentSort(*dataSet, fields, descFields);
  const std::vector<std::string> sorted = SplitFieldNames(fields);
  const std::vector<std::string> descending = SplitFieldNames(descFields);
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (TField* field = dataSet->FindField(columns_[i].FieldName)) fieldIndexes_[i] = field->Index();
    // With a sort on A and B, B descending, A gets 1, B gets -1 and the other columns keep 0.
    if (Contains(sorted, columns_[i].FieldName))
      sortDirection_[i] = Contains(descending, columns_[i].FieldName) ? -1 : 1;
  }
  shownRows_ = rowCount();
}

void TDataSetModel::DataEvent(TDataSource&, TDataEvent event) {
  switch (event) {
    case TDataEvent::Scroll:
      // The indicator column shows the new current row when it is next
      // painted (the grid repaints it on CurrentRowMoved).
      emit CurrentRowMoved(CurrentRow());
      break;
    case TDataEvent::RecordChange: {
      const int row = CurrentRow();
      // The current row can lie outside the rows, for instance at -1 without an open dataset, and
      // then has no cells to repaint.
      if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
      emit CurrentRowMoved(row);  // the state shown in the indicator column may have changed
      break;
    }
    case TDataEvent::DataSetChange:
      Reset();
      break;
  }
  emit DataSetEvent();
}

// Tells the views that everything changed. RowsAboutToChange goes out before the model is touched,
// and the other two signals only after applying_ is cleared and the new rows are in place.
void TDataSetModel::Reset() {
  emit RowsAboutToChange();
  applying_ = true;
  beginResetModel();
  Rebuild();
  endResetModel();
  applying_ = false;
  emit RowsChanged();
  emit CurrentRowMoved(CurrentRow());
}

// One row came, went or changed: the views hear of that row alone (the
// dataset has changed already; the views only count and repaint).
void TDataSetModel::RowChanged(TDataSource&, const TRowChange& change) {
  const int rows = rowCount();
  const int position = change.Position;
  // The views were told of shownRows_ rows; anything but one row more, one
  // less or the same at a valid place is told as a change of every row.
  const int expected = change.Kind == TRowChange::Inserted  ? shownRows_ + 1
                       : change.Kind == TRowChange::Removed ? shownRows_ - 1
                                                            : shownRows_;
  // A removed row's position refers to the rows before the removal, so the old last row is still
  // valid: from 5 rows to 4, position 4 passes. With an insertion from 5 to 6, the highest
  // position is 5.
  const int last = change.Kind == TRowChange::Removed ? rows : rows - 1;
  // If two rows came before the model heard of the first, 7 rows stand against an expected 6; a
  // begin and end pair for one row would leave the views with a wrong count, so everything is
  // reset.
  if (rows != expected || position < 0 || position > last) {
    Reset();
    emit DataSetEvent();
    return;
  }
  applying_ = true;
  switch (change.Kind) {
    case TRowChange::Inserted:
      beginInsertRows({}, position, position);
      shownRows_ = rows;
      endInsertRows();
      break;
    case TRowChange::Removed:
      beginRemoveRows({}, position, position);
      shownRows_ = rows;
      endRemoveRows();
      break;
    case TRowChange::Changed:
      emit dataChanged(index(position, 0), index(position, std::max(columnCount() - 1, 0)));
      break;
  }
  applying_ = false;
  emit CurrentRowMoved(CurrentRow());
  emit DataSetEvent();
}

void TDataSetModel::SourceDestroyed(TDataSource&) {
  beginResetModel();
  // Cleared before Rebuild, which then finds no dataset and sets the shown rows to 0. The link is
  // not removed, as the source itself is going.
  source_ = nullptr;
  Rebuild();
  endResetModel();
  emit DataSetEvent();
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
  TDataSet* dataSet = DataSet();
  // A table has no rows below a cell, so a valid parent gives 0.
  if (parent.isValid() || !dataSet) return 0;
  return dataSet->RecordCount() + (dataSet->State() == TDataSetState::dsInsert ? 1 : 0);
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDataSetModel::CellText(const TField& field, int row) const {
  return QString::fromStdString(field.DisplayText(field.DataSet().ViewValue(row, field.Index())));
}

QVariant TDataSetModel::CheckState(const TField& field, int row) const {
  const std::string text = field.DisplayText(field.DataSet().ViewValue(row, field.Index()));
  // An exact comparison: "y" or an empty text is unchecked when the checked value is "Y".
  return text == checkedValue_ ? Qt::Checked : Qt::Unchecked;
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
  const TField* field = index.isValid() ? ColumnField(index.column()) : nullptr;
  if (!field) return {};
  const bool checkBox = !checkField_.empty() && SameText(field->FieldName(), checkField_);
  // The index is in range, since ColumnField has already refused other columns and the lists are
  // equally long.
  const int direction = sortDirection_[static_cast<size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      // A check box column draws no text; its state reaches tooltips and screen readers as Yes or
      // No below.
      return checkBox ? QVariant() : CellText(*field, index.row());
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
      return checkBox ? QVariant(CheckState(*field, index.row()) == Qt::Checked ? "Yes" : "No")
                      : CellText(*field, index.row());
    case Qt::CheckStateRole:
      return checkBox ? CheckState(*field, index.row()) : QVariant();
    case Qt::TextAlignmentRole:
      if (IsIntegerType(field->DataType()) || IsFloatType(field->DataType()))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
      if (sortable_ && direction != 0) return kSortColumnText;
      return {};
    case Qt::BackgroundRole:
      // The sort colour wins over the blob shade that follows.
      if (sortable_ && direction != 0) return kSortColumnBack;
      // Blob columns are drawn a sixth darker than the base colour: a component of 255 becomes 255
      // * 5 / 6 = 212. Multiplying first matters, as 5 / 6 alone is 0 in whole numbers.
      if (sortable_ && IsBlobType(field->DataType()))
        return QColor(baseColour_.red() * 5 / 6, baseColour_.green() * 5 / 6, baseColour_.blue() * 5 / 6);
      return {};
    default:
      return {};
  }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= columnCount()) return {};
    const TGridColumn& column = columns_[static_cast<size_t>(section)];
    const int direction = sortDirection_[static_cast<size_t>(section)];
    switch (role) {
      case Qt::DisplayRole:
        return QString::fromStdString(column.Title);
      case Qt::DecorationRole:
        // Needs no test of sortable_, because Rebuild leaves the directions at 0 when sorting is
        // off.
        if (direction != 0) return SortIcon(direction > 0);
        return {};
      case Qt::ToolTipRole:
      case Qt::AccessibleDescriptionRole:
        if (direction > 0) return QString::fromStdString(column.Title + " (sorted ascending)");
        if (direction < 0) return QString::fromStdString(column.Title + " (sorted descending)");
        return QString::fromStdString(column.Title);
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
      default:
        return {};
    }
  }
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  TDataSet* dataSet = DataSet();
  // The vertical header serves as the indicator column: only the current row has a mark, which
  // shows whether it is being edited, inserted or just selected.
  if (!dataSet || section != CurrentRow()) return QString();
  switch (dataSet->State()) {
    case TDataSetState::dsEdit:
      return role == Qt::DisplayRole ? QStringLiteral("I") : QStringLiteral("Editing");
    case TDataSetState::dsInsert:
      return role == Qt::DisplayRole ? QStringLiteral("*") : QStringLiteral("Inserting");
    default:
      return role == Qt::DisplayRole ? QStringLiteral("\u25B6") : QStringLiteral("Current row");
  }
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Cells are neither editable nor user-checkable, so a view cannot change the dataset through
  // them; a check box here only displays its value.
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

}  // namespace tai
