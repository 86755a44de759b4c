// The company selector and the payroll and batch grids over the company
// data cache, against the demo payroll server on loopback (real TLS), used
// as an operator uses them.
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QWheelEvent>

#include "common/gui/lookupcombobox.h"
#include "common/gui/redbgrid.h"
#include "common/gui/tavloracompanyselectorfrm.h"
#include "common/gui/tavloradsfrm.h"
#include "common/gui/tavloraprprbatchfrm.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/tavapi/stabletavapiconnection.h"
#include "tests/common/demoserver.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

using test::DemoServer;

// The demo server is shared by the suite, while each test builds its own cache, selector and batch
// window. Nothing is connected after construction, so a test sees the bound but empty state until
// it calls Connect(). From there the tests drive the widgets with mouse and keys, read the result
// back from the cache, and use ServerCalls() to tell what was fetched from what came out of the
// cache.
class SelectorTest : public ::testing::Test {
 protected:
  // Twenty clients more than the demo's own two.
  static void SetUpTestSuite() { server = new DemoServer({"--extra-clients", "20"}); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  // The datasets are registered before the frames bind to the cache. The same provider serves the
  // cache and the connections its factory makes; the lambda keeps its own copy, which outlives
  // this constructor. The exposure check is an EXPECT because googletest's ASSERT macros return
  // from the function and cannot be used in a constructor.
  SelectorTest() {
    auto provider = server->Redirection();
    cache = std::make_unique<TTavData>(
        keeper.LoggerPtr(),
        [provider](const TTavAPIConnectionParam& p, ICommonLoggerPtr l) {
          return std::make_shared<TStableTavAPIConnection>(p, std::move(l), provider);
        },
        provider);
    for (const TTavDSDesc& d : {kTmpPrDesc, kPrBatchDesc, kCoEDCodesDesc, kCoJobsDesc, kCustomDBDTDesc})
      cache->RegisterDataset(d);
    selector.Bind(*cache);
    batches.Bind(*cache);
    selector.show();
    batches.resize(640, 300);
    batches.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&selector));
  }
  // The cache dies here, before the frames, which are members and go after this body. They must
  // let go of it first, or their own destruction would run while still bound to a destroyed cache.
  ~SelectorTest() override {
    selector.Unbind();
    batches.Unbind();
    cache.reset();
  }

  // The reset comes after connecting, so the calls made while connecting are not counted and
  // ServerCalls() starts from 0 for what the test does next.
  void Connect() {
    cache->Connect(server->Params());
    server->Reset();
  }
  // The server's queries and client openings since the last reset.
  int ServerCalls() const {
    // Two methods are counted and other traffic is ignored, so a result of 0 means no query and no
    // client opening, not silence on the connection.
    int calls = 0;
    for (const std::string& method : server->CalledMethods())
      if (method == "tav.runQBQuery" || method == "tav.sb.openClient") ++calls;
    return calls;
  }
  static QString Shown(TLookupComboBox* box) { return box->currentText(); }
  static int GridRows(TTavloraDsFrm* frame) { return frame->Grid()->model()->rowCount(); }

  static DemoServer* server;
  test::GuiFixture::ScopedDialogs dialogs;
  // Declared before the cache, which logs through it, so it is built first and destroyed last of
  // the two.
  TCommonLoggerKeeper keeper;
  std::unique_ptr<TTavData> cache;
  TTavloraCompanySelectorFrm selector;
  TTavloraPrPrBatchFrm batches;
};

DemoServer* SelectorTest::server = nullptr;

TEST_F(SelectorTest, BeforeConnectingEverythingIsEmptyAndDisabled) {
  EXPECT_FALSE(selector.ClientBox()->isEnabled());
  EXPECT_FALSE(selector.CompanyBox()->isEnabled());
  EXPECT_EQ(selector.ClientBox()->count(), 0);
  EXPECT_FALSE(batches.PayrollFrame()->Grid()->isEnabled());
  EXPECT_EQ(GridRows(batches.PayrollFrame()), 0);
  EXPECT_EQ(GridRows(batches.BatchFrame()), 0);
}

