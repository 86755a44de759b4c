/*
 * Stores log messages as rows at once and tells the views of them later. Append takes a snapshot,
 * adds the row's cost to used_, drops old rows past the budget and queues one ShowNewRows. Until
 * that runs, rows_ may be longer than shownRows_, which is what rowCount reports; code that
 * changes rows_ must keep shownRows_ equal to the number of leading rows the views were told of.
 * Once rows have been dropped, row 0 is a note that the budget does not count.
 */
#include "common/gui/logmessagemodel.h"

#include <algorithm>

#include <QApplication>
#include <QStyle>
#include <QTimer>

namespace tai {

namespace {
// Indexed by ImageIndex, in the same order as icons_ and the numbers LogImageIndex returns.
const char* const kImageNames[] = {"Error", "Warning", "Information"};
}

int LogImageIndex(TLogMessageKind kind) {
  switch (kind) {
    case TLogMessageKind::lmException:
    case TLogMessageKind::lmError:
      return 0;
    case TLogMessageKind::lmWarning:
      return 1;
    case TLogMessageKind::lmEvent:
      return 2;
    case TLogMessageKind::lmDebug:
      break;
  }
  return -1;
}

TLogMessageModel::TLogMessageModel(QObject* parent) : QAbstractTableModel(parent) {
  // The style's message icons, read once for every log view.
  QStyle* style = QApplication::style();
  static const std::array<QIcon, 3> icons = {style->standardIcon(QStyle::SP_MessageBoxCritical),
                                             style->standardIcon(QStyle::SP_MessageBoxWarning),
                                             style->standardIcon(QStyle::SP_MessageBoxInformation)};
  icons_ = icons;
  titles_ = {QStringLiteral("Brief")};
}

void TLogMessageModel::SetColumns(const QStringList& titles, int imageColumn) {
  beginResetModel();
  titles_ = titles;
  imageColumn_ = imageColumn;
  endResetModel();
}

// Takes effect with the next Append; no rows are dropped here.
void TLogMessageModel::SetMemoryBudget(size_t bytes) { budget_ = bytes; }

// What a row holds, roughly: its texts, and the blocks its snapshot does not
// share with the row before.
size_t TLogMessageModel::CostOf(const Row& row) const {
  size_t cost = sizeof(Row) + row.snapshot.Message.Text.size() + row.snapshot.Message.Details.size();
  for (const std::string& cell : row.item.Cells) cost += sizeof(cell) + cell.size();
  const TLogSnapshot::TBlocks* previous = rows_.empty() ? nullptr : rows_.back().snapshot.Blocks.get();
  const TLogSnapshot::TBlocks* blocks = row.snapshot.Blocks.get();
  if (!blocks || blocks == previous) return cost;
  cost += sizeof(*blocks) + blocks->size() * sizeof(blocks->front());
  for (size_t i = 0; i < blocks->size(); ++i) {
    // Blocks are compared by pointer, place by place: after a row with blocks A and B, a row with
    // A and C is charged for C alone, plus its own list.
    if (previous && i < previous->size() && (*previous)[i] == (*blocks)[i]) continue;
    const TLogBlock& block = *(*blocks)[i];
    cost += sizeof(block) + block.Name.size();
    for (const TLogBlockContextItem& item : block.Context) cost += sizeof(item) + item.Tag.size() + item.Value.size();
  }
  return cost;
}

void TLogMessageModel::Append(TLogListItem item, const TLogState& state) {
  Row row{std::move(item), snapshots_.Take(state)};
  // Costed before it is pushed, while rows_.back() is still the row before it, which CostOf
  // compares with.
  row.cost = CostOf(row);
  used_ += row.cost;
  rows_.push_back(std::move(row));
  if (used_ > budget_) DropOldest(state);
  // One timer serves all appends until ShowNewRows runs, so a thousand messages in a row queue a
  // single call.
  if (!showPending_) {
    showPending_ = true;
    QTimer::singleShot(0, this, [this] { ShowNewRows(); });
  }
}

// Drops the oldest messages down to three quarters of the budget, so that a
// long run of messages drops rows now and then, not one by one; the newest
// message always stays. The views hear of the rows they knew of leaving.
void TLogMessageModel::DropOldest(const TLogState& live) {
  const size_t first = hasNote_ ? 1 : 0;
  // With the default budget of 8 MiB, rows leave until at most 6 MiB remain or only the newest
  // message is left.
  const size_t target = budget_ - budget_ / 4;
  size_t count = 0;
  size_t freed = 0;
  while (used_ - freed > target && rows_.size() - first - count > 1) freed += rows_[first + count++].cost;
  if (count == 0) return;
  // Only rows the views know of may be announced as removed. With a note, five shown rows and
  // seven to drop, known is 5 - 1 = 4: rows 1 to 4 are announced, the other three go silently, and
  // shownRows_ falls to 1.
  const int known = std::clamp(shownRows_ - static_cast<int>(first), 0, static_cast<int>(count));
  if (known > 0) beginRemoveRows({}, static_cast<int>(first), static_cast<int>(first) + known - 1);
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(first),
              rows_.begin() + static_cast<std::ptrdiff_t>(first + count));
  used_ -= freed;
  dropped_ += count;
  if (known > 0) {
    shownRows_ -= known;
    endRemoveRows();
  }
  // Comes after endRemoveRows, since one change of the rows must be finished before the next
  // begins.
  if (!hasNote_) AddNote(live);
}

