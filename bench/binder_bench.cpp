// The mapping engine: matcher lookups on a match table of 5,000 matches (by
// a unique side, by a side that is not unique, and the plain scan of every
// row for comparison), and building a binder over sources of 10,000 rows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "common/binder/binder.h"
#include "common/binder/bindings.h"
#include "common/binder/matchtablekeeper.h"
#include "common/recomp/datasethelpers.h"

namespace {

using namespace tai;

constexpr int kSourceRows = 10000;
constexpr int kMatches = 5000;
constexpr int kLookups = 100000;

std::string Code(char side, int i) {
  std::string code(1, side);
  code += std::to_string(i);
  return code;
}
std::string LeftCode(int i) { return Code('L', i); }
std::string RightCode(int i) { return Code('R', i); }

// CODE, DESCRIPTION
void MakeSource(TDataSet& ds, std::string (*code)(int)) {
  ds.SetLogChanges(false);
  ds.AddFieldDef("CODE", TFieldType::ftString, 10);
  ds.AddFieldDef("DESCRIPTION", TFieldType::ftString, 40);
  ds.CreateDataSet();
  for (int i = 0; i < kSourceRows; ++i)
    AppendValues(ds, "CODE;DESCRIPTION", Variant::Array({code(i), "Description of " + code(i)}));
  ds.First();
}

TBindingDesc Desc(bool leftUnique) {
  return {"BenchBinding", "Matches", {"Left", leftUnique, "CODE", "DESCRIPTION"},
          {"Right", false, "CODE", "CODE;DESCRIPTION"}, "", "", true};
}

// Sources of 10,000 rows and a match table of 5,000 matches: left row i
// with right row i / 2 (every right code takes two left codes).
struct Mapping {
  explicit Mapping(bool leftUnique) : desc(Desc(leftUnique)) {
    MakeSource(left, LeftCode);
    MakeSource(right, RightCode);
    keeper = std::make_shared<TMatchTableKeeper>(desc, TDataSetFlavour::ClientDataSet, "", right, left);
    TDataSet& table = keeper->GetMatchTable();
    for (int i = 0; i < kMatches; ++i)
      AppendValues(table, "LEFT_DESCRIPTION;LEFT_CODE;RIGHT_CODE;RIGHT_DESCRIPTION",
                   Variant::Array({"Description of " + LeftCode(i), LeftCode(i), RightCode(i / 2),
                                   "Description of " + RightCode(i / 2)}));
    table.MergeChangeLog();
  }
  TBindingDesc desc;
  TDataSet left;
  TDataSet right;
  std::shared_ptr<TMatchTableKeeper> keeper;
};

void Lookups(benchmark::State& state, bool leftUnique) {
  Mapping mapping(leftUnique);
  std::shared_ptr<IMatcher> matcher = mapping.keeper->CreateMatcher();
  std::vector<Variant> keys;
  for (int i = 0; i < kLookups; ++i) keys.emplace_back(LeftCode(i * 7919 % (kMatches * 2)));  // half unmatched
  for (auto _ : state) {
    int found = 0;
    for (const Variant& key : keys) found += matcher->LeftToRight(key).IsNull() ? 0 : 1;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_LeftToRight_UniqueSide(benchmark::State& state) { Lookups(state, true); }
BENCHMARK(BM_LeftToRight_UniqueSide)->Unit(benchmark::kMillisecond);

void BM_LeftToRight_NotUniqueSide(benchmark::State& state) { Lookups(state, false); }
BENCHMARK(BM_LeftToRight_NotUniqueSide)->Unit(benchmark::kMillisecond);

// For comparison: the plain scan of every match row for each key, over the
// same match table (1,000 lookups).
void BM_LeftToRight_PlainScan(benchmark::State& state) {
  Mapping mapping(false);
  TDataSet& table = mapping.keeper->GetMatchTable();
  TField& leftCode = table.FieldByName("LEFT_CODE");
  TField& rightCode = table.FieldByName("RIGHT_CODE");
  constexpr int kScans = 1000;
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < kScans; ++i) {
      const Variant key = LeftCode(i * 7919 % (kMatches * 2));
      Variant result = Variant::Null();
      for (table.First(); !table.Eof(); table.Next())
        if (leftCode.Value() == key) result = rightCode.Value();
      found += result.IsNull() ? 0 : 1;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kScans);
}
BENCHMARK(BM_LeftToRight_PlainScan)->Unit(benchmark::kMillisecond);

void BM_CreateMatcher(benchmark::State& state) {
  Mapping mapping(true);
  for (auto _ : state) benchmark::DoNotOptimize(mapping.keeper->CreateMatcher());
}
BENCHMARK(BM_CreateMatcher)->Unit(benchmark::kMillisecond);

// A binder over the two sources of 10,000 rows: both copied, the 5,000
// stored matches marked.
void BM_BuildBinderAndMarkMatches(benchmark::State& state) {
  Mapping mapping(true);
  for (auto _ : state) {
    TBinder binder(mapping.desc, TDataSetFlavour::ClientDataSet, mapping.keeper, mapping.right, mapping.left);
    benchmark::DoNotOptimize(binder.GetLeftTable().RecordCount());
  }
}
BENCHMARK(BM_BuildBinderAndMarkMatches)->Unit(benchmark::kMillisecond);

// The operator's way, one match at a time on a binder over 10,000-row
// sources with a unique left side: 5,000 AddMatch calls, then
// RemoveAllMatches.
void BM_AddMatches(benchmark::State& state) {
  Mapping mapping(true);
  for (auto _ : state) {
    state.PauseTiming();
    mapping.keeper->GetMatchTable().EmptyDataSet();
    TBinder binder(mapping.desc, TDataSetFlavour::ClientDataSet, mapping.keeper, mapping.right, mapping.left);
    state.ResumeTiming();
    for (int i = 0; i < kMatches; ++i) binder.AddMatch(LeftCode(i), RightCode(i / 2));
    benchmark::DoNotOptimize(binder.GetMatchTable().RecordCount());
  }
}
BENCHMARK(BM_AddMatches)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RemoveAllMatches(benchmark::State& state) {
  Mapping mapping(true);
  for (auto _ : state) {
    state.PauseTiming();
    TBinder binder(mapping.desc, TDataSetFlavour::ClientDataSet, mapping.keeper, mapping.right, mapping.left);
    state.ResumeTiming();
    binder.RemoveAllMatches();
    benchmark::DoNotOptimize(binder.GetMatchTable().RecordCount());
  }
}
BENCHMARK(BM_RemoveAllMatches)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