TEST_F(SelectorTest, ConnectedTheListsShowTheCurrentClientCompanyPayrollAndBatches) {
  Connect();
  EXPECT_TRUE(selector.ClientBox()->isEnabled());
  // The demo's own two clients plus the twenty asked for in SetUpTestSuite().
  EXPECT_EQ(selector.ClientBox()->count(), 22);
  EXPECT_EQ(Shown(selector.ClientBox()), "Heron Restaurant Group");
  EXPECT_EQ(Shown(selector.CompanyBox()), "Heron Grill");
  EXPECT_EQ(selector.CompanyBox()->count(), 2);  // the client's companies only
  // Two columns in the list: name and number.
  EXPECT_EQ(selector.ClientBox()->Model().headerData(1, Qt::Horizontal).toString(), "Number");
  EXPECT_EQ(selector.ClientBox()->Model().index(0, 1).data().toString(), "HERON");

  TReDBGrid* payrolls = batches.PayrollFrame()->Grid();
  EXPECT_TRUE(payrolls->isEnabled());
  EXPECT_EQ(GridRows(batches.PayrollFrame()), 4);
  EXPECT_EQ(payrolls->model()->headerData(0, Qt::Horizontal).toString(), "Check Date");
  // Column 4 holds the payroll number, which the tests match against PrNbr in the cache.
  EXPECT_EQ(payrolls->model()->headerData(4, Qt::Horizontal).toString(), "Internal Pr#");
  EXPECT_EQ(batches.BatchFrame()->Grid()->model()->headerData(2, Qt::Horizontal).toString(), "Batch");
  // The batch grid follows the payroll chosen; a payroll without batches
  // shows none.
  const int before = GridRows(batches.BatchFrame());
  for (int row = 0; row < GridRows(batches.PayrollFrame()); ++row) {
    // Setting the current index moves the cache's payroll within the call; the check below runs
    // without a turn of the event loop in between.
    payrolls->setCurrentIndex(payrolls->model()->index(row, 0));
    EXPECT_EQ(cache->GetPayroll().PrNbr, payrolls->model()->index(row, 4).data().toInt());
    // Payroll 3 is the one without batches: the grid must be empty and the cache must have no
    // current batch left over from the payroll before it.
    if (cache->GetPayroll().PrNbr == 3) {
      EXPECT_EQ(GridRows(batches.BatchFrame()), 0);
      EXPECT_FALSE(cache->HasBatch());
    }
  }
  // The count was taken before the walk, so it belongs to the payroll that is current right after
  // connecting, not to the last row visited.
  EXPECT_GE(before, 1);
  EXPECT_EQ(ServerCalls(), 0);  // choosing payrolls fetches nothing
}

