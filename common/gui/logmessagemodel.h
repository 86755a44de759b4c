// The rows of the log list: one per message for the operator, each with its
// image, its column texts and a snapshot of the logger's state at the moment
// it was logged (read by the Details and Context panes). Values are read
// only when the view asks for them; there is no item object per row.
//
// The list keeps the newest messages within a memory budget: once its rows
// hold more, the oldest messages leave it (the log file keeps them), and a
// first row says so.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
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

// What the log list may hold, in bytes of its rows' texts and snapshots.
constexpr size_t kLogViewMemoryBudget = 8 * 1024 * 1024;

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
  // Past the budget, the oldest messages leave the list.
  void Append(TLogListItem item, const TLogState& state);

  // The budget (kLogViewMemoryBudget unless set) and what the rows hold now.
  void SetMemoryBudget(size_t bytes);
  size_t MemoryBudget() const { return budget_; }
  size_t MemoryUsed() const { return used_; }
  // How many messages have left the list so far.
  size_t DroppedMessages() const { return dropped_; }

  // Makes the first row, once messages have left the list: its image and
  // column texts, and the state its panes show (given the live state at that
  // moment).
  using TNoteMaker = std::function<void(TLogListItem& item, TLogState& state, const TLogState& live)>;
  void SetNoteMaker(TNoteMaker maker) { noteMaker_ = std::move(maker); }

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
    size_t cost = 0;  // what the row holds, in bytes
  };
  size_t CostOf(const Row& row) const;
  void DropOldest(const TLogState& live);
  void AddNote(const TLogState& live);

  std::deque<Row> rows_;  // never moved as it grows; the note first when there is one
  bool hasNote_ = false;
  int shownRows_ = 0;      // the rows the views know of: the first ones
  size_t budget_ = kLogViewMemoryBudget;
  size_t used_ = 0;
  size_t dropped_ = 0;
  TNoteMaker noteMaker_;
  bool showPending_ = false;
  TLogSnapshotTaker snapshots_;
  QStringList titles_;
  int imageColumn_ = 0;
  std::array<QIcon, 3> icons_;
};

}  // namespace tai
