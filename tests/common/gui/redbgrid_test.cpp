// The data grid offscreen, used as an operator uses it: title clicks, the
// locate and filter dialogs, rows clicked and the dataset's cursor.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "common/gui/filterdialog.h"
#include "common/gui/locatedialog.h"
#include "common/gui/redbgrid.h"
#include "common/recomp/datasethelpers.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

// Runs an action on the modal dialog of a class once it is open.
template <class Dialog>
void WhenOpen(std::function<void(Dialog&)> action) {
  // A modal dialog blocks the call that opens it, so this must be queued before the key press or
  // click. The zero timer then fires inside the dialog's own event loop. The action is captured by
  // copy because WhenOpen has returned by then.
  QTimer::singleShot(0, [action] {
    auto dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    // A fatal assertion returns from this lambda only: with another dialog or none open, the
    // action is skipped and the test body still goes on.
    ASSERT_NE(dialog, nullptr);
    action(*dialog);
  });
}

// Five rows shown in a real grid, in the order they were appended. Tests count on that order: row
// 2 is Blue Fin (20), row 3 Anchor Bar (21), row 4 Zeta Diner (30). The two Heron names differ in
// case so that case-insensitive matching can be told from exact matching.
class GridTest : public ::testing::Test {
 protected:
  explicit GridTest(TDataSetFlavour flavour = TDataSetFlavour::ClientDataSet) : ds(flavour) {
    ds.AddFieldDef("CO_NBR", TFieldType::ftInteger).DisplayLabel = "Number";
    ds.AddFieldDef("NAME", TFieldType::ftString, 40).DisplayLabel = "Name";
    ds.AddFieldDef("CITY", TFieldType::ftString, 20).DisplayLabel = "City";
    ds.CreateDataSet();
    const std::tuple<int, const char*, const char*> rows[] = {
        {10, "Heron Grill", "Boston"}, {11, "heron downtown", "Boston"}, {20, "Blue Fin", "Salem"},
        {21, "Anchor Bar", "Salem"},   {30, "Zeta Diner", "Lynn"}};
    for (const auto& [number, name, city] : rows) AppendValues(ds, "CO_NBR;NAME;CITY", Variant::Array({number, name, city}));
    ds.First();
    source.SetDataSet(&ds);
    grid.SetDataSource(&source);
    grid.resize(500, 300);
    grid.show();
    // EXPECT rather than ASSERT: a fatal assertion returns from its function, which a constructor
    // does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
  }
  // Detaches the grid while the source and the dataset are still alive; the members are destroyed
  // only after this body.
  ~GridTest() override { grid.SetDataSource(nullptr); }

  // Takes the model's column number, which still finds the title after columns are moved. The
  // click lands in the middle of the title, because near an edge the header would take it for a
  // resize.
  void ClickTitle(int column, Qt::KeyboardModifiers modifiers = {}) {
    QHeaderView* header = grid.horizontalHeader();
    const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, point);
  }
  // The grid takes the dataset's current row when the event loop runs.
  static void Settle() { test::Settle(); }
  // Clicks in column 1, so with the default columns the current cell becomes the row's Name.
  void ClickRow(int row) { test::ClickRow(&grid, row, 1); }
  QString Cell(int row, int column) const { return grid.model()->index(row, column).data().toString(); }
  // Gives the sort as "all sort fields/descending ones": "NAME;CITY/NAME" is Name descending, then
  // City ascending, and an empty part after the slash means that all are ascending.
  std::string Sort() const {
    std::string fields, desc;
    GetCurrentSort(ds, fields, desc);
    return fields + "/" + desc;
  }

  test::GuiFixture::ScopedDialogs dialogs;
  TDataSet ds;
  TDataSource source;
  TReDBGrid grid;
};