TEST_F(SelectorTest, MovingThroughTheOpenClientListFetchesNothingUntilItCloses) {
  Connect();
  TLookupComboBox* clients = selector.ClientBox();
  QTest::mouseClick(clients, Qt::LeftButton);
  ASSERT_TRUE(clients->IsDroppedDown());
  QTableView* list = clients->ListView();
  // From row 0, twenty steps end on row 20. The demo's two clients take rows 0 and 1, so that row
  // is extra client 19.
  for (int i = 0; i < 20; ++i) QTest::keyClick(list, Qt::Key_Down);
  // The client dataset follows the highlight while the list is still open; what waits for the
  // closing is the fetch.
  EXPECT_EQ(cache->DatasetByName("TMP_CL").FieldByName("NAME").AsString(), "Extra Client 19");
  EXPECT_EQ(Shown(selector.CompanyBox()), "Extra Company 19");  // the company list follows at once
  EXPECT_EQ(ServerCalls(), 0);
  QTest::keyClick(list, Qt::Key_Return);
  // Gives the event loop a turn, so that work queued by the closing list is done before the
  // checks.
  QTest::qWait(0);
  EXPECT_FALSE(clients->IsDroppedDown());
  EXPECT_EQ(Shown(clients), "Extra Client 19");
  EXPECT_EQ(cache->GetCompany().CoName, "Extra Company 19");
  EXPECT_EQ(cache->FetchedClients().count(119), 1u);
  EXPECT_EQ(cache->FetchedClients().size(), 2u);  // the first client's and this one's
  // Kept for the way back: the count must still be the same after returning to the first client.
  const int fetch = ServerCalls();
  EXPECT_GT(fetch, 0);
  EXPECT_EQ(GridRows(batches.PayrollFrame()), 0);  // the new company has no payrolls
  // Back to a client fetched before: no server call.
  clients->setFocus();
  QTest::mouseClick(clients, Qt::LeftButton);
  // Ctrl+Home goes to the first row. Home alone would move along the current row of a table view.
  QTest::keyClick(clients->ListView(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(clients->ListView(), Qt::Key_Return);
  QTest::qWait(0);
  EXPECT_EQ(cache->GetCompany().CoName, "Heron Grill");
  EXPECT_EQ(ServerCalls(), fetch);
  EXPECT_EQ(GridRows(batches.PayrollFrame()), 4);
}

TEST_F(SelectorTest, ClosingTheListWithoutAChoiceChangesNothing) {
  Connect();
  TLookupComboBox* clients = selector.ClientBox();
  QTest::mouseClick(clients, Qt::LeftButton);
  // The steps move the client dataset's current record, as in the test above, so Escape has to put
  // it back as well as close the list.
  for (int i = 0; i < 3; ++i) QTest::keyClick(clients->ListView(), Qt::Key_Down);
  QTest::keyClick(clients->ListView(), Qt::Key_Escape);
  QTest::qWait(0);
  EXPECT_EQ(Shown(clients), "Heron Restaurant Group");
  EXPECT_EQ(cache->GetCompany().CoName, "Heron Grill");
  EXPECT_EQ(ServerCalls(), 0);
}

TEST_F(SelectorTest, ChoosingAnotherCompanyOfTheClientRefreshesTheGridsWithoutAServerCall) {
  Connect();
  TLookupComboBox* companies = selector.CompanyBox();
  QTest::mouseClick(companies, Qt::LeftButton);
  QTest::keyClick(companies->ListView(), Qt::Key_Down);
  QTest::keyClick(companies->ListView(), Qt::Key_Return);
  QTest::qWait(0);
  EXPECT_EQ(cache->GetCompany().CoName, "Heron Grill Downtown");
  // The first company has 4 payrolls and this one has 1, so the row count shows that the grid was
  // refilled. Both belong to the client already fetched, hence no server call.
  EXPECT_EQ(GridRows(batches.PayrollFrame()), 1);
  EXPECT_EQ(ServerCalls(), 0);
}

TEST_F(SelectorTest, OverTheClosedClientListTheWheelAndTheMovingKeysChangeNothing) {
  Connect();
  // Keyboard focus needs an active window; without it setFocus() would not make the box the focus
  // widget.
  QApplication::setActiveWindow(&selector);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&selector));
  TLookupComboBox* clients = selector.ClientBox();
  clients->setFocus();
  const QPoint middle = clients->rect().center();
  // 120 is one wheel notch. Three down and one up leave two down, so a box that did react would
  // not end up back where it began.
  for (int delta : {-120, -120, -120, 120}) {
    // Built by hand so that its accepted flag can be read afterwards. Qt events start out
    // accepted, so false means the box ignored this one.
    QWheelEvent wheel(middle, clients->mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(clients, &wheel);
    EXPECT_FALSE(wheel.isAccepted());  // the page under the list may scroll
  }
  for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_End, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_Left}) {
    QTest::keyClick(clients, key);
    EXPECT_FALSE(clients->IsDroppedDown()) << key;
  }
  // Down opens the list on the current client; Escape closes it.
  QTest::keyClick(clients, Qt::Key_Down);
  ASSERT_TRUE(clients->IsDroppedDown());
  EXPECT_EQ(clients->ListView()->currentIndex().row(), 0);
  QTest::keyClick(clients->ListView(), Qt::Key_Escape);
  QTest::qWait(0);
  EXPECT_EQ(Shown(clients), "Heron Restaurant Group");
  EXPECT_EQ(cache->GetCompany().CoName, "Heron Grill");
  // Home after End could bring a moved selection back to the first row, where the text alone would
  // look right. The fetched clients and the server calls also tell of a move out and back.
  EXPECT_EQ(cache->FetchedClients().size(), 1u);
  EXPECT_EQ(ServerCalls(), 0);
}

TEST_F(SelectorTest, TypingOpensTheClientListAtTheClientTypedAndOnlyEnterChoosesIt) {
  Connect();
  QApplication::setActiveWindow(&selector);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&selector));
  TLookupComboBox* clients = selector.ClientBox();
  clients->setFocus();
  QTest::keyClick(clients, Qt::Key_B);
  ASSERT_TRUE(clients->IsDroppedDown());
  // The first letter goes to the box and opens the list; from then on the list has the keyboard,
  // so the second letter is sent there.
  QTest::keyClick(clients->ListView(), Qt::Key_A);
  EXPECT_EQ(clients->ListView()->currentIndex().data().toString(), "Bayside Catering");
  EXPECT_EQ(ServerCalls(), 0);
  QTest::keyClick(clients->ListView(), Qt::Key_Escape);
  QTest::qWait(0);
  EXPECT_EQ(cache->GetCompany().CoName, "Heron Grill");
  EXPECT_EQ(ServerCalls(), 0);

  // One letter is enough here: B already lands on Bayside Catering, and Enter takes it.
  QTest::keyClick(clients, Qt::Key_B);
  ASSERT_TRUE(clients->IsDroppedDown());
  QTest::keyClick(clients->ListView(), Qt::Key_Return);
  QTest::qWait(0);
  EXPECT_FALSE(clients->IsDroppedDown());
  EXPECT_EQ(Shown(clients), "Bayside Catering");
  EXPECT_EQ(cache->GetCompany().CoName, "Bayside Catering");
  EXPECT_GT(ServerCalls(), 0);  // the new client's data
}

