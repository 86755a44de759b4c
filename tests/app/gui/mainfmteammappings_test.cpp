// Two clerks' windows on one client, both joined to a team database (a
// real PostgreSQL of the test's own), offscreen, against the demo payroll
// server: a match added in one shows in the other without a refresh, two
// matches added at the same moment both stay, and while the database is
// away the mapping pages say so, take no changes and keep what they hold,
// which is stored once the window reaches the database again by itself.
#include <QLabel>
#include <algorithm>

#include "app/team/matchrows.h"
#include "app/team/teammappings.h"
#include "tests/app/gui/mainfmteamfixture.h"

namespace tai {
namespace {

using test::Cell;
using test::Sample;

// How long a change may take from one window to the other: its save
// (within kAutosaveMs) and its notice.
constexpr int kReachesOtherWindowMs = TMainFm::kAutosaveMs + 5000;

class MainFmTeamMappingsTest : public test::MainFmTeamFixture {
 protected:
  // A clerk's window on company 101 of HERON with extpay.101 open, its E/D
  // page shown. The first enters the connection settings, the others find
  // them stored.
  std::unique_ptr<TMainFm> Clerk() {
    std::unique_ptr<TMainFm> window;
    if (!connected) {
      window = OpenConnected();
      connected = true;
    } else {
      window = Open();
      GetTavloraData(*window);
      EXPECT_EQ(window->Cache().GetCompany().CustomCoNbr, "101");
    }
    OpenFiles(*window, {Sample("extpay.101")});
    ShowPage(*window, window->EDCodeFrame());
    return window;
  }

  // The Aloha fields the E/D page maps, as its match grid shows them.
  static std::vector<std::string> MappedFields(TMainFm& window) {
    const TReDBGrid* matches = window.EDCodeFrame()->BinderFrm1()->MatchGrid();
    std::vector<std::string> fields;
    for (int row = 0; row < matches->model()->rowCount(); ++row)
      fields.push_back(Cell(matches, row, 0).toStdString());
    std::sort(fields.begin(), fields.end());
    return fields;
  }

  // The E/D codes the team database maps HERON's fields to, as another
  // program loads them.
  std::vector<std::string> StoredCodes(TMainFm& window) {
    TTeamMappingStore store(clerk);
    const std::string text =
        store.LoadPage(MappedCompany(window.Cache(), window.Cache().GetCompany()), TMappingPageKind::EDCodes);
    std::vector<std::string> codes;
    for (const TMatchRow& row : SplitMatchTable(TMappingPageKind::EDCodes, text).Rows) codes.push_back(row.RightKey);
    std::sort(codes.begin(), codes.end());
    return codes;
  }

  // What the window's E/D page shows once it shows `expected`, or when
  // that has not come within the time a change takes.
  static std::vector<std::string> FieldsSoon(TMainFm& window, const std::vector<std::string>& expected) {
    QTest::qWaitFor([&] { return MappedFields(window) == expected; }, kReachesOtherWindowMs);
    return MappedFields(window);
  }

  static QToolButton* AddButton(TMainFm& window) {
    return window.EDCodeFrame()->BinderFrm1()->findChild<QToolButton*>("btnAdd");
  }

