// The whole job in the program's window, offscreen, against the demo payroll
// server on loopback (real TLS): connect, choose client and company, open
// Aloha files, map, choose the batch, import; and the company settings the
// window keeps between companies and between runs.
#include <QWheelEvent>

#include "common/gui/qtdialogs.h"
#include "tests/app/gui/mainfmfixture.h"
#include "tests/common/base/nativepath.h"

namespace tai {
namespace {

using test::AddMatch;
using test::Cell;
using test::ClickRow;
using test::RowWithText;
using test::Settle;
using test::Sample;
using test::Caption;

using MainFmImportTest = test::MainFmFixture;

TEST_F(MainFmImportTest, AnOperatorDoesTheWholeJobInTheWindowAndFindsItAgainAfterARestart) {
  {
    auto window = Open();
    EXPECT_EQ(window->PageControl()->currentWidget(), window->ConnectionPage());
    EXPECT_FALSE(window->RunAction()->isEnabled());
    EnterConnectionSettings(*window, Address());
    EXPECT_EQ(Caption(window->ConnectToTav()), "Get Tavlora data");
    GetTavloraData(*window);
    EXPECT_EQ(Caption(window->ConnectToTav()), "Refresh Tavlora data");
    ASSERT_TRUE(window->Cache().HasCompany());
    ChooseCompany(*window, "Heron Grill Downtown");
    ChooseCompany(*window, "Heron Grill");

    OpenFiles(*window, {Sample("extpay.101"), Sample("extpay2.101")});
    ASSERT_EQ(window->LoadedFiles().size(), 2u);
    // Named as the system names files (Qt's dialog says "/" on Windows too).
    EXPECT_EQ(window->FilesOpenFrame()->FilesMemo()->toPlainText().toStdString(),
              test::Native(Sample("extpay.101") + "\n" + Sample("extpay2.101")));
    EXPECT_EQ(fileDialog->asked.back().Filter, "Aloha export files (extpay*.*)");
    EXPECT_TRUE(fileDialog->asked.back().MultiSelect);

    // D/B/D/T from the batch ID: the job and batch-ID pages show instead of
    // the job-to-D/B/D/T page, and job codes can be imported.
    QTest::mouseClick(window->AlohaDBDTSourceFrame()->BatchIDButton(), Qt::LeftButton);
    QTabWidget* pages = window->PageControl();
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(Find<QWidget>(window.get(), "tbshJobMapping"))));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Find<QWidget>(window.get(), "tbshJobToDBDTMapiing"))));
    EXPECT_TRUE(window->AlohaOptionsFrame()->ImportJobCodesBox()->isEnabled());
    QTest::mouseClick(window->AlohaOptionsFrame()->ImportJobCodesBox(), Qt::LeftButton);
    QTest::mouseClick(window->AlohaOptionsFrame()->SummarizeBox(), Qt::LeftButton);

    MapTheSampleFiles(*window);

    // Batch 3 already has earnings: the operator is asked and says Yes.
    ChooseBatch(*window, 2, 3);
    window->UpdateActions();
    ASSERT_TRUE(window->RunAction()->isEnabled());
    dialogs->answers = {true};
    PressImport(*window);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[0].text,
              "This payroll batch already has checks with earnings. You may be doing import second time. Continue?");
    EXPECT_EQ(dialogs->shown[1].text, "Timeclock import completed\n\n65 check lines were accepted.");

    auto imports = server.Imports();
    ASSERT_EQ(imports->Count(), 1);
    auto import = imports->Items(0)->AsStruct();
    EXPECT_EQ(import->Keys("PrBatchNbr")->AsInteger(), 3);
    const std::string file = import->Keys("File")->AsBase64();
    // Both files in selection order, summarized within each file, with the
    // company's jobs on the regular-hours lines and each file's batch ID
    // mapped to a team.
    std::ifstream expected(std::string(TAI_SOURCE_DIR) + "/tests/app/gui/data/window-import.txt", std::ios::binary);
    EXPECT_EQ(file, std::string((std::istreambuf_iterator<char>(expected)), std::istreambuf_iterator<char>()));
  }

  // A new window on the same settings: the options and mappings are back.
  auto window = Open();
  EXPECT_EQ(window->PageControl()->currentWidget(), window->WorkPage());
  GetTavloraData(*window);
  EXPECT_FALSE(window->AlohaDBDTSourceFrame()->TakeDBDTFromJobCodes());
  const TAlohaImportOptions options = window->ReadAlohaOptions();
  EXPECT_TRUE(options.ImportJobCodes);
  EXPECT_TRUE(options.Summarize);
  EXPECT_EQ(options.RateImport, 0);
  EXPECT_EQ(window->EDCodeFrame()->BinderFrm1()->MatchGrid()->model()->rowCount(), 6);
  OpenFiles(*window, {Sample("extpay.101")});
  EXPECT_EQ(window->JobsFrame()->BinderFrm1()->MatchGrid()->model()->rowCount(), 5);
  EXPECT_EQ(window->DBDTFrame()->LevelBox()->currentText(), "team");
  EXPECT_EQ(window->DBDTFrame()->BinderFrm1()->MatchGrid()->model()->rowCount(), 2);
}

