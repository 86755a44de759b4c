// The window: starting the application frame and the program's whole main
// window (construct, show, first paint, offscreen) beside a bare QMainWindow
// with a QTabWidget of the frame's three pages (at its minimum size and at
// the frame's size) and beside a window of plain Qt widgets showing the same
// controls as the main window does first; and 50,000 warnings logged with the
// log list attached beside the same logging without it.
//
//   build/bench/bench_window   (QT_QPA_PLATFORM=offscreen is set when unset)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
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

// The controls the main window shows first, built from plain Qt widgets with
// no data, settings or logic behind them: the company bar, the Aloha files
// bar with the D/B/D/T choice, the five tabs and the connection page's
// group of fields, at the main window's own size. It shows what Qt itself
// spends making, laying out and painting those controls.
QSize MainWindowSize() {
  static const QSize size = [] {
    Scratch scratch;
    TMainFm window(scratch.Redirection());
    ShowAndPaint(window);
    return window.size();
  }();
  return size;
}

void BM_StartPlainWindowWithTheSameControls(benchmark::State& state) {
  const QSize size = MainWindowSize();
  const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_BrowserReload);
  for (auto _ : state) {
    auto window = std::make_unique<QMainWindow>();
    auto central = new QWidget;
    auto rows = new QVBoxLayout(central);

    auto companyBar = new QHBoxLayout;
    auto get = new QPushButton(icon, "&Get Tavlora data");
    get->setMinimumWidth(232);
    companyBar->addWidget(get);
    for (const char* caption : {"Tavlora &client", "Compan&y"}) {
      auto label = new QLabel(caption);
      auto box = new QComboBox;
      box->setMinimumWidth(230);
      box->setEnabled(false);
      label->setBuddy(box);
      companyBar->addWidget(label);
      companyBar->addWidget(box);
    }
    companyBar->addStretch();
    rows->addLayout(companyBar);

    auto filesBar = new QHBoxLayout;
    auto filesLeft = new QVBoxLayout;
    filesLeft->addWidget(new QPushButton(icon, "&Open Aloha files"));
    filesLeft->addWidget(new QLabel("Map D/B/D/T to"));
    auto source = new QGroupBox;
    auto sourceRow = new QHBoxLayout(source);
    sourceRow->addWidget(new QRadioButton("&Batch ID"));
    auto jobCode = new QRadioButton("&Job code");
    jobCode->setChecked(true);
    sourceRow->addWidget(jobCode);
    filesLeft->addWidget(source);
    filesBar->addLayout(filesLeft);
    auto files = new QPlainTextEdit;
    files->setPlaceholderText("No Aloha export file is loaded");
    files->setReadOnly(true);
    filesBar->addWidget(files, 1);
    rows->addLayout(filesBar);

    auto pages = new QTabWidget;
    auto connection = new QWidget;
    auto connectionRows = new QVBoxLayout(connection);
    connectionRows->addWidget(new QLabel("Tavlora"));
    auto fields = new QGroupBox;
    auto grid = new QGridLayout(fields);
    const char* captions[] = {"API &adapter address", "Tavlora &username", "Tavlora &password"};
    for (int row = 0; row < 3; ++row) {
      auto label = new QLabel(captions[row]);
      auto edit = new QLineEdit(row == 0 ? "127.0.0.1:42123" : "demo");
      if (row == 2) edit->setEchoMode(QLineEdit::Password);
      label->setBuddy(edit);
      grid->addWidget(label, row, 0);
      grid->addWidget(edit, row, 1);
    }
    auto help = new QToolButton;
    help->setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    grid->addWidget(help, 0, 2);
    auto save = new QCheckBox("&Save password");
    save->setChecked(true);
    grid->addWidget(save, 2, 2);
    fields->setMaximumWidth(500);
    connectionRows->addWidget(fields);
    connectionRows->addStretch();
    pages->addTab(connection, "Connection settings");
    for (const char* caption : {"E/D Mapping", "Job to D/B/D/T Mapiing", "Import", "Log"}) pages->addTab(new QWidget, caption);
    rows->addWidget(pages, 1);

    window->setCentralWidget(central);
    window->setStatusBar(new QStatusBar);
    window->resize(size);
    ShowAndPaint(*window);
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartPlainWindowWithTheSameControls)->Unit(benchmark::kMillisecond);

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