// The first row, which says that older messages have left the list.
void TLogMessageModel::AddNote(const TLogState& live) {
  Row note;
  note.item.ImageIndex = 2;
  TLogState state;
  if (noteMaker_) {
    noteMaker_(note.item, state, live);
  } else {
    state.Blocks.emplace_back();
    state.Blocks.back().Messages.push_back(OlderMessagesNote("", budget_));
  }
  TLogSnapshotTaker taker;  // the note shares nothing with the messages' rows
  note.snapshot = taker.Take(state);
  // The views hear of the note at once, because it goes in front of the rows they know; shownRows_
  // grows with it.
  beginInsertRows({}, 0, 0);
  rows_.push_front(std::move(note));
  hasNote_ = true;
  ++shownRows_;
  endInsertRows();
}

void TLogMessageModel::ShowNewRows() {
  showPending_ = false;
  const int rows = static_cast<int>(rows_.size());
  // Nothing is left to tell when a direct call came before the timer's. With 10 rows of which 7
  // are shown, rows 7 to 9 are announced.
  if (rows == shownRows_) return;
  beginInsertRows({}, shownRows_, rows - 1);
  shownRows_ = rows;
  endInsertRows();
}

std::string TLogMessageModel::CellText(int row, int column) const {
  const Row& entry = rows_[static_cast<size_t>(row)];
  if (entry.item.Cells.empty()) return column == 0 ? entry.snapshot.Message.Text : std::string();
  const size_t cell = static_cast<size_t>(column);
  return cell < entry.item.Cells.size() ? entry.item.Cells[cell] : std::string();
}

int TLogMessageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int TLogMessageModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant TLogMessageModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TLogListItem& item = ItemAt(index.row());
  // The range check guards the lookups in both icons_ and kImageNames, as a fill event may set any
  // number.
  const bool imageCell = index.column() == imageColumn_ && item.ImageIndex >= 0 && item.ImageIndex < 3;
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(CellText(index.row(), index.column()));
    case Qt::DecorationRole:
      if (imageCell) return icons_[static_cast<size_t>(item.ImageIndex)];
      return {};
    case Qt::ToolTipRole:
      if (imageCell) return QString::fromLatin1(kImageNames[item.ImageIndex]);
      return {};
    case Qt::AccessibleTextRole: {
      // A cell that shows only the image is read out as its kind.
      QVariant text = data(index, Qt::DisplayRole);
      if (imageCell && text.toString().isEmpty()) return QString::fromLatin1(kImageNames[item.ImageIndex]);
      return text;
    }
    default:
      return {};
  }
}

QVariant TLogMessageModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles_.size())
    return titles_[section];
  return {};
}

}  // namespace tai