TEST_F(MainFmImportTest, TheOptionsBelongToTheCurrentCompanyAndFollowTheSourceChoice) {
  auto window = Open();
  TAlohaOptionsFrm* options = window->AlohaOptionsFrame();
  QCheckBox* importJobCodes = options->ImportJobCodesBox();
  // No company yet: nothing to choose options for.
  EXPECT_FALSE(options->SummarizeBox()->isEnabled());
  EXPECT_FALSE(window->AlohaDBDTSourceFrame()->BatchIDButton()->isEnabled());
  EnterConnectionSettings(*window, Address());
  GetTavloraData(*window);
  EXPECT_TRUE(options->SummarizeBox()->isEnabled());
  EXPECT_TRUE(window->AlohaDBDTSourceFrame()->TakeDBDTFromJobCodes());
  EXPECT_FALSE(importJobCodes->isEnabled());

  QTest::mouseClick(window->AlohaDBDTSourceFrame()->BatchIDButton(), Qt::LeftButton);
  ASSERT_TRUE(importJobCodes->isEnabled());
  QTest::mouseClick(importJobCodes, Qt::LeftButton);
  EXPECT_TRUE(window->ReadAlohaOptions().ImportJobCodes);
  // "Job code" clears and disables it; "Batch ID" enables it again, cleared.
  QTest::mouseClick(window->AlohaDBDTSourceFrame()->JobCodeButton(), Qt::LeftButton);
  EXPECT_FALSE(importJobCodes->isEnabled());
  EXPECT_FALSE(importJobCodes->isChecked());
  QTabWidget* pages = window->PageControl();
  EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Find<QWidget>(window.get(), "tbshJobMapping"))));
  EXPECT_TRUE(pages->isTabVisible(pages->indexOf(Find<QWidget>(window.get(), "tbshJobToDBDTMapiing"))));
  QTest::mouseClick(window->AlohaDBDTSourceFrame()->BatchIDButton(), Qt::LeftButton);
  EXPECT_TRUE(importJobCodes->isEnabled());
  EXPECT_FALSE(importJobCodes->isChecked());

  // Reconnecting keeps the company's choice: it was saved first.
  GetTavloraData(*window);
  EXPECT_FALSE(window->AlohaDBDTSourceFrame()->TakeDBDTFromJobCodes());
}

TEST_F(MainFmImportTest, FilesOfTwoAlohaCompaniesAreRefusedAndNoneStaysLoaded) {
  auto window = OpenConnected();
  OpenFiles(*window, {Sample("extpay.101")});
  ASSERT_EQ(window->LoadedFiles().size(), 1u);
  const std::string a = SampleWithCompanyCode("extpay.101", "123", "extpay.123");
  const std::string b = SampleWithCompanyCode("extpay.101", "124", "extpay.124");
  OpenFiles(*window, {a, b});
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Files " + test::Native(a) + " and " + test::Native(b) +
                            " contain data for different companies (123 and 124)");
  EXPECT_TRUE(window->LoadedFiles().empty());
  EXPECT_EQ(window->FilesOpenFrame()->FilesMemo()->toPlainText(), "");
  window->UpdateActions();
  EXPECT_FALSE(window->RunAction()->isEnabled());
}

