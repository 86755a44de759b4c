// The log list: a tree view of one level whose new rows, which come at the
// end and in great numbers while work runs, are laid out when the list is
// next painted rather than one by one as they come.
#pragma once

#include <QTreeView>

namespace tai {

class TLogListView : public QTreeView {
  Q_OBJECT

 public:
  using QTreeView::QTreeView;

 protected:
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
};

}  // namespace tai
