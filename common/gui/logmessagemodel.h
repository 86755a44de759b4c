// The rows of the log list: one per message for the operator, each with its
// image, its column texts and a snapshot of the logger's state at the moment
// it was logged (read by the Details and Context panes). Values are read
// only when the view asks for them; there is no item object per row.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include "common/logging/logviewtext.h"

namespace tai {

// One list row as the fill event sees it.
struct TLogListItem {
  int ImageIndex = -1;             // 0 error, 1 warning, 2 information; -1 none
  std::vector<std::string> Cells;  // the texts of the columns, from the first;
                                   // none: the first column shows the message's text
};

// The image of a message kind: exceptions and errors 0, warnings 1, events
// 2; none for debug messages.
int LogImageIndex(TLogMessageKind kind);

class TLogMessageModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TLogMessageModel(QObject* parent = nullptr);

  // The column titles; the image shows in imageColumn.
  void SetColumns(const QStringList& titles, int imageColumn = 0);
  int ImageColumn() const { return imageColumn_; }

  // Adds a row for the message just logged in the state. The views hear of
  // new rows in one go, when the event loop runs or on ShowNewRows: a long
  // operation logs thousands of messages without the views counting each.
  void Append(TLogListItem item, const TLogState& state);
  // Tells the views of the rows added since they last heard.
  void ShowNewRows();
  const TLogListItem& ItemAt(int row) const { return rows_[static_cast<size_t>(row)].item; }
  // The text a cell shows.
  std::string CellText(int row, int column) const;
  // The state at the moment the row's message was logged.
  TLogState StateAt(int row) const { return rows_[static_cast<size_t>(row)].snapshot.State(); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  struct Row {
    TLogListItem item;
    TLogSnapshot snapshot;
  };
  std::deque<Row> rows_;  // never moved as it grows
  int shownRows_ = 0;      // the rows the views know of
  bool showPending_ = false;
  TLogSnapshotTaker snapshots_;
  QStringList titles_;
  int imageColumn_ = 0;
  std::array<QIcon, 3> icons_;
};

}  // namespace tai
