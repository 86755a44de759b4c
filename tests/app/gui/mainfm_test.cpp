// The program's window offscreen: its log view and its start page.
#include <QAction>
#include <QTabWidget>

#include "app/gui/mainfm.h"
#include "common/base/kwsettingsqt.h"
#include "common/connectionsettings.h"
#include "common/gui/eeutilityloggerviewfrm.h"
#include "common/gui/loggerrichviewframe.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

class MainFmTest : public test::GuiFixture {
 protected:
  std::unique_ptr<TMainFm> Open() {
    auto window = std::make_unique<TMainFm>(Redirection());
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }
};

TEST_F(MainFmTest, WithoutCompleteConnectionSettingsItOpensOnThem) {
  auto window = Open();
  EXPECT_EQ(window->PageControl()->currentWidget()->objectName(), "TabSheet3");
  EXPECT_NE(dynamic_cast<TEeUtilityLoggerViewFrm*>(window->LogView()), nullptr);
  EXPECT_EQ(window->LogView()->LoggerRichView()->Model().columnCount(), 3);
}

TEST_F(MainFmTest, ThePagesComeInOrderAndTheBarsAboveThem) {
  auto window = Open();
  QTabWidget* pages = window->PageControl();
  const std::pair<const char*, const char*> expected[] = {
      {"TabSheet3", "Connection settings"},
      {"tbshEdMap", "E/D Mapping"},
      {"tbshJobToDBDTMapiing", "Job to D/B/D/T Mapiing"},
      {"tbshJobMapping", "Job Mapping"},
      {"tbshBatchIDtoDBDTMapping", "Batch ID to D/B/D/T Mapping"},
      {"TabSheet2", "Import"},
      {"tbshLog", "Log"}};
  ASSERT_EQ(pages->count(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(pages->widget(i)->objectName().toStdString(), expected[i].first);
    EXPECT_EQ(pages->tabText(i).toStdString(), expected[i].second);
  }
  // "Job code" is the first choice: its page shows, the other two do not.
  EXPECT_TRUE(pages->isTabVisible(2));
  EXPECT_FALSE(pages->isTabVisible(3));
  EXPECT_FALSE(pages->isTabVisible(4));
  // The bars stand above the pages, the company bar first.
  auto company = Find<QWidget>(window.get(), "pnlCompany");
  auto files = Find<QWidget>(window.get(), "pnlTop");
  EXPECT_EQ(company->height(), 41);
  EXPECT_EQ(files->height(), 96);
  EXPECT_LT(company->mapTo(window.get(), QPoint()).y(), files->mapTo(window.get(), QPoint()).y());
  EXPECT_LT(files->mapTo(window.get(), QPoint()).y(), pages->mapTo(window.get(), QPoint()).y());
  EXPECT_EQ(window->ConnectToTav()->text().remove('&'), "Get Tavlora data");
  EXPECT_FALSE(window->ConnectToTav()->isEnabled());  // the settings are incomplete
  EXPECT_FALSE(window->RunAction()->isEnabled());
}

TEST_F(MainFmTest, WithCompleteConnectionSettingsItOpensOnTheWorkPage) {
  {
    TTavAPIConnectionParam params;
    params.APIServerAddress = "payroll.example.com";
    params.Username = "clerk";
    params.Password = "pw";
    params.SavePassword = true;
    SaveConnectionSettings(params, *NewApplicationSettings());
  }
  auto window = Open();
  EXPECT_EQ(window->PageControl()->currentWidget()->objectName(), "TabSheet2");
}

}  // namespace
}  // namespace tai
