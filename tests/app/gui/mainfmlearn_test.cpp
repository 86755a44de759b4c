// Auto-map learning from the operator in the program's window: what was
// mapped and imported on one company is suggested on the next; a match
// Auto-map added and the operator removed never comes back.
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/app/gui/mainfmfixture.h"

namespace tai {
namespace {

using test::ClickRow;
using test::Sample;
using test::Settle;

class MainFmLearnTest : public test::MainFmFixture {
 protected:
  // "Auto-map" pressed on a mapping page: what it told the operator.
  std::string PressAutoMap(TCustomBinderBaseFrm& page) {
    const size_t shown = dialogs->shown.size();
    QTest::mouseClick(page.BinderFrm1()->findChild<QToolButton*>("btnAutoMap"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(dialogs->shown.size(), shown + 1);
    return dialogs->shown.empty() ? "" : dialogs->shown.back().text;
  }

  // The log's lines (the message column) that contain a text.
  static std::vector<std::string> LogLines(TMainFm& window, const std::string& part) {
    TLogMessageModel& log = window.LogView()->LoggerRichView()->Model();
    log.ShowNewRows();
    std::vector<std::string> lines;
    for (int row = 0; row < log.rowCount(); ++row)
      if (log.CellText(row, 2).find(part) != std::string::npos) lines.push_back(log.CellText(row, 2));
    return lines;
  }
};

TEST_F(MainFmLearnTest, WhatTheOperatorMappedAndImportedOnOneCompanyIsSuggestedOnTheNext) {
  auto window = OpenConnected();
  OpenFiles(*window, {Sample("extpay.101"), Sample("extpay2.101")});
  QTest::mouseClick(window->AlohaDBDTSourceFrame()->BatchIDButton(), Qt::LeftButton);
  // The Aloha job numbers read like no job: Auto-map leaves them all.
  ShowPage(*window, window->JobsFrame());
  EXPECT_EQ(PressAutoMap(*window->JobsFrame()), "Auto-map found no clear match; 5 codes are left to map by hand.");
  MapTheSampleFiles(*window);
  ChooseBatch(*window, 1, 2);
  PressImport(*window);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  ASSERT_EQ(server.Imports()->Count(), 1);
  EXPECT_EQ(LogLines(*window, "Auto-map remembers").size(), 1u);

  // The client's second restaurant has three of those jobs.
  ChooseCompany(*window, "Heron Grill Downtown");
  ShowPage(*window, window->JobsFrame());
  EXPECT_EQ(PressAutoMap(*window->JobsFrame()),
            "Auto-map added 3 matches, all learned from earlier matches; 2 codes are left to map by hand.");
  TBinderFrm* view = window->JobsFrame()->BinderFrm1();
  EXPECT_EQ(view->MatchGrid()->model()->rowCount(), 3);
  const std::vector<std::string> lines = LogLines(*window, "(learned from an earlier match)");
  EXPECT_EQ(lines, (std::vector<std::string>{"\"10\" matched to \"SERVER Server\" (learned from an earlier match)",
                                             "\"30\" matched to \"COOK Line Cook\" (learned from an earlier match)",
                                             "\"50\" matched to \"DISH Dishwasher\" (learned from an earlier match)"}));
  // Choosing a code the operator mapped before moves the right grid to it.
  dialogs->answers = {true};
  QTest::mouseClick(view->findChild<QToolButton*>("btnRemoveAll"), Qt::LeftButton);
  Settle();
  ASSERT_EQ(view->MatchGrid()->model()->rowCount(), 0);
  ClickRow(view->LeftGrid(), test::RowWithText(view->LeftGrid(), 0, "30"));
  Settle();
  EXPECT_EQ(test::Cell(view->RightGrid(), view->RightGrid()->currentIndex().row(), 0), "COOK");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(MainFmLearnTest, AMatchAutoMapAddedAndTheOperatorRemovedIsNeverSuggestedAgainNotEvenAfterARestart) {
  {
    auto window = OpenConnected();
    OpenFiles(*window, {Sample("extpay.101")});
    ShowPage(*window, window->EDCodeFrame());
    TBinderFrm* view = window->EDCodeFrame()->BinderFrm1();
    EXPECT_EQ(PressAutoMap(*window->EDCodeFrame()), "Auto-map added 6 matches.");
    // The operator takes Sales back: this client pays no sales as E09.
    const int sales = test::RowWithText(view->MatchGrid(), 0, "Sales");
    ASSERT_GE(sales, 0);
    ClickRow(view->MatchGrid(), sales);
    QTest::mouseClick(view->findChild<QToolButton*>("btnRemove"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(view->MatchGrid()->model()->rowCount(), 5);
    EXPECT_EQ(LogLines(*window, "will not match"),
              std::vector<std::string>{
                  "Auto-map will not match \"Sales\" with \"E09 Sales\" again: the match it added was removed"});
    EXPECT_EQ(PressAutoMap(*window->EDCodeFrame()), "Auto-map found no clear match; 1 code is left to map by hand.");
    QTest::qWait(TMainFm::kAutosaveMs + 500);
  }
  auto window = Open();
  GetTavloraData(*window);
  OpenFiles(*window, {Sample("extpay.101")});
  ShowPage(*window, window->EDCodeFrame());
  EXPECT_EQ(window->EDCodeFrame()->BinderFrm1()->MatchGrid()->model()->rowCount(), 5);
  EXPECT_EQ(PressAutoMap(*window->EDCodeFrame()), "Auto-map found no clear match; 1 code is left to map by hand.");
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace tai
