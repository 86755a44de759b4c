// A dataset as a Qt item model: a data link of a data source that follows
// every event of its dataset (the cursor moving, values changing, rows
// added, deleted, filtered or reordered, the dataset opening or closing)
// and reads values only when a view asks for them. Its columns come from a
// column list, or are the dataset's visible fields. The vertical header is
// the indicator column: it marks the current row, and whether that row is
// being edited or inserted.
#pragma once

#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>

#include "common/data/dataset.h"
#include "common/recomp/gridcolumns.h"

namespace tai {

class TDataSetModel : public QAbstractTableModel, public TDataLink {
  Q_OBJECT

 public:
  explicit TDataSetModel(QObject* parent = nullptr);
  ~TDataSetModel() override;

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  // The dataset shown: the source's, when it is open; else none.
  TDataSet* DataSet() const;

  // The column list; empty: every visible field of the dataset.
  void SetColumns(std::vector<TGridColumn> columns);
  const std::vector<TGridColumn>& ColumnList() const { return columnList_; }
  // The columns as shown.
  const std::vector<TGridColumn>& Columns() const { return columns_; }
  // The field of a column; null when the dataset has no such field.
  TField* ColumnField(int column) const;

  // Shows a field as a check box, checked for the first value and
  // unchecked for the second ("Y;N").
  void SetCheckBoxField(const std::string& fieldName, const std::string& checkedValues);
  const std::string& CheckBoxField() const { return checkField_; }
  // Sort fields drawn blue on yellow, with arrows in the titles.
  void SetSortable(bool sortable);
  // The colour of the grid's cells, of which blob cells get 5/6.
  void SetBaseColour(const QColor& colour) { baseColour_ = colour; }

  // The dataset's current row in the model (-1: none).
  int CurrentRow() const;
  // True while the views are being told of a change the dataset has made
  // already: what a view does with its own current row meanwhile (moving
  // it off a removed row) is no move of the dataset's.
  bool ApplyingChange() const { return applying_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The dataset's cursor moved, or its rows changed (the row is the
  // current one after the change).
  void CurrentRowMoved(int row);
  // Anything of the dataset changed.
  void DataSetEvent();
  // The rows are about to be replaced / were replaced (after a change of
  // rows, order, filter or dataset).
  void RowsAboutToChange();
  void RowsChanged();

 private:
  void DataEvent(TDataSource& source, TDataEvent event) override;
  void RowChanged(TDataSource& source, const TRowChange& change) override;
  void Reset();
  void SourceDestroyed(TDataSource& source) override;
  void Rebuild();
  QVariant CellText(const TField& field, int row) const;
  QVariant CheckState(const TField& field, int row) const;

  TDataSource* source_ = nullptr;
  std::vector<TGridColumn> columnList_;
  std::vector<TGridColumn> columns_;
  std::vector<int> fieldIndexes_;  // per column; -1 when absent
  std::vector<int> sortDirection_;  // per column: 0 none, 1 ascending, -1 descending
  std::string checkField_;
  std::string checkedValue_ = "Y", uncheckedValue_ = "N";
  bool sortable_ = false;
  QColor baseColour_ = Qt::white;
  int shownRows_ = 0;  // the rows the views were told of
  bool applying_ = false;
};

}  // namespace tai