TEST_F(MainFmImportTest, ABadFileAmongSeveralIsNamedAndTheListAndTheLoadedFilesAgree) {
  auto window = OpenConnected();
  OpenFiles(*window, {Sample("extpay.101"), Sample("extpay2.101")});
  ASSERT_EQ(window->LoadedFiles().size(), 2u);
  ASSERT_TRUE(window->JobsFrame()->HasMatchTable());

  // The second of three files is cut short.
  std::ifstream in(Sample("extpay2.101"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string bad = dir.Write("extpay3.101", bytes.substr(0, bytes.size() / 2));
  OpenFiles(*window, {Sample("extpay.101"), bad, Sample("extpay2.101")});
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind("Aloha export file " + test::Native(bad) + " cannot be loaded: ", 0), 0u) << Errors()[0];
  // None stays loaded, and the list shows none; the pages are bound to none.
  EXPECT_TRUE(window->LoadedFiles().empty());
  EXPECT_EQ(window->FilesOpenFrame()->FilesMemo()->toPlainText(), "");
  window->UpdateActions();
  EXPECT_FALSE(window->RunAction()->isEnabled());
  EXPECT_FALSE(window->CheckAction()->isEnabled());

  // A good selection afterwards loads and lists as ever.
  OpenFiles(*window, {Sample("extpay.101")});
  EXPECT_EQ(Errors().size(), 1u);
  ASSERT_EQ(window->LoadedFiles().size(), 1u);
  EXPECT_EQ(window->FilesOpenFrame()->FilesMemo()->toPlainText().toStdString(), test::Native(Sample("extpay.101")));
}

TEST_F(MainFmImportTest, ACompanyWithoutStoredOptionsTakesItsSourceFromTheMappingItHas) {
  {
    IkwSettingsPtr settings = NewApplicationSettings();
    TTavCompanyDef heron101{1, 1, "101", "Heron Grill", "HERON", "Heron Restaurant Group"};
    TTavCompanyDef heron202{1, 2, "202", "Heron Grill Downtown", "HERON", "Heron Restaurant Group"};
    settings->SetAsString(JobToDBDTMappingPath(heron101), "NONE");
    settings->SetAsString(DBDTMappingPath(heron202), "NONE");
  }
  auto window = OpenConnected();
  EXPECT_TRUE(window->AlohaDBDTSourceFrame()->TakeDBDTFromJobCodes());
  ChooseCompany(*window, "Heron Grill Downtown");
  EXPECT_FALSE(window->AlohaDBDTSourceFrame()->TakeDBDTFromJobCodes());
  EXPECT_TRUE(window->AlohaOptionsFrame()->ImportJobCodesBox()->isEnabled());
  QTabWidget* pages = window->PageControl();
  EXPECT_TRUE(pages->isTabVisible(pages->indexOf(Find<QWidget>(window.get(), "tbshBatchIDtoDBDTMapping"))));
  ChooseCompany(*window, "Heron Grill");
  EXPECT_TRUE(window->AlohaDBDTSourceFrame()->TakeDBDTFromJobCodes());
  EXPECT_FALSE(window->AlohaOptionsFrame()->ImportJobCodesBox()->isEnabled());
  EXPECT_FALSE(window->AlohaOptionsFrame()->ImportJobCodesBox()->isChecked());
}

TEST_F(MainFmImportTest, EachCompanyKeepsItsOptionsAndTheClientsCompaniesShareTheEDMapping) {
  auto window = OpenConnected();
  // Company A (101): summarize, employee pay rates, an E/D match.
  QTest::mouseClick(window->AlohaOptionsFrame()->SummarizeBox(), Qt::LeftButton);
  QTest::mouseClick(window->findChild<QRadioButton*>("rbEmployeePayRates"), Qt::LeftButton);
  ShowPage(*window, window->EDCodeFrame());
  AddMatch(*window->EDCodeFrame(), "Regular Hours", "E01");

  // Company B (202) shows its own options and the client's E/D mapping.
  ChooseCompany(*window, "Heron Grill Downtown");
  EXPECT_FALSE(window->ReadAlohaOptions().Summarize);
  EXPECT_EQ(window->ReadAlohaOptions().RateImport, 0);
  TReDBGrid* matches = window->EDCodeFrame()->BinderFrm1()->MatchGrid();
  Settle();
  ASSERT_EQ(matches->model()->rowCount(), 1);
  EXPECT_EQ(Cell(matches, 0, 0), "Regular Hours");
  QTest::mouseClick(window->AlohaOptionsFrame()->IgnoreNotMappedFieldsBox(), Qt::LeftButton);

  // Back to A: its options again; B's were kept too.
  ChooseCompany(*window, "Heron Grill");
  EXPECT_TRUE(window->ReadAlohaOptions().Summarize);
  EXPECT_EQ(window->ReadAlohaOptions().RateImport, 2);
  EXPECT_FALSE(window->ReadAlohaOptions().IgnoreNotMappedFields);
  ChooseCompany(*window, "Heron Grill Downtown");
  EXPECT_TRUE(window->ReadAlohaOptions().IgnoreNotMappedFields);
}

TEST_F(MainFmImportTest, EmployeePayRatesWithoutAJobToDBDTMappingFailBeforeAnyFileIsConverted) {
  auto window = OpenConnected();
  OpenFiles(*window, {Sample("extpay.101")});
  QTest::mouseClick(window->findChild<QRadioButton*>("rbEmployeePayRates"), Qt::LeftButton);
  ShowPage(*window, window->EDCodeFrame());
  AddMatch(*window->EDCodeFrame(), "Regular Hours", "E01");
  // The job-to-D/B/D/T page is set to "(None)": the import is offered all the same.
  ShowPage(*window, window->JobToDBDTFrame());
  window->JobToDBDTFrame()->LevelBox()->setCurrentIndex(0);
  EXPECT_EQ(window->JobToDBDTFrame()->LevelBox()->currentText(), "(None)");
  ChooseBatch(*window, 1, 2);
  window->UpdateActions();
  ASSERT_TRUE(window->RunAction()->isEnabled());
  server.Reset();
  PressImport(*window);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0],
            "If the \"Use Tavlora employee pay rates\" option is selected then Aloha jobs must be mapped to "
            "Tavlora D/B/D/Ts.");
  EXPECT_EQ(server.Imports()->Count(), 0);
  // Neither the employees nor the import were asked for.
  for (const std::string& method : server.CalledMethods()) EXPECT_EQ(method.find("TCImport"), std::string::npos);
}