  bool connected = false;
};

TEST_F(MainFmTeamMappingsTest, AMatchAddedInOneWindowShowsInTheOtherAndTwoAddedAtOnceBothStay) {
  test::ScopedEnv pass("PGPASSFILE", passFile);
  auto anna = Clerk();
  auto ben = Clerk();
  ASSERT_TRUE(MappedFields(*ben).empty());

  // Anna's match reaches Ben's window, with Ben's page still shown and the
  // field he chose still chosen.
  TReDBGrid* bensFields = ben->EDCodeFrame()->BinderFrm1()->LeftGrid();
  test::ClickRow(bensFields, test::RowWithText(bensFields, 0, "Cash Tips"));
  test::AddMatch(*anna->EDCodeFrame(), "Regular Hours", "E01");
  const std::vector<std::string> annas = {"Regular Hours"};
  EXPECT_EQ(FieldsSoon(*ben, annas), annas);
  EXPECT_EQ(ben->PageControl()->currentWidget(), ben->EDCodeFrame()->parentWidget());
  EXPECT_EQ(Cell(bensFields, bensFields->currentIndex().row(), 0).toStdString(), "Cash Tips");

  // Both add at the same moment, each before the other's save: both stay in
  // both windows and in the database.
  test::AddMatch(*anna->EDCodeFrame(), "Overtime Hours", "E02");
  test::AddMatch(*ben->EDCodeFrame(), "Declared Tips", "E07");
  const std::vector<std::string> all = {"Declared Tips", "Overtime Hours", "Regular Hours"};
  EXPECT_EQ(FieldsSoon(*anna, all), all);
  EXPECT_EQ(FieldsSoon(*ben, all), all);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !anna->SavePending() && !ben->SavePending(); }, kReachesOtherWindowMs));
  EXPECT_EQ(StoredCodes(*anna), (std::vector<std::string>{"E01", "E02", "E07"}));

  // A match Ben removes is gone for Anna.
  TBinderFrm* bens = ben->EDCodeFrame()->BinderFrm1();
  test::ClickRow(bens->MatchGrid(), test::RowWithText(bens->MatchGrid(), 0, "Overtime Hours"));
  QTest::mouseClick(bens->findChild<QToolButton*>("btnRemove"), Qt::LeftButton);
  const std::vector<std::string> left = {"Declared Tips", "Regular Hours"};
  EXPECT_EQ(FieldsSoon(*anna, left), left);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(MainFmTeamMappingsTest, WhileTheDatabaseIsAwayThePagesSaySoAndTakeNoChangesAndTheWindowReconnectsByItself) {
  test::ScopedEnv pass("PGPASSFILE", passFile);
  auto window = Clerk();
  const std::array<QLabel*, 4>& lines = window->TeamAwayLines();
  for (QLabel* line : lines) {
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->accessibleName().isEmpty());
    EXPECT_FALSE(line->isVisible());
  }

  // The database goes away between a match and its save: the save fails,
  // the pages say so and refuse the next match, and keep the first.
  test::AddMatch(*window->EDCodeFrame(), "Regular Hours", "E01");
  ASSERT_TRUE(window->SavePending());
  database.Stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->TeamDatabaseAway(); }, kReachesOtherWindowMs));
  QLabel* line = lines[0];
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->text().toStdString(),
            "The team database cannot be reached: the mappings cannot be changed now; the program tries again every "
            "few seconds.");
  EXPECT_FALSE(AddButton(*window)->isEnabled());
  EXPECT_FALSE(window->EDCodeFrame()->BinderFrm1()->isEnabled());
  EXPECT_FALSE(window->CompanyFrame()->isEnabled());
  EXPECT_FALSE(window->FilesOpenFrame()->findChild<QToolButton*>("btnOpen")->isEnabled());
  const int edTab = window->PageControl()->indexOf(window->EDCodeFrame()->parentWidget());
  EXPECT_TRUE(window->PageControl()->isTabEnabled(edTab));  // the page can still be read
  // An operator's Add (the button, and Alt+A) changes nothing.
  test::AddMatch(*window->EDCodeFrame(), "Overtime Hours", "E02");
  QTest::keyClick(window.get(), Qt::Key_A, Qt::AltModifier);
  test::Settle();
  EXPECT_EQ(MappedFields(*window), std::vector<std::string>{"Regular Hours"});
  EXPECT_TRUE(Errors().empty()) << Errors().front();

  // Back: the window reaches it again by itself, stores the match kept and
  // the line goes.
  database.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->TeamDatabaseAway(); }, 3 * TMainFm::kTeamRetryMs));
  EXPECT_FALSE(line->isVisible());
  EXPECT_TRUE(AddButton(*window)->isEnabled() || window->EDCodeFrame()->BinderFrm1()->isEnabled());
  EXPECT_TRUE(window->CompanyFrame()->isEnabled());
  EXPECT_TRUE(window->FilesOpenFrame()->findChild<QToolButton*>("btnOpen")->isEnabled());
  EXPECT_EQ(MappedFields(*window), std::vector<std::string>{"Regular Hours"});
  EXPECT_EQ(StoredCodes(*window), std::vector<std::string>{"E01"});
  EXPECT_TRUE(Errors().empty()) << Errors().front();

  // And it listens again: another clerk's match shows.
  auto ben = Clerk();
  test::AddMatch(*ben->EDCodeFrame(), "Overtime Hours", "E02");
  const std::vector<std::string> both = {"Overtime Hours", "Regular Hours"};
  EXPECT_EQ(FieldsSoon(*window, both), both);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

}  // namespace
}  // namespace tai
