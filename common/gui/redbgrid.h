// The data grid of every grid of the program: a table view over a dataset
// (through a data source) that sorts by a click on a column title (Ctrl
// keeps the other sort fields), shows sort arrows and paints sort columns
// blue on yellow, tells the record count as its tooltip, locates a row
// (Ctrl+F), filters the rows through the filter dialog (Ctrl+R or the
// filter button in the indicator column's title cell) and copies the current
// cell (Ctrl+C) or every row in view (Ctrl+Shift+C), also from its context
// menu. Tab and Shift+Tab never change the current row: they go on to the
// next or previous control, or, with TabMovesBetweenColumns, to the next or
// previous column of the same row and on to the next control from the row's
// ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QTableView>

#include "common/data/dataset.h"
#include "common/gui/datasetmodel.h"
#include "common/recomp/gridcolumns.h"

class QAction;
class QToolButton;

namespace tai {

class TReDBGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TReDBGrid(QWidget* parent = nullptr);

  // Ctrl+F opens the locate dialog.
  bool LocateDlg = true;
  // The tooltip tells the record count.
  bool RecordCountHintEnabled = true;
  // Title clicks sort (on by default).
  bool Sorting() const { return sorting_; }
  void SetSorting(bool sorting);
  // The filter button and Ctrl+R.
  bool FilterDlg() const { return filterDlg_; }
  void SetFilterDlg(bool filterDlg);
  // Tab and Shift+Tab move between the columns of the current row before
  // they leave the grid (off: they leave it at once).
  bool TabMovesBetweenColumns() const { return tabMovesBetweenColumns_; }
  void SetTabMovesBetweenColumns(bool moves) { tabMovesBetweenColumns_ = moves; }
  // May replace the field a title click sorts by.
  std::function<void(std::string& fieldName)> OnGetSortField;

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return model_->DataSource(); }
  TDataSet* DataSet() const { return model_->DataSet(); }
  TDataSetModel& Model() const { return *model_; }

  // The column list (empty: every visible field); widths are in
  // characters, 0 lets the grid choose.
  void SetColumns(const std::vector<TGridColumn>& columns);
  void SetColumnLines(const std::vector<std::string>& lines);

  // The bookmarks of the selected rows, in selection order.
  std::vector<TBookmark> SelectedBookmarks() const;
  void ClearRowSelection();

  // The title click of a column: sorts by its field (or the one
  // OnGetSortField names), keeping the other sort fields with keepOthers.
  void SortByColumn(int column, bool keepOthers);
  // The filter button: the filter dialog over the grid's columns.
  void ShowFilterDialog();
  // Ctrl+F: the locate dialog over the grid's columns.
  void ShowLocateDialog();
  QToolButton* FilterButton() const { return filterButton_; }
  // The tooltip the grid shows: "Record Count: N", before its own tooltip.
  QString RecordCountHint() const;

  // The text "Copy" puts on the clipboard: the current cell as shown (a
  // check box as Yes or No).
  QString CurrentCellText() const;
  // The text "Copy all rows" puts on the clipboard: a line of the column
  // titles, then every row in view, in the grid's order and columns, the
  // cells separated by tabs, as a spreadsheet pastes them.
  QString AllRowsText() const;
  QAction* CopyAction() const { return copyAction_; }
  QAction* CopyAllRowsAction() const { return copyAllRowsAction_; }

 signals:
  // Anything of the dataset changed (rows, cursor, values, state).
  void DataChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void updateGeometries() override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void FollowDataSetCursor();
  void ShowDataSetCursor();
  void ApplyColumnWidths();
  void UpdateFilterButton();
  std::vector<std::string> FilterEntries() const;
  void RememberSelection();
  void RestoreSelection();
  std::vector<int> ShownColumns() const;
  QString CellText(int row, int column) const;

  TDataSetModel* model_;
  QToolButton* filterButton_;
  QAction* copyAction_;
  QAction* copyAllRowsAction_;
  bool sorting_ = true;
  bool filterDlg_ = true;
  bool tabMovesBetweenColumns_ = false;
  bool following_ = false;
  bool followPending_ = false;
  std::vector<TGridColumn> shownColumns_;
  Qt::KeyboardModifiers titleReleaseModifiers_;
  std::vector<TBookmark> selectionBeforeChange_;
};

}  // namespace tai
