// A drop-down list over a dataset that navigates it: choosing an entry
// moves the dataset's current row, and the box shows the dataset's current
// row. The list shows the columns given (two in the company selector).
// While the list is open, moving through it moves the dataset too, between
// OnDropDown and OnCloseUp; closing the list without choosing returns the
// dataset to the row it had before.
// Only a choice in the open list (Enter or a click) moves the dataset: over
// the closed box the arrow keys open the list, typing opens it and finds
// the entry typed, and the wheel is left to the box's parent.
#pragma once

#include <functional>
#include <vector>

#include <QComboBox>

#include "common/data/dataset.h"
#include "common/gui/datasetmodel.h"

class QTableView;

namespace tai {

class TLookupComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TLookupComboBox(QWidget* parent = nullptr);
  ~TLookupComboBox() override;

  // The list's columns; the first is the text the box shows.
  void SetColumns(const std::vector<TGridColumn>& columns);
  // The data source whose dataset the box navigates (null: none).
  void SetLookupSource(TDataSource* source);
  TDataSet* LookupDataSet() const { return model_->DataSet(); }
  TDataSetModel& Model() const { return *model_; }
  // The drop-down list, made when first needed.
  QTableView* ListView();
  bool IsDroppedDown() const { return droppedDown_; }

  // Before the list opens and after it has closed.
  std::function<void()> OnDropDown;
  std::function<void()> OnCloseUp;

  void showPopup() override;
  void hidePopup() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void ShowDataSetRow(int row);
  void MoveDataSet(int row);
  void FinishDropDown();

  TDataSetModel* model_;
  void SizeListColumns();
  QTableView* list_ = nullptr;
  std::vector<TGridColumn> columns_;
  bool droppedDown_ = false;
  bool awaitingChoice_ = false;
  bool following_ = false;
  int chosenRow_ = -1;
  TBookmark rowBeforeDropDown_ = 0;
};

}  // namespace tai