TEST_F(SelectorTest, TabMovesAlongTheRowOfAPayrollOrBatchAndLeavesTheGridAtItsEnds) {
  Connect();
  QApplication::setActiveWindow(&batches);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&batches));
  TReDBGrid* payrolls = batches.PayrollFrame()->Grid();
  TReDBGrid* batchGrid = batches.BatchFrame()->Grid();
  // The first of two batches of a payroll that is not the last.
  int payrollRow = -1;
  // Looks the payroll up by its number, so the test does not depend on the order of the rows.
  for (int row = 0; row < GridRows(batches.PayrollFrame()); ++row)
    if (payrolls->model()->index(row, 4).data().toInt() == 1) payrollRow = row;
  ASSERT_GE(payrollRow, 0);
  // The Down key at the end of the test needs a row below this one to move to.
  ASSERT_LT(payrollRow, GridRows(batches.PayrollFrame()) - 1);
  test::ClickRow(payrolls, payrollRow);
  test::Settle();
  // With two batches, a Tab that ran on into the next row would change the current batch, and
  // unchanged() would notice.
  ASSERT_EQ(GridRows(batches.BatchFrame()), 2);
  test::ClickRow(batchGrid, 0);
  const int batch = cache->GetBatch().PrBatchNbr;
  auto unchanged = [&] {
    EXPECT_EQ(cache->GetPayroll().PrNbr, 1);
    EXPECT_EQ(cache->GetBatch().PrBatchNbr, batch);
  };

  test::ClickRow(payrolls, payrollRow);
  ASSERT_EQ(QApplication::focusWidget(), payrolls);
  // The click leaves column 0 current, so four Tabs pass through columns 1 to 4 in the same row
  // and a fifth leaves the grid.
  for (int column = 1; column < 5; ++column) {
    QTest::keyClick(payrolls, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), payrolls);
    EXPECT_EQ(payrolls->currentIndex().row(), payrollRow);
    EXPECT_EQ(payrolls->currentIndex().column(), column);
  }
  QTest::keyClick(payrolls, Qt::Key_Tab);  // from the last column on to the batches
  EXPECT_EQ(QApplication::focusWidget(), batchGrid);
  unchanged();
  test::Settle();
  QTest::keyClick(batchGrid, Qt::Key_Tab);
  QTest::keyClick(batchGrid, Qt::Key_Tab);
  // Two Tabs go from column 0 to 2. Three Shift+Tabs then go to 1, to 0, and out to the payrolls.
  EXPECT_EQ(batchGrid->currentIndex().column(), 2);
  QTest::keyClick(batchGrid, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(batchGrid->currentIndex().column(), 1);
  QTest::keyClick(batchGrid, Qt::Key_Tab, Qt::ShiftModifier);
  QTest::keyClick(batchGrid, Qt::Key_Tab, Qt::ShiftModifier);  // from the first column back to the payrolls
  EXPECT_EQ(QApplication::focusWidget(), payrolls);
  EXPECT_EQ(batchGrid->currentIndex().row(), 0);
  unchanged();
  // The arrow keys still move between rows.
  QTest::keyClick(payrolls, Qt::Key_Down);
  EXPECT_NE(cache->GetPayroll().PrNbr, 1);
  EXPECT_EQ(ServerCalls(), 0);
}

TEST_F(SelectorTest, AfterDisconnectingTheListsAreEmptyAndDisabledAndTheGridsShowNothing) {
  Connect();
  // The frames stay bound, so they empty themselves through the cache; Unbind() is not called
  // until the destructor.
  cache->Disconnect();
  EXPECT_FALSE(selector.ClientBox()->isEnabled());
  EXPECT_FALSE(selector.CompanyBox()->isEnabled());
  EXPECT_EQ(selector.ClientBox()->currentIndex(), -1);
  EXPECT_EQ(selector.ClientBox()->count(), 0);
  EXPECT_EQ(Shown(selector.CompanyBox()), "");
  EXPECT_EQ(GridRows(batches.PayrollFrame()), 0);
  EXPECT_FALSE(batches.BatchFrame()->Grid()->isEnabled());
}

TEST_F(SelectorTest, PayrollsTakeHalfTheWidthLessTheSplitter) {
  batches.resize(805, 300);
  QCoreApplication::processEvents();
  // 805 less the splitter's 5 leaves 800, half of which is 400. The events are processed first so
  // that the new size has reached the layout.
  EXPECT_EQ(batches.PayrollFrame()->width(), 400);
  EXPECT_EQ(batches.findChild<QSplitter*>("Splitter1")->handleWidth(), 5);
}

}  // namespace
}  // namespace tai
