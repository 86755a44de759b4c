// The grids: 50,000 rows of six fields shown in TReDBGrid over a dataset
// (attach, first paint, scroll to the last row, toggle a sort) beside the
// same rows in a QStandardItemModel with a plain QTableView; and an Add
// through the binder view with 5,000 codes on each side beside the binder's
// own AddMatch, and beside what Qt alone spends taking one row out of a plain
// QTableView of 5,000 rows.
//
//   build/bench/bench_grid            times (Google Benchmark)
//   build/bench/bench_grid --memory   memory of each side, each measured in
//                                     a process of its own
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/processmemory.h"
#include "common/base/childprocess.h"
#include "common/base/commonfunctions.h"
#include "common/base/dialogs.h"
#include "common/binder/bindingkeeper.h"
#include "common/binder/bindings.h"
#include "common/gui/application.h"
#include "common/gui/binderfrm.h"
#include "common/gui/redbgrid.h"
#include "common/recomp/datasethelpers.h"

namespace {

using namespace tai;

constexpr int kRows = 50000;
constexpr int kCodes = 5000;

// A prefix and a number, built by appending (GCC 12 warns wrongly about
// "text" + std::to_string(...)).
std::string Numbered(const char* prefix, int i) {
  std::string text(prefix);
  text += std::to_string(i);
  return text;
}

std::string Name(int i) { return Numbered("Employee ", (i * 7919) % kRows); }
std::string City(int i) { return Numbered("City ", i % 97); }

void FillDataSet(TDataSet& ds) {
  ds.AddFieldDef("EE_NBR", TFieldType::ftInteger);
  ds.AddFieldDef("NAME", TFieldType::ftString, 40);
  ds.AddFieldDef("CITY", TFieldType::ftString, 20);
  ds.AddFieldDef("CODE", TFieldType::ftString, 10);
  ds.AddFieldDef("RATE", TFieldType::ftFloat);
  ds.AddFieldDef("HIRED", TFieldType::ftDate);
  ds.CreateDataSet();
  ds.DisableControls();
  for (int i = 0; i < kRows; ++i)
    AppendValues(ds, "EE_NBR;NAME;CITY;CODE;RATE;HIRED",
                 Variant::Array({i, Name(i), City(i), Numbered("C", i % 500), 10.0 + i % 13, 45000.0 + i % 3000}));
  ds.EnableControls();
  ds.First();
}

void FillStandardModel(QStandardItemModel& model) {
  model.setColumnCount(6);
  model.setHorizontalHeaderLabels({"EE_NBR", "NAME", "CITY", "CODE", "RATE", "HIRED"});
  model.setRowCount(kRows);
  for (int i = 0; i < kRows; ++i) {
    model.setItem(i, 0, new QStandardItem(QString::number(i)));
    model.setItem(i, 1, new QStandardItem(QString::fromStdString(Name(i))));
    model.setItem(i, 2, new QStandardItem(QString::fromStdString(City(i))));
    model.setItem(i, 3, new QStandardItem("C" + QString::number(i % 500)));
    model.setItem(i, 4, new QStandardItem(QString::number(10.0 + i % 13)));
    model.setItem(i, 5, new QStandardItem(QString::number(45000 + i % 3000)));
  }
}

void Paint(QWidget& widget) {
  QCoreApplication::processEvents();
  widget.repaint();
}

// Attach, first paint, scroll to the last row, toggle a sort.
void ShowInGrid(TDataSet& ds) {
  TDataSource source(&ds);
  TReDBGrid grid;
  grid.resize(800, 500);
  grid.SetDataSource(&source);
  grid.show();
  Paint(grid);
  ds.Last();
  Paint(grid);
  grid.SortByColumn(1, false);
  Paint(grid);
  grid.SetDataSource(nullptr);
}

void ShowInStandardView(QStandardItemModel& model) {
  QTableView view;
  view.resize(800, 500);
  view.setModel(&model);
  view.show();
  Paint(view);
  view.scrollToBottom();
  view.setCurrentIndex(model.index(kRows - 1, 0));
  Paint(view);
  view.sortByColumn(1, Qt::AscendingOrder);
  Paint(view);
}

void BM_ReDBGrid(benchmark::State& state) {
  TDataSet ds;
  FillDataSet(ds);
  for (auto _ : state) ShowInGrid(ds);
}
BENCHMARK(BM_ReDBGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

// Copying the rows into the items is part of showing them this way; taking
// a sorted QStandardItemModel of 50,000 rows apart is not measured (Qt looks
// each item up among its siblings, which takes many seconds), so the models
// are left to the end of the process.
void BM_StandardItemModel(benchmark::State& state) {
  for (auto _ : state) {
    auto model = new QStandardItemModel;
    FillStandardModel(*model);
    ShowInStandardView(*model);
  }
}
BENCHMARK(BM_StandardItemModel)->Unit(benchmark::kMillisecond)->Iterations(5);

// --- the binder view ---------------------------------------------------------

struct Codes {
  TDataSet left, right;
  Codes() {
    left.AddFieldDef("CODE", TFieldType::ftString, 6).DisplayLabel = "Aloha Job Code";
    left.CreateDataSet();
    right.AddFieldDef("DESCRIPTION", TFieldType::ftString, 20).DisplayLabel = "Job Code";
    right.AddFieldDef("TRUE_DESCRIPTION", TFieldType::ftString, 40).DisplayLabel = "Description";
    right.CreateDataSet();
    for (int i = 0; i < kCodes; ++i) {
      AppendValues(left, "CODE", Numbered("J", i));
      AppendValues(right, "DESCRIPTION;TRUE_DESCRIPTION", Variant::Array({Numbered("JOB", i), Numbered("Job ", i)}));
    }
  }
};

// Adds the match of the left row i with the right row i and removes it
// again (the removal not timed), through the view or the binder alone.
void AddMatches(benchmark::State& state, bool throughView) {
  Codes codes;
  TBinderFrm view;
  view.resize(900, 700);
  view.show();
  auto keeper = CreateBindingKeeper(JobsBinding, TDataSetFlavour::ClientDataSet);
  keeper->SetDataSets(&codes.left, &codes.right);
  keeper->SetVisualBinder(throughView ? view.VisualBinder() : nullptr);
  keeper->SetMatchTableData("");
  keeper->SetTablesOpened(true);
  Paint(view);
  // The binder the keeper built, reached through a view that keeps it.
  struct Keeping : IVisualBinder {
    std::shared_ptr<IBinder> binder;
    void SetBinder(std::shared_ptr<IBinder> b, std::shared_ptr<IAutoMapper>) override { binder = std::move(b); }
    std::shared_ptr<IBinder> GetBinder() const override { return binder; }
  };
  std::shared_ptr<IBinder> binder = view.GetBinder();
  auto keeping = std::make_shared<Keeping>();
  if (!throughView) {
    keeper->SetVisualBinder(keeping);
    binder = keeping->binder;
  }
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int row = 1 + (i++ * 37) % (kCodes - 1);
    binder->GetLeftTable().SetRecNo(row);
    binder->GetRightTable().SetRecNo(row);
    if (throughView) Paint(view);  // the grids show the rows chosen, as after the operator's clicks
    // Both sides start with the tables' rows in view (painting the grids
    // has put them there on the view's side).
    binder->GetLeftTable().RecordCount();
    binder->GetRightTable().RecordCount();
    binder->GetMatchTable().RecordCount();
    state.ResumeTiming();
    if (throughView) {
      view.AddMatches();
    } else {
      binder->AddMatch(binder->GetLeftKey(), binder->GetRightKey());
    }
    state.PauseTiming();
    if (throughView) Paint(view);  // the view shows the match before the next Add
    binder->RemoveAllMatches();
    if (throughView) Paint(view);
    state.ResumeTiming();
  }
  keeper.reset();
}

void BM_AddThroughBinderView(benchmark::State& state) { AddMatches(state, true); }
BENCHMARK(BM_AddThroughBinderView)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_AddThroughBinder(benchmark::State& state) { AddMatches(state, false); }
BENCHMARK(BM_AddThroughBinder)->Unit(benchmark::kMillisecond)->Iterations(50);

// What Qt itself spends when one row leaves a plain QTableView of 5,000 rows
// (a QStandardItemModel, the row current and selected, as an Add leaves the
// left grid): the least any view over the binder pays on top of AddMatch.
// Putting the row back is not timed.
void BM_RemoveRowFromPlainTableView(benchmark::State& state) {
  QStandardItemModel model(kCodes, 1);
  for (int i = 0; i < kCodes; ++i) model.setItem(i, 0, new QStandardItem("J" + QString::number(i)));
  QTableView view;
  view.resize(300, 700);
  view.setModel(&model);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.show();
  Paint(view);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int row = 1 + (i++ * 37) % (kCodes - 1);
    view.setCurrentIndex(model.index(row, 0));
    Paint(view);
    state.ResumeTiming();
    model.removeRow(row);
    state.PauseTiming();
    Paint(view);
    model.insertRow(row, new QStandardItem("J" + QString::number(row)));
    Paint(view);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RemoveRowFromPlainTableView)->Unit(benchmark::kMillisecond)->Iterations(50);

// --- memory -----------------------------------------------------------------

using bench::ResidentBytes;

// One side, once, in this process: the resident memory it adds.
int MeasureSide(const std::string& side) {
  const long before = ResidentBytes();
  if (side == "grid") {
    TDataSet ds;
    FillDataSet(ds);
    ShowInGrid(ds);
    std::printf("RSS %ld\n", ResidentBytes() - before);
  } else {
    auto model = new QStandardItemModel;  // left to the end of the process, see above
    FillStandardModel(*model);
    ShowInStandardView(*model);
    std::printf("RSS %ld\n", ResidentBytes() - before);
  }
  std::fflush(stdout);
  std::_Exit(0);  // the measured memory is not given back piece by piece
}

long SideBytes(const std::string& side) {
  TProcessResult r = RunProcess(ModuleFileName(), {"--memory-side=" + side});
  const size_t at = r.Output.find("RSS ");
  return at == std::string::npos ? -1 : std::stol(r.Output.substr(at + 4));
}

void WarmUp() {
  QMainWindow window;
  window.setCentralWidget(new QLineEdit("warm up"));
  window.show();
  Paint(window);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  SetDialogs(std::make_shared<TScriptedDialogs>());
  WarmUp();
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--memory-side=", 14) == 0) return MeasureSide(argv[i] + 14);
    if (std::strcmp(argv[i], "--memory") == 0) {
      const long grid = SideBytes("grid");
      const long standard = SideBytes("standard");
      std::printf("50,000 rows, resident memory added: TReDBGrid over the dataset %.1f MB, "
                  "QStandardItemModel + QTableView %.1f MB, ratio %.2f\n",
                  grid / 1048576.0, standard / 1048576.0, standard > 0 ? double(grid) / standard : 0.0);
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