TEST_F(MainFmImportTest, ANoToTheCompanyCodeQuestionSendsNothing) {
  auto window = OpenConnected();
  OpenFiles(*window, {Sample("extpay.202")});
  ShowPage(*window, window->EDCodeFrame());
  AddMatch(*window->EDCodeFrame(), "Regular Hours", "E01");
  ChooseBatch(*window, 1, 2);
  dialogs->answers = {false};
  server.Reset();
  PressImport(*window);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text,
            "You are about to import timeclock information from \"202\" company into \"Heron Grill\" (101) company. "
            "Do you want to proceed?");
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(server.Imports()->Count(), 0);
}

TEST_F(MainFmImportTest, ChoosingAnAlohaFieldShowsTheCompanyCodeThatReadsLikeIt) {
  auto window = OpenConnected();
  ShowPage(*window, window->EDCodeFrame());
  TBinderFrm* view = window->EDCodeFrame()->BinderFrm1();
  for (auto [field, code] : {std::pair{"Overtime Hours", "E02"}, {"Credit Card Tips", "E10"}, {"Sales", "E09"}}) {
    ClickRow(view->LeftGrid(), RowWithText(view->LeftGrid(), 0, field));
    Settle();
    const QModelIndex current = view->RightGrid()->currentIndex();
    ASSERT_TRUE(current.isValid()) << field;
    EXPECT_EQ(Cell(view->RightGrid(), current.row(), 0).toStdString(), code) << field;
  }
  // The operator still decides: nothing is matched until Add.
  EXPECT_EQ(view->MatchGrid()->model()->rowCount(), 0);
}

