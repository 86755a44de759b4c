// Test helper for the window tests of the whole job: the program's window,
// offscreen, against the demo payroll server on loopback (real TLS), with
// the steps an operator takes (connect, choose client and company, open
// Aloha files, map, choose the batch, import).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/companysettings.h"
#include "app/gui/alohadbdtsourcefrm.h"
#include "app/gui/alohaoptionsfrm.h"
#include "app/gui/dbdtfrm.h"
#include "app/gui/edcodefrm.h"
#include "app/gui/filesopenfrm.h"
#include "app/gui/importcheckdlg.h"
#include "app/gui/mainfm.h"
#include "app/gui/rateimportoptionfrm.h"
#include "common/base/childprocess.h"
#include "common/base/commonfunctions.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/strutils.h"
#include "common/gui/commonloggerviewframe.h"
#include "common/gui/loggerrichviewframe.h"
#include "common/gui/logmessagemodel.h"
#include "common/gui/lookupcombobox.h"
#include "common/gui/tavapiconnectionparamfrm.h"
#include "common/gui/tavloracompanyselectorfrm.h"
#include "common/gui/tavloradsfrm.h"
#include "common/gui/tavloraprprbatchfrm.h"
#include "tests/app/gui/bindersteps.h"
#include "tests/common/base/tempfolder.h"
#include "tests/common/demoserver.h"

namespace tai {
namespace test {

inline std::string Sample(const std::string& name) { return std::string(TAI_SOURCE_DIR) + "/samples/" + name; }

// What an action or a button shows, without its mnemonic.
inline QString Caption(const QAction* action) { return QString(action->text()).remove('&'); }

class MainFmFixture : public test::GuiFixture {
 protected:
  MainFmFixture() {
    std::ofstream(redirectionFile) << "[Directories]\nLogArchives=%ThisDir%/archives\nQueries="
                                   << test::DemoServer::QueriesDir() << "\n[Filenames]\nLog=%ThisDir%/logs/user.log\n"
                                   << "SevenZipDll=" << test::kSevenZip << "\nCertificate=\nTrustedRoots=" << server.CaFile << "\n";
  }

  std::unique_ptr<TMainFm> Open() {
    auto window = std::make_unique<TMainFm>(Redirection());
    window->resize(1100, 760);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }

  // The operator fills in the connection page.
  static void EnterConnectionSettings(TMainFm& window, const std::string& address) {
    window.PageControl()->setCurrentWidget(window.ConnectionPage());
    for (auto [name, text] : {std::pair{"APIServerEdit", address}, {"UserNameEdit", std::string("demo")},
                              {"PasswordEdit", std::string("demo")}}) {
      auto edit = Find<QLineEdit>(&window, name);
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, QString::fromStdString(text));
    }
    // The window tests have no secret store: the obfuscated form keeps the
    // password for the next window, as the setting allows.
    NewApplicationSettings()->SetAsString("TavloraConnection\\AllowObfuscatedPassword", "1");
    QTest::mouseClick(Find<QCheckBox>(&window, "cbSavePassword"), Qt::LeftButton);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(server.Port); }

  // "Get Tavlora data" (or "Refresh Tavlora data") pressed.
  static void GetTavloraData(TMainFm& window) {
    window.UpdateActions();
    auto button = Find<QToolButton>(&window, "BitBtn4");
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
  }

  // Chooses a company of the current client in the company list.
  static void ChooseCompany(TMainFm& window, const QString& name) {
    ChooseInList(window.CompanyFrame()->CompanyBox(), name);
    ASSERT_EQ(window.Cache().GetCompany().CoName, name.toStdString());
  }

  // Chooses an entry of a client or company list as the operator does: open
  // the list, move to the entry (shown in any column), Enter.
  static void ChooseInList(TLookupComboBox* box, const QString& name) {
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->IsDroppedDown());
    QTableView* list = box->ListView();
    int row = -1;
    for (int column = 0; row < 0 && column < list->model()->columnCount(); ++column)
      row = RowWithText(list, column, name);
    ASSERT_GE(row, 0) << name.toStdString();
    QTest::keyClick(list, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < row; ++i) QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    Settle();
  }

  // The operator opens Aloha files through the open dialog.
  void OpenFiles(TMainFm& window, const std::vector<std::string>& files) {
    fileDialog->next.push_back(files);
    QTest::mouseClick(window.FilesOpenFrame()->findChild<QToolButton*>("btnOpen"), Qt::LeftButton);
    Settle();
  }

