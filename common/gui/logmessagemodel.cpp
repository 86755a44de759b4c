#include "common/gui/logmessagemodel.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>

namespace tai {

namespace {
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

void TLogMessageModel::Append(TLogListItem item, const TLogState& state) {
  rows_.push_back(Row{std::move(item), snapshots_.Take(state)});
  if (!showPending_) {
    showPending_ = true;
    QTimer::singleShot(0, this, [this] { ShowNewRows(); });
  }
}

void TLogMessageModel::ShowNewRows() {
  showPending_ = false;
  const int rows = static_cast<int>(rows_.size());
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