// Run by the next test in a process of its own: the operator changes an
// option and a mapping, and the program then ends without closing its
// window, as in a crash or a power loss.
TEST_F(MainFmImportTest, DISABLED_ChangesThenACrash) {
  const char* settingsDir = std::getenv("TAI_CRASH_TEST_SETTINGS");
  ASSERT_NE(settingsDir, nullptr);
  SetUserSettingsDirectory(settingsDir);
  auto window = OpenConnected();
  QTest::mouseClick(window->AlohaOptionsFrame()->SummarizeBox(), Qt::LeftButton);
  ShowPage(*window, window->EDCodeFrame());
  AddMatch(*window->EDCodeFrame(), "Regular Hours", "E01");
  QTest::qWait(TMainFm::kAutosaveMs + 500);
  // A machine busy with other work may hold the event loop back: the save
  // scheduled by the last change is still made by the timer, not by closing.
  QElapsedTimer waited;
  waited.start();
  while (window->SavePending() && waited.elapsed() < 15000) QTest::qWait(50);
  EXPECT_FALSE(window->SavePending());
  std::printf("changes made, ending without closing\n");
  std::fflush(stdout);
  std::_Exit(0);
}

TEST_F(MainFmImportTest, ChangesAreStoredWithinTwoSecondsSoACrashLosesNothingOlder) {
  const std::string settingsDir = dir / "config";
  test::SetEnv("TAI_CRASH_TEST_SETTINGS", settingsDir);
  const TProcessResult child = RunProcess(
      ModuleFileName(), {"--gtest_also_run_disabled_tests", "--gtest_filter=MainFmImportTest.DISABLED_ChangesThenACrash"});
  test::SetEnv("TAI_CRASH_TEST_SETTINGS", std::nullopt);
  ASSERT_EQ(child.ExitCode, 0) << child.Output;
  ASSERT_NE(child.Output.find("changes made, ending without closing"), std::string::npos) << child.Output;

  // The next run finds both changes.
  SetUserSettingsDirectory(settingsDir);
  auto window = OpenConnected();
  EXPECT_TRUE(window->ReadAlohaOptions().Summarize);
  TReDBGrid* matches = window->EDCodeFrame()->BinderFrm1()->MatchGrid();
  Settle();
  ASSERT_EQ(matches->model()->rowCount(), 1);
  EXPECT_EQ(Cell(matches, 0, 0), "Regular Hours");
}