  // Chooses the payroll and batch by their internal numbers in the grids.
  static void ChooseBatch(TMainFm& window, int payroll, int batch) {
    window.PageControl()->setCurrentWidget(window.WorkPage());
    TReDBGrid* payrolls = window.PayrollBatchFrame()->PayrollFrame()->Grid();
    TReDBGrid* batches = window.PayrollBatchFrame()->BatchFrame()->Grid();
    Settle();
    const int payrollRow = RowWithText(payrolls, 4, QString::number(payroll));
    ASSERT_GE(payrollRow, 0);
    ClickRow(payrolls, payrollRow);
    Settle();
    const int batchRow = RowWithText(batches, 2, QString::number(batch));
    ASSERT_GE(batchRow, 0);
    ClickRow(batches, batchRow);
    ASSERT_EQ(window.Cache().GetBatch().PrBatchNbr, batch);
  }

  static void ShowPage(TMainFm& window, QWidget* frame) {
    window.PageControl()->setCurrentWidget(frame->parentWidget());
    Settle();
  }

  static void PressImport(TMainFm& window) {
    window.UpdateActions();
    QTest::mouseClick(Find<QToolButton>(&window, "btnRun"), Qt::LeftButton);
    Settle();
  }

  // Every field, job and batch ID of the two 101 samples mapped through the
  // binder views (D/B/D/T from the batch ID).
  static void MapTheSampleFiles(TMainFm& window) {
    ShowPage(window, window.EDCodeFrame());
    for (auto [field, code] : {std::pair{"Regular Hours", "E01"}, {"Overtime Hours", "E02"}, {"Declared Tips", "E07"},
                               {"Cash Tips", "E08"}, {"Sales", "E09"}, {"Credit Card Tips", "E10"}})
      AddMatch(*window.EDCodeFrame(), field, code);
    ShowPage(window, window.JobsFrame());
    for (auto [job, code] : {std::pair{"10", "SERVER"}, {"20", "BARTENDER"}, {"30", "COOK"}, {"40", "HOST"}, {"50", "DISH"}})
      AddMatch(*window.JobsFrame(), job, code);
    ShowPage(window, window.DBDTFrame());
    // Each batch ID to a team (the deepest level, chosen at first).
    EXPECT_EQ(window.DBDTFrame()->LevelBox()->currentText(), "team");
    AddMatch(*window.DBDTFrame(), 0, 0);  // 01 -> the first team listed
    AddMatch(*window.DBDTFrame(), 0, 1);  // 02 -> the second
    EXPECT_EQ(window.DBDTFrame()->BinderFrm1()->MatchGrid()->model()->rowCount(), 2);
  }

  // "Check mappings" pressed: the dialog it opens.
  static TImportCheckDlg* PressCheck(TMainFm& window) {
    window.PageControl()->setCurrentWidget(window.WorkPage());
    window.UpdateActions();
    EXPECT_TRUE(window.CheckAction()->isEnabled());
    QTest::mouseClick(Find<QToolButton>(&window, "btnCheck"), Qt::LeftButton);
    Settle();
    return window.CheckDialog();
  }

  static std::vector<std::string> ProblemTexts(TImportCheckDlg& dialog) {
    std::vector<std::string> texts;
    QAbstractItemModel* model = dialog.ProblemList()->model();
    for (int row = 0; row < model->rowCount(); ++row) texts.push_back(model->index(row, 0).data().toString().toStdString());
    return texts;
  }

  // Connected, with company 101 of client HERON current (the first).
  std::unique_ptr<TMainFm> OpenConnected() {
    auto window = Open();
    EnterConnectionSettings(*window, Address());
    GetTavloraData(*window);
    EXPECT_EQ(window->Cache().GetCompany().CustomCoNbr, "101");
    return window;
  }

  // Connected, the two 101 samples open and mapped (D/B/D/T from the batch
  // ID), the payroll and batch chosen by their internal numbers, and the
  // server's record of calls started anew.
  std::unique_ptr<TMainFm> MappedAndReadyToImport(int payroll, int batch) {
    auto window = OpenConnected();
    OpenFiles(*window, {Sample("extpay.101"), Sample("extpay2.101")});
    QTest::mouseClick(window->AlohaDBDTSourceFrame()->BatchIDButton(), Qt::LeftButton);
    MapTheSampleFiles(*window);
    ChooseBatch(*window, payroll, batch);
    server.Reset();
    return window;
  }

  // A copy of a sample file with another Aloha company code.
  std::string SampleWithCompanyCode(const std::string& sample, const std::string& code, const std::string& name) {
    std::ifstream in(Sample(sample), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.replace(4, 3, code);  // the header's company code
    return dir.Write(name, bytes);
  }

  test::DemoServer server;
  // The import journal in the test's own folder, empty at the start.
  test::ScopedEnv dataHome{test::kDataHomeVariable, dir / "data"};
};

}  // namespace test
}  // namespace tai
