#include "common/gui/lookupcombobox.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>

#include "common/gui/errorboundary.h"

namespace tai {

TLookupComboBox::TLookupComboBox(QWidget* parent) : QComboBox(parent), model_(new TDataSetModel(this)) {
  // The box shows the first column (Qt's default). Setting the column or
  // the size policy here would make the drop-down list at once; both are
  // set when the list is made.
  setModel(model_);

  connect(model_, &TDataSetModel::CurrentRowMoved, this, [this](int row) { ShowDataSetRow(row); });
  connect(this, &QComboBox::activated, this, [this](int row) {
    if (awaitingChoice_) {
      chosenRow_ = row;
    } else {
      // Not a choice in the list (the closed box's own stepping): the box
      // goes on showing the dataset's row.
      ShowDataSetRow(model_->CurrentRow());
    }
  });
}

TLookupComboBox::~TLookupComboBox() { model_->SetDataSource(nullptr); }

// The list is made when it first drops down: a window with several of
// these boxes starts without their lists.
QTableView* TLookupComboBox::ListView() {
  if (list_) return list_;
  list_ = new QTableView(this);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->setShowGrid(false);
  list_->setWordWrap(false);
  setView(list_);
  setModelColumn(0);
  // Long names do not widen the box.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  SizeListColumns();
  // Moving through the open list moves the dataset.
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (droppedDown_ && !following_ && current.isValid()) RunGuarded([&] { MoveDataSet(current.row()); });
  });
  return list_;
}

void TLookupComboBox::SetColumns(const std::vector<TGridColumn>& columns) {
  model_->SetColumns(columns);
  columns_ = columns;
  if (list_) SizeListColumns();
}

void TLookupComboBox::SizeListColumns() {
  const int charWidth = fontMetrics().averageCharWidth();
  int total = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    const int width = columns_[i].Width * charWidth + 12;
    list_->horizontalHeader()->resizeSection(static_cast<int>(i), width);
    total += width;
  }
  list_->setMinimumWidth(total + 24);
}

void TLookupComboBox::SetLookupSource(TDataSource* source) {
  model_->SetDataSource(source);
  ShowDataSetRow(model_->CurrentRow());
}

void TLookupComboBox::ShowDataSetRow(int row) {
  following_ = true;
  const bool blocked = blockSignals(true);
  setCurrentIndex(row < model_->rowCount() ? row : -1);
  blockSignals(blocked);
  if (droppedDown_ && row >= 0 && list_) list_->setCurrentIndex(model_->index(row, 0));
  following_ = false;
}

void TLookupComboBox::MoveDataSet(int row) {
  TDataSet* dataSet = LookupDataSet();
  if (!dataSet || row < 0 || row >= dataSet->RecordCount() || dataSet->RecNo() == row + 1) return;
  dataSet->SetRecNo(row + 1);
}

void TLookupComboBox::showPopup() {
  RunGuarded([this] {
    if (OnDropDown) OnDropDown();
  });
  TDataSet* dataSet = LookupDataSet();
  rowBeforeDropDown_ = dataSet ? dataSet->GetBookmark() : 0;
  ListView();
  droppedDown_ = true;
  QComboBox::showPopup();
}

void TLookupComboBox::hidePopup() {
  QComboBox::hidePopup();
  if (!droppedDown_) return;
  droppedDown_ = false;
  // A choice arrives (as "activated") right after the list closes; what
  // the closing means is settled once it has.
  awaitingChoice_ = true;
  chosenRow_ = -1;
  QTimer::singleShot(0, this, [this] { RunGuarded([this] { FinishDropDown(); }); });
}

// Over the closed box: Up and Down open the list at the current entry; the
// other moving keys are left to the parent; a typed character opens the
// list and finds the entry that starts with what is typed (the list takes
// the following characters itself). Nothing is chosen before Enter or a
// click in the list.
void TLookupComboBox::keyPressEvent(QKeyEvent* event) {
  // The open list takes the keys (it has the focus; a key that still
  // reaches the box goes on to it).
  if (droppedDown_ && list_) {
    QCoreApplication::sendEvent(list_, event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      showPopup();
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
      event->ignore();
      return;
    default:
      break;
  }
  const QString text = event->text();
  if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace()) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
      event->ignore();
      return;
    }
    if (count() == 0) return;
    showPopup();
    if (!droppedDown_) return;
    // A new search: what was typed in the list before does not count.
    QTableView* list = ListView();
    const QModelIndex current = list->currentIndex();
    following_ = true;
    list->keyboardSearch(QString());
    list->setCurrentIndex(current);
    following_ = false;
    list->keyboardSearch(text);
    return;
  }
  QComboBox::keyPressEvent(event);
}

// The wheel over the closed box scrolls the page it is on.
void TLookupComboBox::wheelEvent(QWheelEvent* event) { event->ignore(); }

void TLookupComboBox::FinishDropDown() {
  const int chosen = chosenRow_;
  chosenRow_ = -1;
  awaitingChoice_ = false;
  try {
    TDataSet* dataSet = LookupDataSet();
    if (dataSet && chosen >= 0) {
      MoveDataSet(chosen);
    } else if (dataSet && dataSet->BookmarkValid(rowBeforeDropDown_) && dataSet->GetBookmark() != rowBeforeDropDown_) {
      dataSet->GotoBookmark(rowBeforeDropDown_);
    }
  } catch (...) {
    if (OnCloseUp) OnCloseUp();
    throw;
  }
  if (OnCloseUp) OnCloseUp();
}

}  // namespace tai
