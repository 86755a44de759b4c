// Test helper: the operator's steps on a mapping page's binder view.
#pragma once

#include <QToolButton>

#include "common/gui/binderfrm.h"
#include "common/gui/custombinderbasefrm.h"
#include "common/gui/redbgrid.h"
#include "tests/common/gui/guifixture.h"

namespace tai::test {

inline QString Cell(const QAbstractItemView* grid, int row, int column) {
  return grid->model()->index(row, column).data().toString();
}

// The first row whose cell in the column shows the text, or -1.
inline int RowWithText(const QAbstractItemView* grid, int column, const QString& text) {
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    if (Cell(grid, row, column) == text) return row;
  return -1;
}

// Chooses a row on each side and presses "Add".
inline void AddMatch(TCustomBinderBaseFrm& page, int leftRow, int rightRow) {
  ClickRow(page.BinderFrm1()->LeftGrid(), leftRow);
  ClickRow(page.BinderFrm1()->RightGrid(), rightRow);
  QTest::mouseClick(page.BinderFrm1()->findChild<QToolButton*>("btnAdd"), Qt::LeftButton);
}

// The same, with the rows found by the text of their first column.
inline void AddMatch(TCustomBinderBaseFrm& page, const QString& left, const QString& right) {
  test::Settle();
  const int leftRow = RowWithText(page.BinderFrm1()->LeftGrid(), 0, left);
  const int rightRow = RowWithText(page.BinderFrm1()->RightGrid(), 0, right);
  ASSERT_GE(leftRow, 0) << "no left row " << left.toStdString();
  ASSERT_GE(rightRow, 0) << "no right row " << right.toStdString();
  AddMatch(page, leftRow, rightRow);
}

}  // namespace tai::test
