// Refreshing the payroll server's data many times in the program's window,
// offscreen, against the demo payroll server on loopback (real TLS): the
// window kept open all day holds no more after the fortieth refresh than
// after the first.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "common/gui/sendmailloggerviewframe.h"
#include "common/logging/logoutputs.h"
#include "tests/app/gui/mainfmfixture.h"

namespace tai {
namespace {

using test::Settle;

// The cache's datasets the window fetches at a refresh.
const char* const kDatasets[] = {"TMP_CL", "TMP_CO", "TMP_PR", "PR_BATCH", "CO_E_D_CODES", "CO_JOBS", "CUSTOM_DBDT"};

class MainFmRefreshTest : public test::MainFmFixture {
 protected:
  // "Get/Refresh Tavlora data" pressed.
  static void Refresh(TMainFm& window) { GetTavloraData(window); }

  // What the window holds, as far as a refresh could add to it.
  struct Held {
    std::map<std::string, int> rows;             // of each of the cache's datasets
    int objects = 0;                             // the window's objects
    std::map<std::string, qint64> palettes;      // each widget's palette, by its path of names
  };
  static Held WhatTheWindowHolds(const TMainFm& window) {
    Held held;
    for (const char* name : kDatasets)
      held.rows[name] = window.Cache().HasDataset(name) ? window.Cache().DatasetByName(name).RecordCount() : -1;
    held.objects = static_cast<int>(window.findChildren<QObject*>().size());
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
      std::string path;
      for (const QObject* o = widget; o && o != &window; o = o->parent())
        path = std::string(o->metaObject()->className()) + ":" + o->objectName().toStdString() + "/" + path;
      held.palettes[path + std::to_string(reinterpret_cast<quintptr>(widget))] = widget->palette().cacheKey();
    }
    return held;
  }
};

TEST_F(MainFmRefreshTest, FortyRefreshesLeaveTheWindowHoldingWhatItHeldAfterTheFirst) {
  auto window = OpenConnected();
  ASSERT_TRUE(window->Cache().HasCompany());
  auto* view = dynamic_cast<TSendMailLoggerViewFrame*>(window->LogView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->SessionDebugLog().Data().find(OlderEntriesNote(kSessionDebugLogLimit)), std::string::npos);
  // Small limits, so that forty refreshes reach them.
  constexpr size_t kDebugLogLimit = 64 * 1024;
  view->SetSessionLogLimits(kDebugLogLimit, kSessionUserLogLimit);
  Refresh(*window);
  const Held first = WhatTheWindowHolds(*window);
  for (const auto& [name, rows] : first.rows) EXPECT_GT(rows, 0) << name;

  for (int i = 0; i < 40; ++i) Refresh(*window);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  const Held last = WhatTheWindowHolds(*window);
  // The cache holds the same rows, the window the same objects, and every
  // control the palette it had (the style keeps what it draws a control with
  // under its palette: a new palette at each refresh left new pictures
  // behind every time).
  EXPECT_EQ(last.rows, first.rows);
  EXPECT_EQ(last.objects, first.objects);
  for (const auto& [widget, key] : first.palettes) {
    auto now = last.palettes.find(widget);
    if (now != last.palettes.end()) {
      EXPECT_EQ(now->second, key) << widget;
    }
  }
  // The session's developer log keeps the newest refreshes within its limit.
  const std::string debugLog = view->SessionDebugLog().Data();
  EXPECT_LE(debugLog.size(), kDebugLogLimit);
  EXPECT_EQ(debugLog.rfind(OlderEntriesNote(kDebugLogLimit), 0), 0u);
  EXPECT_NE(debugLog.find("CUSTOM_DBDT"), std::string::npos);
  // The log list holds no more than its budget.
  EXPECT_LE(view->LoggerRichView()->Model().MemoryUsed(), view->LoggerRichView()->Model().MemoryBudget());
}

// Diagnosis: TAI_REFRESHES=N refreshes N times and ends the process on the
// spot, leaving everything the window holds allocated for a heap profiler
// (heaptrack's leak report after 10 and after 40 refreshes differ by what
// the refreshes left behind).
TEST_F(MainFmRefreshTest, DISABLED_RefreshesForAHeapProfiler) {
  const char* count = std::getenv("TAI_REFRESHES");
  const int n = count ? std::atoi(count) : 10;
  auto window = OpenConnected();
  for (int i = 0; i < n; ++i) Refresh(*window);
  auto* view = dynamic_cast<TSendMailLoggerViewFrame*>(window->LogView());
  std::printf("rows %d, session debug log %zu bytes, session user log %zu bytes\n",
              view->LoggerRichView()->Model().rowCount(), view->SessionDebugLog().Size(), view->SessionUserLog().Size());
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace
}  // namespace tai
