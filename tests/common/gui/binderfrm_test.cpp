// The binder view offscreen over a real binding keeper: captions and
// columns, Add, Remove and Remove All through their buttons, the question
// before removing all, the resize rule, the right grid following a
// suggestion and Auto-map from the keyboard.
#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>

#include "common/binder/bindings.h"
#include "common/binder/textautomapper.h"
#include "common/gui/binderfrm.h"
#include "common/gui/qtdialogs.h"
#include "common/gui/redbgrid.h"
#include "tests/common/binder/binderfixture.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

// Drives a binder view by clicks and keys over two filled tables joined by a real binding keeper,
// and checks what the grids then show. The constructor fills the tables and shows the frame, but
// the view is linked only when a test calls Bind, and a second Bind replaces the keeper. Questions
// and messages go to the scripted dialogs, so a test sets the answer before the click that asks.
// The view takes changes of its data when the event loop runs, hence the Settle calls between an
// action and some of the checks.
class BinderViewTest : public ::testing::Test {
 protected:
  BinderViewTest() {
    test::MakeAlohaFields(aloha);
    test::MakeCompanyEDs(eds);
    frame.resize(800, 600);
    frame.show();
    // The clicks and key presses of the tests need a window that is really on show, so the
    // constructor waits for it.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
  // The keeper unlinks itself from the view when it goes, so it is released while the frame and
  // both tables still exist.
  ~BinderViewTest() override { keeper.reset(); }

  // Everything is set on the keeper before SetTablesOpened. Empty stored text means starting
  // without matches, and a null mapper leaves the keeper without an auto-mapper. On a second call
  // the assignment releases the old keeper, which unlinks the view before the new one is linked to
  // it.
  void Bind(const std::string& stored = "", std::shared_ptr<IAutoMapper> mapper = nullptr) {
    keeper = CreateBindingKeeper(EDCodeBinding, TDataSetFlavour::ClientDataSet);
    keeper->SetDataSets(&aloha, &eds);
    if (mapper) keeper->SetAutoMapper(mapper);
    keeper->SetVisualBinder(frame.VisualBinder());
    keeper->SetMatchTableData(stored);
    keeper->SetTablesOpened(true);
    Settle();
  }
  static void Settle() { test::Settle(); }
  static void ClickRow(TReDBGrid* grid, int row) { test::ClickRow(grid, row); }
  // The button is looked up by its Qt object name, which must match exactly.
  void Click(const char* button) { QTest::mouseClick(frame.findChild<QToolButton*>(button), Qt::LeftButton); }
  // Reads the text the grid's model gives for display, so a check sees what the operator sees and
  // not the table behind it.
  QString Cell(TReDBGrid* grid, int row, int column) { return grid->model()->index(row, column).data().toString(); }
  int Rows(TReDBGrid* grid) { return grid->model()->rowCount(); }

  // Declared first and so destroyed last: the scripted dialogs are in place before the frame is
  // built and stay until it is gone.
  test::GuiFixture::ScopedDialogs dialogs;
  // The keeper is given the addresses of these tables, so they are declared before it and outlive
  // it.
  TDataSet aloha, eds;
  TBinderFrm frame;
  std::shared_ptr<IBindingKeeper> keeper;
};

TEST_F(BinderViewTest, ABinderShowsItsCaptionsAndColumnsAndNoneEmptiesTheView) {
  Bind();
  EXPECT_EQ(frame.findChild<QLabel*>("lblLeft")->text(), "Aloha field names");
  EXPECT_EQ(frame.findChild<QLabel*>("lblRight")->text(), "Tavlora company E/Ds");
  EXPECT_EQ(frame.findChild<QLabel*>("lblBottom")->text(), "Aloha field names mapped to Tavlora E/D Codes");
  EXPECT_EQ(frame.LeftGrid()->model()->columnCount(), 1);  // no MATCHED column
  EXPECT_EQ(frame.LeftGrid()->model()->headerData(0, Qt::Horizontal).toString(), "Aloha Field Name");
  EXPECT_EQ(frame.MatchGrid()->model()->columnCount(), 3);
  EXPECT_EQ(Rows(frame.LeftGrid()), 6);
  EXPECT_EQ(Rows(frame.RightGrid()), 4);
  EXPECT_EQ(frame.LeftGrid()->accessibleName(), "Aloha field names");

  keeper.reset();  // the keeper unlinks the view
  EXPECT_EQ(frame.GetBinder(), nullptr);
  EXPECT_TRUE(frame.findChild<QLabel*>("lblLeft")->text().isEmpty());
  EXPECT_EQ(Rows(frame.LeftGrid()), 0);
  EXPECT_EQ(Rows(frame.MatchGrid()), 0);
  EXPECT_EQ(frame.MatchGrid()->model()->columnCount(), 0);
  EXPECT_FALSE(frame.AddAction()->isEnabled());
}

TEST_F(BinderViewTest, AddMatchesTheChosenRowsUntilEveryLeftRowIsMatched) {
  Bind();
  EXPECT_TRUE(frame.AddAction()->isEnabled());
  EXPECT_FALSE(frame.RemoveAction()->isEnabled());
  EXPECT_FALSE(frame.RemoveAllAction()->isEnabled());

  ClickRow(frame.LeftGrid(), 1);   // Overtime Hours
  ClickRow(frame.RightGrid(), 2);  // E3
  Click("btnAdd");
  ASSERT_EQ(Rows(frame.MatchGrid()), 1);
  EXPECT_EQ(Cell(frame.MatchGrid(), 0, 0), "Overtime Hours");
  EXPECT_EQ(Cell(frame.MatchGrid(), 0, 1), "E3");
  EXPECT_EQ(Rows(frame.LeftGrid()), 5);  // a matched Aloha field leaves the left grid
  // The left grid and its table go on with the field that followed.
  Settle();
  EXPECT_EQ(frame.GetBinder()->GetLeftTable().FieldByName("DESCRIPTION").AsString(), "Declared Tips");
  EXPECT_EQ(frame.LeftGrid()->currentIndex().row(), 1);
  EXPECT_EQ(Rows(frame.RightGrid()), 4);  // an E/D code may take several fields
  EXPECT_TRUE(frame.RemoveAction()->isEnabled());

  // Each Add takes one row off the left grid, which is what ends this loop: five more rounds on
  // top of the first match make the six matches expected below. The right grid's row is not chosen
  // again, so only the number of matches is checked.
  while (Rows(frame.LeftGrid()) > 0) {
    ClickRow(frame.LeftGrid(), 0);
    Click("btnAdd");
  }
  EXPECT_EQ(Rows(frame.MatchGrid()), 6);
  EXPECT_FALSE(frame.AddAction()->isEnabled());
  EXPECT_TRUE(dialogs.dialogs->shown.empty());
  EXPECT_NE(keeper->GetMatchTableData().find("Overtime Hours"), std::string::npos);
}

TEST_F(BinderViewTest, RemoveTakesTheChosenMatchAndRemoveAllAsksFirst) {
  Bind();
  for (int i = 0; i < 3; ++i) {
    ClickRow(frame.LeftGrid(), 0);
    Click("btnAdd");
  }
  ASSERT_EQ(Rows(frame.MatchGrid()), 3);
  // The field name is kept before the removal, because afterwards the rows below move up and row 1
  // holds another match.
  const QString second = Cell(frame.MatchGrid(), 1, 0);
  ClickRow(frame.MatchGrid(), 1);
  Click("btnRemove");
  EXPECT_EQ(Rows(frame.MatchGrid()), 2);
  EXPECT_NE(Cell(frame.MatchGrid(), 0, 0), second);
  EXPECT_NE(Cell(frame.MatchGrid(), 1, 0), second);
  EXPECT_EQ(Rows(frame.LeftGrid()), 4);  // the field is back on the left

  // One answer for the one question the next click asks; false stands for No.
  dialogs.dialogs->answers = {false};
  Click("btnRemoveAll");
  ASSERT_EQ(dialogs.dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs.dialogs->shown[0].kind, TScriptedDialogs::Shown::Question);
  EXPECT_EQ(dialogs.dialogs->shown[0].text, "Remove all matches?");
  EXPECT_EQ(dialogs.dialogs->shown[0].defaultAnswer, TDefaultAnswer::No);
  EXPECT_EQ(Rows(frame.MatchGrid()), 2);  // No changes nothing

  dialogs.dialogs->answers = {true};
  Click("btnRemoveAll");
  EXPECT_EQ(Rows(frame.MatchGrid()), 0);
  EXPECT_EQ(Rows(frame.LeftGrid()), 6);
  EXPECT_FALSE(frame.RemoveAction()->isEnabled());
  EXPECT_FALSE(frame.RemoveAllAction()->isEnabled());
}

TEST_F(BinderViewTest, TheActionsWorkFromTheKeyboard) {
  Bind();
  // Keyboard shortcuts work only in the active window, so the test activates the frame and stops
  // here if that fails.
  QApplication::setActiveWindow(&frame);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  frame.LeftGrid()->setFocus();
  // Down moves from the first row to row 1, Overtime Hours; Alt+A then adds that row without a
  // click. No right row was chosen, so only the left column of the match is checked.
  QTest::keyClick(frame.LeftGrid(), Qt::Key_Down);
  QTest::keyClick(frame.LeftGrid(), Qt::Key_A, Qt::AltModifier);
  ASSERT_EQ(Rows(frame.MatchGrid()), 1);
  EXPECT_EQ(Cell(frame.MatchGrid(), 0, 0), "Overtime Hours");
  dialogs.dialogs->answers = {true};
  QTest::keyClick(frame.LeftGrid(), Qt::Key_L, Qt::AltModifier);
  EXPECT_EQ(Rows(frame.MatchGrid()), 0);
}

TEST_F(BinderViewTest, TabGoesFromTheLeftGridToTheRightGridAndOnToAddWithoutMovingARow) {
  Bind();
  QApplication::setActiveWindow(&frame);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  ClickRow(frame.RightGrid(), 2);  // E3
  // The left grid is clicked last so that the focus starts there; the right grid keeps E3 as its
  // row.
  ClickRow(frame.LeftGrid(), 1);   // Overtime Hours
  ASSERT_EQ(QApplication::focusWidget(), frame.LeftGrid());
  TDataSet& left = frame.GetBinder()->GetLeftTable();
  TDataSet& right = frame.GetBinder()->GetRightTable();
  QTest::keyClick(frame.LeftGrid(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), frame.RightGrid());
  QTest::keyClick(frame.RightGrid(), Qt::Key_Tab);  // the right grid has two columns; Tab leaves it all the same
  EXPECT_EQ(QApplication::focusWidget(), frame.findChild<QToolButton*>("btnAdd"));
  // Two steps back from the Add button: first to the right grid, then to the left one.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), frame.LeftGrid());
  Settle();
  // Both the tables' current records and the grid's current row are checked, since a Tab that
  // moved a cell or row could change what Add pairs.
  EXPECT_EQ(left.FieldByName("DESCRIPTION").AsString(), "Overtime Hours");
  EXPECT_EQ(frame.LeftGrid()->currentIndex().row(), 1);
  EXPECT_EQ(right.FieldByName("CUSTOM_E_D_CODE_NUMBER").AsString(), "E3");
  // Tab, Tab and Space: Add pairs the two rows chosen.
  QTest::keyClick(frame.LeftGrid(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_EQ(Rows(frame.MatchGrid()), 1);
  EXPECT_EQ(Cell(frame.MatchGrid(), 0, 0), "Overtime Hours");
  EXPECT_EQ(Cell(frame.MatchGrid(), 0, 1), "E3");
}

TEST_F(BinderViewTest, EnterOnTheRemoveAllQuestionAnswersNo) {
  Bind();
  for (int i = 0; i < 2; ++i) {
    ClickRow(frame.LeftGrid(), 0);
    Click("btnAdd");
  }
  ASSERT_EQ(Rows(frame.MatchGrid()), 2);
  // The real Qt dialogs replace the scripted ones for this one click, because the default button
  // is only proved by a real message box. SetDialogs returns the scripted ones, to be put back
  // afterwards.
  std::shared_ptr<IDialogs> scripted = SetDialogs(std::make_shared<TQtDialogs>());
  // Must exist before the click: the question opens during the click, and this helper's timer is
  // what presses Enter on it.
  test::EnterOnMessageBoxes enter;
  Click("btnRemoveAll");
  SetDialogs(scripted);
  ASSERT_EQ(enter.answered.size(), 1u);
  EXPECT_EQ(enter.answered[0].text, "Remove all matches?");
  EXPECT_EQ(enter.answered[0].button, QMessageBox::No);
  EXPECT_EQ(Rows(frame.MatchGrid()), 2);
}

TEST_F(BinderViewTest, StoredMatchesShowAndEveryMatchedLeftRowHidesTheLeftGrid) {
  Bind();
  while (Rows(frame.LeftGrid()) > 0) {
    ClickRow(frame.LeftGrid(), 0);
    Click("btnAdd");
  }
  const std::string stored = keeper->GetMatchTableData();
  // The text saved from the first keeper goes into a new one, so the matches shown below can come
  // only from the stored data.
  Bind(stored);
  EXPECT_EQ(Rows(frame.MatchGrid()), 6);
  EXPECT_EQ(Rows(frame.LeftGrid()), 0);
  EXPECT_FALSE(frame.AddAction()->isEnabled());
  EXPECT_TRUE(frame.RemoveAllAction()->isEnabled());
}

TEST_F(BinderViewTest, TheTopGridsShareTheWidthAndTheMatchesGetHalfTheHeightBelowTheButtons) {
  Bind();
  frame.resize(800, 600);
  // The layout takes the new size when events are processed, so the widths and heights are read
  // only after this.
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.findChild<QWidget*>("pnlTopLeft")->width(), 400);
  EXPECT_EQ(frame.findChild<QWidget*>("pnlMiddle")->height(), 41);
  // The button row keeps 41 and the matches get half of the rest, rounded down: (600 - 41) / 2
  // gives 279. At a height of 701 it is (701 - 41) / 2 = 330, and a width of 1001 gives the left
  // panel 500.
  EXPECT_EQ(frame.findChild<QWidget*>("evPanel1")->height(), 41 + 279);
  frame.resize(1001, 701);
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.findChild<QWidget*>("pnlTopLeft")->width(), 500);
  EXPECT_EQ(frame.findChild<QWidget*>("evPanel1")->height(), 41 + 330);
  for (const char* name : {"btnAdd", "btnRemove", "btnRemoveAll"})
    EXPECT_EQ(frame.findChild<QToolButton*>(name)->size(), QSize(91, 25));
}

// Suggests the E/D code whose number ends in the Aloha field's last digit.
class LastDigitMapper : public IAutoMapper {
 public:
  // Code 13 ends in 3 and gives E3, 21 gives E1, and 29 gives Null, which means no suggestion
  // because 9 lies outside 1 to 4. CODE must not be empty, since back() needs at least one
  // character.
  Variant SuggestMatch(TDataSet& left, const TBindingDesc&, TDataSet&) override {
    ++asked;
    const std::string code = left.FieldByName("CODE").AsString();
    const char digit = code.back();
    if (digit < '1' || digit > '4') return Variant::Null();
    return std::string("E") + digit;
  }
  // Counts the calls, so a test can tell that the view's move came after the mapper was really
  // asked.
  int asked = 0;
};

TEST_F(BinderViewTest, TheRightGridMovesToTheRowTheAutoMapperSuggests) {
  auto mapper = std::make_shared<LastDigitMapper>();
  Bind("", mapper);
  ClickRow(frame.LeftGrid(), 1);  // 13: E3
  Settle();
  EXPECT_GT(mapper->asked, 0);
  EXPECT_EQ(Cell(frame.RightGrid(), frame.RightGrid()->currentIndex().row(), 0), "E3");
  ClickRow(frame.LeftGrid(), 5);  // 29: nothing suggested, the right grid stays
  Settle();
  EXPECT_EQ(Cell(frame.RightGrid(), frame.RightGrid()->currentIndex().row(), 0), "E3");
  ClickRow(frame.LeftGrid(), 3);  // 21: E1
  Settle();
  EXPECT_EQ(Cell(frame.RightGrid(), frame.RightGrid()->currentIndex().row(), 0), "E1");
}

TEST_F(BinderViewTest, AutoMapFromTheKeyboardAddsTheClearMatchesAndTellsWhatIsLeft) {
  // Going back to the first record after each Delete empties the table wherever Delete leaves the
  // cursor.
  for (eds.First(); !eds.IsEmpty(); eds.First()) eds.Delete();
  const std::pair<const char*, const char*> companyEDs[] = {
      {"E01", "Regular"}, {"E02", "Overtime"}, {"E07", "Declared Tips"}, {"E08", "Cash Tips"}, {"E10", "Charge Tips"}};
  for (const auto& [code, description] : companyEDs) {
    eds.Append();
    // The values follow the order of the field names in the semicolon list.
    eds.SetFieldValues("CL_NBR;CUSTOM_E_D_CODE_NUMBER;DESCRIPTION", Variant::Array({7, code, description}));
    eds.Post();
  }
  Bind("", std::make_shared<TTextAutoMapper>());
  int changes = 0;
  QObject::connect(&frame, &TBinderFrm::MatchesChanged, [&] { ++changes; });
  EXPECT_TRUE(frame.AutoMapAction()->isEnabled());
  EXPECT_EQ(frame.findChild<QToolButton*>("btnAutoMap")->text(), "Auto-map");

  frame.LeftGrid()->setFocus();
  QTest::keyClick(frame.LeftGrid(), Qt::Key_U, Qt::AltModifier);
  Settle();
  ASSERT_EQ(dialogs.dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs.dialogs->shown[0].kind, TScriptedDialogs::Shown::Information);
  EXPECT_EQ(dialogs.dialogs->shown[0].text, "Auto-map added 5 matches; 1 code is left to map by hand.");
  // One signal for the whole run, not one for each of the five matches added.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Rows(frame.MatchGrid()), 5);
  ASSERT_EQ(Rows(frame.LeftGrid()), 1);
  EXPECT_EQ(Cell(frame.LeftGrid(), 0, 0), "Sales");

  ClickRow(frame.MatchGrid(), 0);
  Click("btnRemove");  // an auto-mapped match goes like any other
  Settle();
  EXPECT_EQ(Rows(frame.MatchGrid()), 4);
  EXPECT_EQ(Rows(frame.LeftGrid()), 2);
  // The removal left four matches and two fields on the left; this run adds one match again, so
  // the message uses the singular and Sales is still left over.
  Click("btnAutoMap");  // maps it again
  Settle();
  EXPECT_EQ(Rows(frame.MatchGrid()), 5);
  EXPECT_EQ(dialogs.dialogs->shown.back().text, "Auto-map added 1 match; 1 code is left to map by hand.");
}

TEST_F(BinderViewTest, AutoMapNeedsAnAutoMapperAndCodesOnBothSides) {
  Bind();
  EXPECT_FALSE(frame.AutoMapAction()->isEnabled());  // no auto-mapper
  Bind("", std::make_shared<TTextAutoMapper>());
  EXPECT_TRUE(frame.AutoMapAction()->isEnabled());
  // With an auto-mapper present but no company codes, the action must be disabled again; the table
  // is emptied first and then bound afresh.
  for (eds.First(); !eds.IsEmpty(); eds.First()) eds.Delete();
  Bind("", std::make_shared<TTextAutoMapper>());
  EXPECT_FALSE(frame.AutoMapAction()->isEnabled());
}

}  // namespace
}  // namespace tai
