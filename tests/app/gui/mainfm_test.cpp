// The program's window offscreen: its log view and its start page.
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
