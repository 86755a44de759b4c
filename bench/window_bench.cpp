// The window: starting the application frame and the program's whole main
// window (construct, show, first paint, offscreen) beside a bare QMainWindow
// with a QTabWidget of the frame's three pages (at its minimum size and at
// the frame's size); and 50,000 warnings logged with the log list attached beside the
// same logging without it.
//
//   build/bench/bench_window   (QT_QPA_PLATFORM=offscreen is set when unset)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <fstream>
#include <memory>

#include "app/gui/mainfm.h"
#include "bench/programlogging.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/redirection.h"
#include "common/gui/application.h"
#include "common/gui/loggerrichviewframe.h"
#include "common/gui/tavapiclientmainfm.h"

namespace {

using namespace tai;

constexpr int kWarnings = 50000;

struct Scratch {
  QTemporaryDir dir;
  std::string red = dir.filePath("bench.red").toStdString();
  Scratch() {
    SetUserSettingsDirectory(dir.filePath("config").toStdString());
    std::ofstream(red) << "[Directories]\nLogArchives=%ThisDir%/archives\n[Filenames]\nLog=%ThisDir%/user.log\n";
  }
  TRedirectionProvider Redirection() const {
    return [file = red] { return std::shared_ptr<IRedirection>(KwCreate<TRedirectionFile>(file)); };
  }
};

// Shows the window and paints it once, as its first appearance does.
void ShowAndPaint(QWidget& window) {
  window.show();
  QCoreApplication::processEvents();
  window.repaint();
}

// Start-up is timed: making, showing and first painting the window; taking
// it down again is not.
void BM_StartFrame(benchmark::State& state) {
  Scratch scratch;
  for (auto _ : state) {
    auto frame = std::make_unique<TTavAPIClientMainFm>(TTavAPIClientMainFm::TLogViewClass{}, scratch.Redirection());
    ShowAndPaint(*frame);
    state.PauseTiming();
    frame.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartFrame)->Unit(benchmark::kMillisecond);

// The program's main window: the frame with the company and file bars, the
// four mapping pages, the "Import" page and the company data cache.
void BM_StartMainWindow(benchmark::State& state) {
  Scratch scratch;
  for (auto _ : state) {
    auto window = std::make_unique<TMainFm>(scratch.Redirection());
    ShowAndPaint(*window);
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartMainWindow)->Unit(benchmark::kMillisecond);


// A bare QMainWindow with the frame's three pages as empty tabs, at its
// minimum size (800 x 550), or at the frame's starting size (960 x 680):
// painting costs by the pixel, so the second shows what the frame and the
// main window add beyond their size.
void StartBareMainWindow(benchmark::State& state, const QSize& size) {
  for (auto _ : state) {
    auto window = std::make_unique<QMainWindow>();
    auto pages = new QTabWidget(window.get());
    pages->addTab(new QWidget, "Connection settings");
    pages->addTab(new QWidget, "Import/Export");
    pages->addTab(new QWidget, "Log");
    window->setCentralWidget(pages);
    window->setStatusBar(new QStatusBar);
    window->setMinimumSize(800, 550);
    if (size.isValid()) window->resize(size);
    ShowAndPaint(*window);
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}

void BM_StartBareMainWindow(benchmark::State& state) { StartBareMainWindow(state, QSize()); }
BENCHMARK(BM_StartBareMainWindow)->Unit(benchmark::kMillisecond);

void BM_StartBareMainWindowAtFrameSize(benchmark::State& state) { StartBareMainWindow(state, QSize(960, 680)); }
BENCHMARK(BM_StartBareMainWindowAtFrameSize)->Unit(benchmark::kMillisecond);

void LogWarnings(ICommonLogger& log) {
  LogBlock block(log, "Converting Aloha records");
  log.LogContextItem("Component", "Aloha conversion");
  log.LogContextItem("File", "extpay.101");
  for (int i = 0; i < kWarnings; ++i) log.LogWarningFmt("Employee %d has no pay rate for job %d", {1000 + i, i % 40});
}

// The logging of 50,000 warnings, timed alone: setting the logger (and the
// list) up and taking them down again is not part of it.
void LogWarningsTimed(benchmark::State& state, bool withList) {
  for (auto _ : state) {
    state.PauseTiming();
    auto logging = std::make_unique<bench::ProgramLogging>();
    std::unique_ptr<TLoggerRichViewFrame> view;
    std::unique_ptr<ScopedEventSink> list;
    if (withList) {
      view = std::make_unique<TLoggerRichViewFrame>();
      view->resize(800, 400);
      view->show();
      QCoreApplication::processEvents();
      list = std::make_unique<ScopedEventSink>(logging->keeper.StatefulLogger(), view->EventSink());
    }
    state.ResumeTiming();
    LogWarnings(logging->Logger());
    state.PauseTiming();
    if (withList) QCoreApplication::processEvents();  // the list shows the end
    list.reset();
    view.reset();
    logging.reset();
    state.ResumeTiming();
  }
}

void BM_LogWarnings(benchmark::State& state) { LogWarningsTimed(state, false); }
BENCHMARK(BM_LogWarnings)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LogWarningsWithTheLogList(benchmark::State& state) { LogWarningsTimed(state, true); }
BENCHMARK(BM_LogWarningsWithTheLogList)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  {
    // Loads the fonts and the style once, before either side is measured.
    QMainWindow warmUp;
    warmUp.setCentralWidget(new QLineEdit("warm up"));
    ShowAndPaint(warmUp);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