TEST_F(MainFmImportTest, CheckMappingsListsEveryProblemAtOnceAndEachOpensItsMappingPage) {
  auto window = OpenConnected();
  // Another site's file under this company's code: its employees are not in
  // the company.
  OpenFiles(*window, {Sample("extpay.101"), SampleWithCompanyCode("extpay.202", "101", "extpay.301")});
  ASSERT_EQ(window->LoadedFiles().size(), 2u);
  QTest::mouseClick(window->AlohaDBDTSourceFrame()->BatchIDButton(), Qt::LeftButton);
  QTest::mouseClick(window->AlohaOptionsFrame()->ImportJobCodesBox(), Qt::LeftButton);
  // Only part of the work done: two fields, one job, one batch ID.
  ShowPage(*window, window->EDCodeFrame());
  AddMatch(*window->EDCodeFrame(), "Regular Hours", "E01");
  AddMatch(*window->EDCodeFrame(), "Overtime Hours", "E02");
  ShowPage(*window, window->JobsFrame());
  AddMatch(*window->JobsFrame(), "10", "SERVER");
  ShowPage(*window, window->DBDTFrame());
  AddMatch(*window->DBDTFrame(), 0, 0);

  TImportCheckDlg* dialog = PressCheck(*window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->Tabs()->currentIndex(), 0);  // the problems first
  EXPECT_EQ(ProblemTexts(*dialog),
            (std::vector<std::string>{
                "Error: Aloha field 'Declared Tips' isn't mapped to an Tavlora Client E/D Code. "
                "(9 records in extpay.101, extpay.301; amounts 1,282.15)",
                "Error: Aloha field 'Cash Tips' isn't mapped to an Tavlora Client E/D Code. "
                "(8 records in extpay.101, extpay.301; amounts 345.75)",
                "Error: Aloha field 'Sales' isn't mapped to an Tavlora Client E/D Code. "
                "(8 records in extpay.101, extpay.301; amounts 19,075.50)",
                "Error: Aloha field 'Credit Card Tips' isn't mapped to an Tavlora Client E/D Code. "
                "(8 records in extpay.101, extpay.301; amounts 2,187.05)",
                "Error: Aloha Job Code '20' isn't mapped to an Tavlora Job Code (3 records in extpay.101; 68.00 hours)",
                "Error: Aloha Job Code '30' isn't mapped to an Tavlora Job Code "
                "(4 records in extpay.101, extpay.301; 158.25 hours)",
                "Error: Aloha Job Code '40' isn't mapped to an Tavlora Job Code (2 records in extpay.101; 32.00 hours)",
                "Error: Aloha Job Code '50' isn't mapped to an Tavlora Job Code "
                "(3 records in extpay.101, extpay.301; 85.50 hours)",
                "Error: Aloha Batch ID '07' is not mapped to an Tavlora D/B/D/T Code "
                "(3 records in extpay.301; 106.00 hours; amounts 3,290.00)",
                "Warning: Employee '201' is not in the company: the server will reject the lines "
                "(1 record in extpay.301; 35.00 hours; amounts 3,290.00)",
                "Warning: Employee '202' is not in the company: the server will reject the lines "
                "(1 record in extpay.301; 43.00 hours)",
                "Warning: Employee '203' is not in the company: the server will reject the lines "
                "(1 record in extpay.301; 28.00 hours)",
            }));
  EXPECT_FALSE(dialog->ImportButton()->isEnabled());
  EXPECT_EQ(server.Imports()->Count(), 0);
  test::ExpectEveryControlNamed(dialog);

  // Enter on a problem opens its page with its code chosen on the left;
  // a missing employee is no mapping and opens nothing.
  const std::tuple<int, const char*, QString> problems[] = {
      {2, "tbshEdMap", "Sales"}, {5, "tbshJobMapping", "30"}, {8, "tbshBatchIDtoDBDTMapping", "07"}};
  for (const auto& [row, page, code] : problems) {
    dialog = PressCheck(*window);
    ASSERT_NE(dialog, nullptr);
    QListView* list = dialog->ProblemList();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Return);
    Settle();
    EXPECT_EQ(window->CheckDialog(), nullptr) << page;  // closed
    EXPECT_EQ(window->PageControl()->currentWidget()->objectName(), page);
    TReDBGrid* left = window->PageControl()->currentWidget()->findChild<TBinderFrm*>()->LeftGrid();
    EXPECT_EQ(Cell(left, left->currentIndex().row(), 0), code) << page;
  }
  dialog = PressCheck(*window);
  ASSERT_NE(dialog, nullptr);
  dialog->ProblemList()->setCurrentIndex(dialog->ProblemList()->model()->index(9, 0));
  QTest::keyClick(dialog->ProblemList(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(window->PageControl()->currentWidget(), window->WorkPage());
}

TEST_F(MainFmImportTest, TheCheckShowsTheLinesAndTotalsTheImportSendsAndImportsFromThere) {
  auto window = OpenConnected();
  OpenFiles(*window, {Sample("extpay.101"), Sample("extpay2.101")});
  QTest::mouseClick(window->AlohaDBDTSourceFrame()->BatchIDButton(), Qt::LeftButton);
  QTest::mouseClick(window->AlohaOptionsFrame()->ImportJobCodesBox(), Qt::LeftButton);
  MapTheSampleFiles(*window);
  ChooseBatch(*window, 1, 2);

  TImportCheckDlg* dialog = PressCheck(*window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(ProblemTexts(*dialog).empty());
  EXPECT_EQ(dialog->Tabs()->currentWidget()->objectName(), "tsLines");  // nothing to fix: the lines
  const int lines = dialog->LinesGrid()->model()->rowCount();
  EXPECT_GT(lines, 47);
  // Sorted by a title click, as any grid.
  QTest::mouseClick(dialog->LinesGrid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(dialog->LinesGrid()->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
  Settle();
  EXPECT_EQ(Cell(dialog->LinesGrid(), lines - 1, 1), "E10");

  // The totals, read as the operator reads them.
  std::map<std::string, std::pair<double, double>> byCode;
  TReDBGrid* edTotals = dialog->EDTotalsGrid();
  for (int row = 0; row < edTotals->model()->rowCount(); ++row)
    byCode[Cell(edTotals, row, 0).toStdString()] = {Cell(edTotals, row, 2).toDouble(), Cell(edTotals, row, 3).toDouble()};
  double employeeHours = 0;
  TReDBGrid* eeTotals = dialog->EmployeeTotalsGrid();
  for (int row = 0; row < eeTotals->model()->rowCount(); ++row) employeeHours += Cell(eeTotals, row, 2).toDouble();

  ASSERT_TRUE(dialog->ImportButton()->isEnabled());
  QTest::mouseClick(dialog->ImportButton(), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  ASSERT_EQ(server.Imports()->Count(), 1);
  // The file sent: its lines and its totals by E/D code are the preview's.
  const std::string file = server.Imports()->Items(0)->AsStruct()->Keys("File")->AsBase64();
  std::map<std::string, std::pair<double, double>> sent;
  double sentHours = 0;
  int sentLines = 0;
  for (const std::string& line : SplitLines(file)) {
    const std::vector<std::string> columns = SplitString(line, ',');
    ASSERT_GE(columns.size(), 16u) << line;
    const std::string code = columns[5] + columns[6];
    const double hours = columns[8] == "\"\"" ? 0 : std::stod(columns[8]);
    const double amount = columns[14] == "\"\"" ? 0 : std::stod(columns[14]);
    sent[code].first += hours;
    sent[code].second += amount;
    sentHours += hours;
    ++sentLines;
  }
  EXPECT_EQ(sentLines, lines);
  ASSERT_EQ(sent.size(), byCode.size());
  for (const auto& [code, totals] : sent) {
    EXPECT_NEAR(byCode[code].first, totals.first, 0.001) << code;
    EXPECT_NEAR(byCode[code].second, totals.second, 0.001) << code;
  }
  EXPECT_NEAR(employeeHours, sentHours, 0.001);
}

TEST_F(MainFmImportTest, AutoMapFromTheKeyboardMapsTheEDCodesAndTheLogListsEachMatch) {
  auto window = OpenConnected();
  OpenFiles(*window, {Sample("extpay.101")});
  ShowPage(*window, window->EDCodeFrame());
  TBinderFrm* view = window->EDCodeFrame()->BinderFrm1();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  view->LeftGrid()->setFocus();
  QTest::keyClick(view->LeftGrid(), Qt::Key_U, Qt::AltModifier);
  Settle();
  ASSERT_FALSE(dialogs->shown.empty());
  EXPECT_EQ(dialogs->shown.back().text, "Auto-map added 6 matches.");
  EXPECT_EQ(view->MatchGrid()->model()->rowCount(), 6);
  EXPECT_EQ(view->LeftGrid()->model()->rowCount(), 0);

  TLogMessageModel& log = window->LogView()->LoggerRichView()->Model();
  log.ShowNewRows();
  std::vector<std::string> lines;
  for (int row = 0; row < log.rowCount(); ++row)  // the message column, after the employee's two
    if (log.CellText(row, 2).find("matched to") != std::string::npos) lines.push_back(log.CellText(row, 2));
  EXPECT_EQ(lines.size(), 6u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\"Overtime Hours\" matched to \"E02 Overtime\" (equal)"), lines.end());

  // The mapping is the company's like one made by hand: stored within two
  // seconds and back after a restart.
  QTest::qWait(TMainFm::kAutosaveMs + 500);
  window.reset();
  window = Open();
  GetTavloraData(*window);
  EXPECT_EQ(window->EDCodeFrame()->BinderFrm1()->MatchGrid()->model()->rowCount(), 6);
}

// Over the closed client and company lists the wheel and the moving keys
// change no company and ask the server nothing; choosing an entry in the
// open list with Enter changes the company.
TEST_F(MainFmImportTest, TheWheelAndTheArrowKeysOverTheClosedListsChangeNoCompanyUntilEnterChoosesOne) {
  auto window = OpenConnected();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  TLookupComboBox* clients = window->CompanyFrame()->ClientBox();
  TLookupComboBox* companies = window->CompanyFrame()->CompanyBox();
  Settle();
  server.Reset();
  for (TLookupComboBox* box : {clients, companies}) {
    box->setFocus();
    const QPoint middle = box->rect().center();
    for (int delta : {-120, -120, 120, -120}) {
      QWheelEvent wheel(middle, box->mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(box, &wheel);
    }
    for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_End, Qt::Key_Right, Qt::Key_Home, Qt::Key_Left, Qt::Key_PageUp})
      QTest::keyClick(box, key);
    QTest::keyClick(box, Qt::Key_Down);  // opens the list on the current entry
    ASSERT_TRUE(box->IsDroppedDown());
    QTest::keyClick(box->ListView(), Qt::Key_Escape);
    Settle();
  }
  EXPECT_EQ(clients->currentText(), "Heron Restaurant Group");
  EXPECT_EQ(companies->currentText(), "Heron Grill");
  EXPECT_EQ(window->Cache().GetCompany().CoName, "Heron Grill");
  EXPECT_EQ(server.CalledMethods(), std::vector<std::string>{});
  EXPECT_TRUE(Errors().empty());

  clients->setFocus();
  QTest::keyClick(clients, Qt::Key_Down);
  ASSERT_TRUE(clients->IsDroppedDown());
  QTest::keyClick(clients->ListView(), Qt::Key_Down);
  QTest::keyClick(clients->ListView(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(window->Cache().GetCompany().CoName, "Bayside Catering");
  EXPECT_FALSE(server.CalledMethods().empty());  // the new client's data
}

// Enter on each of the import's questions, in the real message box, answers
// No: nothing is sent.
TEST_F(MainFmImportTest, EnterOnTheImportsQuestionsAnswersNo) {
  auto window = OpenConnected();
  SetDialogs(std::make_shared<TQtDialogs>());
  test::EnterOnMessageBoxes enter;
  // Another Aloha company's file.
  OpenFiles(*window, {Sample("extpay.202")});
  ShowPage(*window, window->EDCodeFrame());
  AddMatch(*window->EDCodeFrame(), "Regular Hours", "E01");
  ChooseBatch(*window, 1, 2);
  PressImport(*window);
  // A batch that already has earnings.
  OpenFiles(*window, {Sample("extpay.101")});
  ChooseBatch(*window, 2, 3);
  PressImport(*window);
  SetDialogs(dialogs);
  ASSERT_EQ(enter.answered.size(), 2u);
  EXPECT_EQ(enter.answered[0].text,
            "You are about to import timeclock information from \"202\" company into \"Heron Grill\" (101) company. "
            "Do you want to proceed?");
  EXPECT_EQ(enter.answered[1].text,
            "This payroll batch already has checks with earnings. You may be doing import second time. Continue?");
  for (const auto& answered : enter.answered) EXPECT_EQ(answered.button, QMessageBox::No);
  EXPECT_EQ(server.Imports()->Count(), 0);
}

}  // namespace
}  // namespace tai