TEST_F(GridTest, ColumnsAreTheVisibleFieldsOrTheColumnListWithTheirTitles) {
  EXPECT_EQ(grid.model()->columnCount(), 3);
  EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "Name");
  // The parts of a line are separated by tabs, the field name first and the title third. The list
  // sets the order of the columns too, so Name comes before Number here.
  grid.SetColumnLines({"NAME\t10\tCompany\tT", "CO_NBR\t0\tNo.\tT", "MISSING\t5\tGone\tF"});
  // The unknown field keeps its column, so the count is three both before and after; the titles
  // below show that the list was taken.
  EXPECT_EQ(grid.model()->columnCount(), 3);
  EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "Company");
  EXPECT_EQ(Cell(0, 0), "Heron Grill");
  EXPECT_EQ(Cell(0, 1), "10");
  EXPECT_EQ(Cell(0, 2), "");  // a field the dataset does not have shows nothing
}

TEST_F(GridTest, TitleClicksSortAscendingThenDescendingAndCtrlKeepsTheOthers) {
  ClickTitle(1);
  EXPECT_EQ(Sort(), "NAME/");
  EXPECT_EQ(Cell(0, 1), "Anchor Bar");
  EXPECT_FALSE(grid.model()->headerData(1, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(grid.model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
  // Sort columns are blue on yellow.
  EXPECT_EQ(grid.model()->index(2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
  EXPECT_EQ(grid.model()->index(2, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
  // A column outside the sort gives no colour of its own, so the view draws it as usual.
  EXPECT_FALSE(grid.model()->index(2, 0).data(Qt::BackgroundRole).isValid());

  ClickTitle(1);
  EXPECT_EQ(Sort(), "NAME/NAME");
  EXPECT_EQ(Cell(0, 1), "Zeta Diner");
  // City joins at the end, ascending, while Name keeps both its place and its descending order.
  ClickTitle(2, Qt::ControlModifier);
  EXPECT_EQ(Sort(), "NAME;CITY/NAME");
  ClickTitle(0);  // without Ctrl the others leave
  EXPECT_EQ(Sort(), "CO_NBR/");
  // Switching sorting off stops further title clicks but leaves the present sort in force.
  grid.SetSorting(false);
  ClickTitle(1);
  EXPECT_EQ(Sort(), "CO_NBR/");
}

TEST_F(GridTest, OnGetSortFieldChoosesTheFieldATitleSortsBy) {
  // The handler gets the clicked column's field by reference and may replace it; a field left
  // alone sorts as itself.
  grid.OnGetSortField = [](std::string& field) {
    if (field == "NAME") field = "CITY";
  };
  ClickTitle(1);
  EXPECT_EQ(Sort(), "CITY/");
}

TEST_F(GridTest, TheGridAndTheDataSetCursorFollowEachOther) {
  ClickRow(2);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Blue Fin");
  EXPECT_EQ(grid.model()->headerData(2, Qt::Vertical).toString(), "\u25B6");
  EXPECT_EQ(grid.model()->headerData(1, Qt::Vertical).toString(), "");
  // The grid follows a move of the dataset only when the event loop runs, hence Settle before
  // looking at the current row.
  ds.Locate("CO_NBR", 30);
  Settle();
  EXPECT_EQ(grid.currentIndex().row(), 4);
  EXPECT_EQ(grid.SelectedBookmarks(), std::vector<TBookmark>{ds.GetBookmark()});
  ds.Edit();
  EXPECT_EQ(grid.model()->headerData(4, Qt::Vertical).toString(), "I");
  // The grid shows the value before it is posted, and Cancel brings the old one back.
  ds.FieldByName("NAME").SetValue("Zeta Cafe");
  EXPECT_EQ(Cell(4, 1), "Zeta Cafe");
  ds.Cancel();
  EXPECT_EQ(Cell(4, 1), "Zeta Diner");
  // The keyboard moves the cursor too.
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_Up);
  EXPECT_EQ(ds.FieldByName("CO_NBR").AsInteger(), 21);
}

TEST_F(GridTest, TheSelectionOfRowsThatGoIsDropped) {
  ClickRow(0);
  ASSERT_EQ(grid.SelectedBookmarks().size(), 1u);
  // The chosen row 0 is in Boston, so this filter takes it out of view.
  ds.SetFilter("CITY = 'Salem'");
  ds.SetFiltered(true);
  Settle();
  // The selection may be empty or may have moved to the new current row. Either will do, as long
  // as each bookmark left still has a position in the view.
  EXPECT_TRUE(grid.SelectedBookmarks().size() <= 1u);
  for (TBookmark bookmark : grid.SelectedBookmarks()) EXPECT_GE(ds.ViewPosition(bookmark), 0);
  ds.SetFiltered(false);
  ClickRow(3);
  const std::vector<TBookmark> chosen = grid.SelectedBookmarks();
  // Sorting by Name moves Anchor Bar from row 3 to row 0. The bookmarks stay equal because they
  // name the record, not its position.
  ClickTitle(1);  // reordered: the row stays chosen
  Settle();
  EXPECT_EQ(grid.SelectedBookmarks(), chosen);
}

TEST_F(GridTest, TheTooltipTellsTheRecordCount) {
  EXPECT_EQ(grid.RecordCountHint(), "Record Count: 5");
  grid.setToolTip("Companies of the client");
  EXPECT_EQ(grid.RecordCountHint(), "Record Count: 5; Companies of the client");
  grid.RecordCountHintEnabled = false;
  EXPECT_EQ(grid.RecordCountHint(), "Companies of the client");
}

// Ctrl+C copies the current cell; Ctrl+Shift+C every row in view (the
// filter and the sort as shown) under the titles, in the columns as they are
// shown, each cell one spreadsheet cell. Both are in the context menu.
TEST_F(GridTest, CopyTakesTheCurrentCellOrEveryRowInViewForASpreadsheet) {
  // A tab or line break inside a value would split the cell in a spreadsheet; the copies below
  // have a space in place of each.
  AppendValues(ds, "CO_NBR;NAME;CITY", Variant::Array({40, "Two\tparts\nname", "Lynn"}));
  ds.SetFilter("CITY = 'Lynn'");
  ds.SetFiltered(true);
  // Sorted by Name, "Two parts name" comes before "Zeta Diner", so row 1 below is Zeta Diner.
  ClickTitle(1);
  Settle();
  grid.activateWindow();
  // Keyboard shortcuts work only in the active window, so the key presses have to wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
  grid.setFocus();
  ClickRow(1);
  QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Zeta Diner");
  QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Number\tName\tCity\n40\tTwo parts name\tLynn\n30\tZeta Diner\tLynn\n");

  // The copied text follows the columns as seen: Name now stands first and the hidden City is left
  // out, although the model's own order is unchanged.
  grid.horizontalHeader()->moveSection(1, 0);
  grid.setColumnHidden(2, true);
  EXPECT_EQ(grid.AllRowsText(), "Name\tNumber\nTwo parts name\t40\nZeta Diner\t30\n");
  ds.SetFilter("CITY = 'Nowhere'");
  Settle();
  // With no row in view the titles are still copied, while the current cell gives an empty text.
  EXPECT_EQ(grid.AllRowsText(), "Name\tNumber\n");
  EXPECT_EQ(grid.CurrentCellText(), "");

  // With this policy Qt builds the context menu from the widget's actions, so being in that list
  // is enough to be in the menu.
  EXPECT_EQ(grid.contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_TRUE(grid.actions().contains(grid.CopyAction()));
  EXPECT_TRUE(grid.actions().contains(grid.CopyAllRowsAction()));
}

TEST_F(GridTest, CtrlFLocatesARowByAColumnsValue) {
  WhenOpen<TLocateDialog>([](TLocateDialog& dialog) {
    // Part of the value in another case is enough: "SAL" finds Salem. First stops at Blue Fin (row
    // 2) and Next at Anchor Bar (row 3).
    QTest::keyClicks(dialog.findChild<QLineEdit*>("edValue"), "SAL");
    dialog.findChild<QComboBox*>("cbField")->setCurrentIndex(2);  // City
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnFirst"), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnNext"), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  });
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Anchor Bar");  // the second Salem row
  EXPECT_EQ(grid.currentIndex().row(), 3);
}

TEST_F(GridTest, TheFilterDialogFiltersAndOpensAgainOnItsOwnFilter) {
  WhenOpen<TFilterDialog>([](TFilterDialog& dialog) {
    // The dialog's table has a row per field, with the title in column 0 and the value to look for
    // in column 1.
    QTableWidget* values = dialog.Grid();
    EXPECT_EQ(values->item(1, 0)->text(), "Name");
    values->setCurrentCell(1, 1);
    // This key also becomes the first letter of the value, so only "eron" is typed into the editor
    // afterwards.
    QTest::keyClick(values, Qt::Key_H);  // typing opens the cell's editor
    auto editor = values->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "eron");
    EXPECT_EQ(editor->text(), "HERON");      // typed in upper case
    QTest::keyClick(editor, Qt::Key_Return);  // Enter presses "Ok"
  });
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_R, Qt::ControlModifier);
  // A partial match is written with "0=0" in front and wildcards around the value; an exact match,
  // further down, with "1=1" and no wildcards.
  EXPECT_EQ(ds.Filter(), "0=0 AND NAME like '%HERON%'");
  EXPECT_TRUE(ds.Filtered());
  EXPECT_TRUE(ds.FilterCaseInsensitive());
  EXPECT_EQ(grid.model()->rowCount(), 2);
  EXPECT_TRUE(grid.FilterButton()->property("filtered").toBool());

  // Opened again, the dialog shows the filter it built; "Exact Match" and a
  // cleared value change it.
  WhenOpen<TFilterDialog>([](TFilterDialog& dialog) {
    // The value is read back from the filter text without its wildcards.
    EXPECT_EQ(dialog.Grid()->item(1, 1)->text(), "HERON");
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("cbExactMatch")->isChecked());
    // Empties the Name value, so that City is the only condition in the new filter.
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnClearAll"), Qt::LeftButton);
    dialog.Grid()->item(2, 1)->setText("SALEM");
    dialog.findChild<QCheckBox*>("cbExactMatch")->setChecked(true);
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
  });
  grid.FilterButton()->click();
  EXPECT_EQ(ds.Filter(), "1=1 AND CITY like 'SALEM'");
  EXPECT_EQ(grid.model()->rowCount(), 2);  // case-insensitive

  WhenOpen<TFilterDialog>([](TFilterDialog& dialog) {
    EXPECT_EQ(dialog.Grid()->item(2, 1)->text(), "SALEM");
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("cbExactMatch")->isChecked());
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnClearAll"), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
  });
  // The click returns only after the dialog has closed, so the filter can be checked at once. With
  // all values empty, "Ok" removes the filter and all five rows return.
  grid.FilterButton()->click();
  EXPECT_EQ(ds.Filter(), "");
  EXPECT_FALSE(ds.Filtered());
  EXPECT_FALSE(grid.FilterButton()->property("filtered").toBool());
  EXPECT_EQ(grid.model()->rowCount(), 5);
}

TEST_F(GridTest, EscapeInTheFilterDialogChangesNothing) {
  WhenOpen<TFilterDialog>([](TFilterDialog& dialog) {
    // A value is entered first, so that Escape has something to discard.
    dialog.Grid()->item(0, 1)->setText("10");
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  grid.FilterButton()->click();
  EXPECT_FALSE(ds.Filtered());
  EXPECT_EQ(ds.Filter(), "");
}

TEST_F(GridTest, WhileARowIsEditedTheFilterDialogIsRefused) {
  ds.Edit();
  grid.setFocus();
  // No WhenOpen here: the refusal comes as a message before any filter dialog opens.
  QTest::keyClick(&grid, Qt::Key_R, Qt::ControlModifier);
  ASSERT_EQ(dialogs.dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs.dialogs->shown[0].text, "You have to Post or Cancel your changes first");
  // The refusal neither posts nor cancels the edit; that stays with the operator.
  EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
  ds.Cancel();
}

// The same rows and helpers over the in-memory flavour of the dataset, whose filters use * where
// the other uses %.
class MemTableGridTest : public GridTest {
 protected:
  MemTableGridTest() : GridTest(TDataSetFlavour::MemTable) {}
};

TEST_F(MemTableGridTest, TheInMemoryTableGetsItsOwnWildcards) {
  // A filter set by code, without the "0=0" that the dialog writes; the dialog still finds the
  // Name value in it.
  ds.SetFilter("NAME like '*Bar*'");
  ds.SetFiltered(true);
  WhenOpen<TFilterDialog>([](TFilterDialog& dialog) {
    EXPECT_EQ(dialog.Grid()->item(1, 1)->text(), "Bar");
    dialog.Grid()->item(1, 1)->setText("FIN");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
  });
  grid.FilterButton()->click();
  EXPECT_EQ(ds.Filter(), "0=0 AND NAME like '*FIN*'");
  EXPECT_EQ(grid.model()->rowCount(), 1);
}

TEST(GridRows, AFlagFieldShowsAsACheckBox) {
  TDataSet ds;
  ds.AddFieldDef("CODE", TFieldType::ftString, 6);
  ds.AddFieldDef("ACTIVE", TFieldType::ftString, 1);
  ds.CreateDataSet();
  AppendValues(ds, "CODE;ACTIVE", Variant::Array({"A", "Y"}));
  AppendValues(ds, "CODE;ACTIVE", Variant::Array({"B", "N"}));
  AppendValues(ds, "CODE;ACTIVE", Variant::Array({"C", ""}));
  TDataSource source(&ds);
  TReDBGrid grid;
  grid.SetDataSource(&source);
  // The checked value comes first, then the unchecked one. An empty value, as in the third row,
  // shows unchecked too.
  grid.Model().SetCheckBoxField("ACTIVE", "Y;N");
  const QAbstractItemModel* model = grid.model();
  EXPECT_EQ(model->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(model->index(1, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(model->index(2, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_FALSE(model->index(0, 1).data(Qt::DisplayRole).isValid());  // the box alone, no "Y"
  EXPECT_EQ(model->index(0, 1).data(Qt::AccessibleTextRole).toString(), "Yes");
  EXPECT_FALSE(model->index(0, 0).data(Qt::CheckStateRole).isValid());
  grid.SetDataSource(nullptr);
}

TEST(GridRows, FiftyThousandRowsAreReadOnlyWhenShown) {
  TDataSet ds;
  ds.AddFieldDef("N", TFieldType::ftInteger);
  ds.CreateDataSet();
  ds.DisableControls();
  for (int i = 0; i < 50000; ++i) AppendValues(ds, "N", i);
  ds.EnableControls();
  TDataSource source(&ds);
  TReDBGrid grid;
  grid.SetDataSource(&source);
  grid.resize(300, 400);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  EXPECT_EQ(grid.model()->rowCount(), 50000);
  // The bound is far below the row count, so a widget made for each row would break it at once.
  EXPECT_LT(grid.findChildren<QWidget*>().size(), 25);  // no widget per row
  grid.scrollToBottom();
  // The dataset moves its cursor here and the grid follows in the event loop. N counts from 0, so
  // the last row and its value are both 49999.
  ds.Last();
  QTest::qWait(0);
  EXPECT_EQ(grid.currentIndex().row(), 49999);
  EXPECT_EQ(grid.model()->index(49999, 0).data().toString(), "49999");
  grid.SetDataSource(nullptr);
}

}  // namespace
}  // namespace tai
