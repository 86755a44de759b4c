#include "common/gui/loglistview.h"

namespace tai {

void TLogListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  // The base item view's bookkeeping, then one layout at the next paint
  // instead of the tree view's work for every row.
  QAbstractItemView::rowsInserted(parent, start, end);
  scheduleDelayedItemsLayout();
}

}  // namespace tai
