// The in-memory dataset beside an SQLite in-memory database doing the same
// work: 100,000 rows of six fields.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/data/dataset.h"

namespace {

using tai::TDataSet;
using tai::TFieldType;
using tai::Variant;

// Times TDataSet and SQLite on the same jobs: appending, finding by key, ordering, filtering,
// walking master and detail, and saving and loading. Fill and SqlFill make equal rows from the
// same formulas, so a change to one must be made in the other or the times no longer compare.
// Apart from the append runs, the tables are filled before the timed loop. Runs with a known
// result check their count and report an error when it differs.
constexpr int kRows = 100000;
// Spread over 100,000 rows, this gives each master 100 detail rows.
constexpr int kMasters = 1000;
constexpr int kLookups = 10000;

// 7919 shares no factor with 100,000, so rows 0 to 99,999 get different keys in scattered order:
// Key(13) is 102947 % 100000, "K2947". A larger i wraps round to the key of row i % kRows. The
// product fits an int up to i = 271,181; the largest used here is 9999 * 17 = 169,983.
std::string Key(int i) {
  std::string key = "K";  // built by appending: GCC 12 warns falsely on "K" + std::string
  return key += std::to_string(i * 7919 % kRows);
}

// ID, MASTER_ID, KEY, NAME, AMOUNT, ACTIVE
void Fill(TDataSet& ds, int rows) {
  ds.SetLogChanges(false);
  ds.AddFieldDef("ID", TFieldType::ftInteger);
  ds.AddFieldDef("MASTER_ID", TFieldType::ftInteger);
  ds.AddFieldDef("KEY", TFieldType::ftString, 10);
  ds.AddFieldDef("NAME", TFieldType::ftString, 30);
  ds.AddFieldDef("AMOUNT", TFieldType::ftFloat);
  ds.AddFieldDef("ACTIVE", TFieldType::ftBoolean);
  ds.CreateDataSet();
  // The fields are fetched once, so the loop does not search for them by name on every row.
  tai::TField& id = ds.FieldByName("ID");
  tai::TField& master = ds.FieldByName("MASTER_ID");
  tai::TField& key = ds.FieldByName("KEY");
  tai::TField& name = ds.FieldByName("NAME");
  tai::TField& amount = ds.FieldByName("AMOUNT");
  tai::TField& active = ds.FieldByName("ACTIVE");
  for (int i = 0; i < rows; ++i) {
    ds.Append();
    id.SetValue(i);
    master.SetValue(i % kMasters);
    key.SetValue(Key(i));
    // 31 shares no factor with the row counts used, so every name occurs once and out of order
    // (row 1 is "Name 31", row 2 "Name 62"), which leaves sorting real work.
    name.SetValue("Name " + std::to_string((i * 31) % rows));
    amount.SetValue(i % 1000 + 0.25);
    active.SetValue(i % 3 != 0);
    ds.Post();
  }
}

void BM_DataSet_Append(benchmark::State& state) {
  for (auto _ : state) {
    TDataSet ds(tai::TDataSetFlavour::MemTable);
    Fill(ds, kRows);
    benchmark::DoNotOptimize(ds.RecordCount());
  }
}

void BM_DataSet_LocateAndLookup(benchmark::State& state) {
  TDataSet ds(tai::TDataSetFlavour::MemTable);
  Fill(ds, kRows);
  for (auto _ : state) {
    ds.Refresh();  // a fresh start each time: the keyed lookup is built anew
    ds.SetIndexFieldNames("ID");
    int found = 0;
    for (int i = 0; i < kLookups; ++i) {
      // i * 13 and i * 17 run past the last row, but Key wraps, so every search must hit: i = 7693
      // gives 100009, the key of row 9. That makes 2 * kLookups hits.
      found += ds.Locate("KEY", Key(i * 13)) ? 1 : 0;
      found += ds.Lookup("KEY", Key(i * 17), "NAME").HasValue() ? 1 : 0;
    }
    if (found != 2 * kLookups) state.SkipWithError("not found");
    ds.SetIndexFieldNames("");
  }
}

void BM_DataSet_ApplyIndex(benchmark::State& state) {
  TDataSet ds(tai::TDataSetFlavour::MemTable);
  Fill(ds, kRows);
  for (auto _ : state) {
    ds.SetIndexFieldNames("NAME");
    // The IDs add up to 4,999,950,000, too much for 32 bits.
    int64_t sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) sum += ds.Fields(0).AsInteger();
    benchmark::DoNotOptimize(sum);
    // Drops the order, so that the next pass has to sort again.
    ds.SetIndexFieldNames("");
  }
}

void BM_DataSet_Filter(benchmark::State& state) {
  TDataSet ds(tai::TDataSetFlavour::ClientDataSet);
  Fill(ds, kRows);
  for (auto _ : state) {
    // Amounts run from 0.25 to 999.25, so the first condition alone keeps half the rows, from
    // 500.25 up.
    ds.SetFilter("AMOUNT > 500 and NAME like '%7%'");
    ds.SetFiltered(true);
    int count = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) ++count;
    benchmark::DoNotOptimize(count);
    // Switched off so that the next pass applies the filter afresh.
    ds.SetFiltered(false);
  }
}

void BM_DataSet_MasterDetail(benchmark::State& state) {
  TDataSet master(tai::TDataSetFlavour::MemTable);
  master.AddFieldDef("MASTER_ID", TFieldType::ftInteger);
  master.CreateDataSet();
  for (int i = 0; i < kMasters; ++i) {
    master.Append();
    master.Fields(0).SetValue(i);
    master.Post();
  }
  // Declared before the detail, so it is destroyed after it and the detail's link never outlives
  // its source.
  tai::TDataSource source(&master);
  TDataSet detail(tai::TDataSetFlavour::MemTable);
  Fill(detail, kRows);
  // The detail is ordered by the field it is linked on, and this is set up once, outside the
  // timing.
  detail.SetIndexFieldNames("MASTER_ID");
  detail.SetMasterFields("MASTER_ID");
  detail.SetMasterSource(&source);
  for (auto _ : state) {
    int rows = 0;
    // Moving the master changes which detail rows are seen. Each detail row has exactly one master
    // from 0 to 999, so the walk must count kRows in all.
    for (master.First(); !master.Eof(); master.Next())
      for (detail.First(); !detail.Eof(); detail.Next()) ++rows;
    if (rows != kRows) state.SkipWithError("wrong row count");
  }
}

void BM_DataSet_PacketSaveLoad(benchmark::State& state) {
  TDataSet ds;
  // 10,000 rows, as in the two SQLite save and load runs.
  Fill(ds, 10000);
  for (auto _ : state) {
    const std::string text = ds.SaveToString();
    TDataSet loaded;
    loaded.LoadFromString(text);
    if (loaded.RecordCount() != 10000) state.SkipWithError("wrong row count");
  }
}

// --- SQLite, the same work --------------------------------------------------

struct Db {
  sqlite3* db = nullptr;
  // Every ":memory:" connection has a database of its own, so a second Db starts empty.
  Db() { sqlite3_open(":memory:", &db); }
  ~Db() { sqlite3_close(db); }
  void Exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

void SqlFill(Db& d, int rows) {
  d.Exec("CREATE TABLE t (ID INTEGER, MASTER_ID INTEGER, KEY TEXT, NAME TEXT, AMOUNT REAL, ACTIVE INTEGER)");
  // One transaction for all the rows; without it SQLite would commit after each INSERT.
  d.Exec("BEGIN");
  sqlite3_stmt* st;
  sqlite3_prepare_v2(d.db, "INSERT INTO t VALUES (?,?,?,?,?,?)", -1, &st, nullptr);
  for (int i = 0; i < rows; ++i) {
    const std::string key = Key(i), name = "Name " + std::to_string((i * 31) % rows);
    sqlite3_bind_int(st, 1, i);
    sqlite3_bind_int(st, 2, i % kMasters);
    // SQLITE_TRANSIENT makes SQLite copy the text, as the strings last only for this pass of the
    // loop.
    sqlite3_bind_text(st, 3, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 5, i % 1000 + 0.25);
    sqlite3_bind_int(st, 6, i % 3 != 0);
    sqlite3_step(st);
    // A statement must be reset before values can be bound to it again.
    sqlite3_reset(st);
  }
  // sqlite3_close refuses to close a connection that still has an unfinalized statement.
  sqlite3_finalize(st);
  d.Exec("COMMIT");
}

void BM_SQLite_Append(benchmark::State& state) {
  for (auto _ : state) {
    Db d;
    SqlFill(d, kRows);
  }
}

void BM_SQLite_LocateAndLookup(benchmark::State& state) {
  Db d;
  SqlFill(d, kRows);
  for (auto _ : state) {
    // Built and dropped within each pass, because the dataset too builds its keyed lookup anew
    // each time.
    d.Exec("CREATE INDEX k ON t (KEY)");
    sqlite3_stmt* st;
    sqlite3_prepare_v2(d.db, "SELECT ID, NAME FROM t WHERE KEY = ? ORDER BY ID LIMIT 1", -1, &st, nullptr);
    int found = 0;
    for (int i = 0; i < kLookups; ++i) {
      // The same two keys the dataset run uses for Locate and Lookup.
      for (int j : {i * 13, i * 17}) {
        const std::string key = Key(j);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) ++found;
        sqlite3_reset(st);
      }
    }
    // Finished before the index is dropped, since a statement still reading would block the DROP.
    sqlite3_finalize(st);
    d.Exec("DROP INDEX k");
    if (found != 2 * kLookups) state.SkipWithError("not found");
  }
}

void BM_SQLite_ApplyIndex(benchmark::State& state) {
  Db d;
  SqlFill(d, kRows);
  for (auto _ : state) {
    // Building the index is timed, as the dataset's sorting is; the query then reads the rows in
    // its order.
    d.Exec("CREATE INDEX n ON t (NAME)");
    sqlite3_stmt* st;
    sqlite3_prepare_v2(d.db, "SELECT ID FROM t ORDER BY NAME", -1, &st, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    d.Exec("DROP INDEX n");
    benchmark::DoNotOptimize(sum);
  }
}

void BM_SQLite_Filter(benchmark::State& state) {
  Db d;
  SqlFill(d, kRows);
  for (auto _ : state) {
    sqlite3_stmt* st;
    sqlite3_prepare_v2(d.db, "SELECT * FROM t WHERE AMOUNT > 500 AND NAME LIKE '%7%'", -1, &st, nullptr);
    int count = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++count;
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(count);
  }
}

void BM_SQLite_MasterDetail(benchmark::State& state) {
  Db d;
  SqlFill(d, kRows);
  // Built once before the timing, like the detail's order in the dataset run.
  d.Exec("CREATE INDEX m ON t (MASTER_ID)");
  for (auto _ : state) {
    sqlite3_stmt* st;
    sqlite3_prepare_v2(d.db, "SELECT * FROM t WHERE MASTER_ID = ? ORDER BY MASTER_ID", -1, &st, nullptr);
    int rows = 0;
    for (int m = 0; m < kMasters; ++m) {
      sqlite3_bind_int(st, 1, m);
      while (sqlite3_step(st) == SQLITE_ROW) ++rows;
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (rows != kRows) state.SkipWithError("wrong row count");
  }
}

// SQLite's page image of the database (sqlite3_serialize and back): a copy
// of its own pages, not a stored text form.
void BM_SQLite_SaveLoad(benchmark::State& state) {
  Db d;
  SqlFill(d, 10000);
  for (auto _ : state) {
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(d.db, "main", &size, 0);
    Db loaded;
    // Hands the buffer over to the loaded database, which frees it on closing, so it must not be
    // freed here.
    sqlite3_deserialize(loaded.db, "main", bytes, size, size, SQLITE_DESERIALIZE_FREEONCLOSE);
    sqlite3_stmt* st;
    sqlite3_prepare_v2(loaded.db, "SELECT count(*) FROM t", -1, &st, nullptr);
    sqlite3_step(st);
    if (sqlite3_column_int(st, 0) != 10000) state.SkipWithError("wrong row count");
    sqlite3_finalize(st);
  }
}

// The text stored form SQLite has: the SQL text of its shell's .dump (the
// table and one INSERT per row, values quoted by quote()), written from the
// table and run into a new database; the like of a data packet written and
// read back.
void BM_SQLite_DumpLoad(benchmark::State& state) {
  Db d;
  SqlFill(d, 10000);
  for (auto _ : state) {
    std::string dump =
        "BEGIN;CREATE TABLE t (ID INTEGER, MASTER_ID INTEGER, KEY TEXT, NAME TEXT, AMOUNT REAL, ACTIVE INTEGER);\n";
    sqlite3_stmt* st;
    // quote() puts text in quotes and leaves numbers bare, so row 1 becomes INSERT INTO t
    // VALUES(1,1,'K7919','Name 31',1.25,1);
    sqlite3_prepare_v2(d.db,
                       "SELECT 'INSERT INTO t VALUES(' || quote(ID) || ',' || quote(MASTER_ID) || ',' || quote(KEY) "
                       "|| ',' || quote(NAME) || ',' || quote(AMOUNT) || ',' || quote(ACTIVE) || ');' FROM t",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      // SQLite's text pointer is good only until the next step, so the text is copied at once.
      dump += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      dump += '\n';
    }
    sqlite3_finalize(st);
    dump += "COMMIT;\n";
    Db loaded;
    // sqlite3_exec runs all the statements of the text in turn, from BEGIN to COMMIT.
    loaded.Exec(dump.c_str());
    sqlite3_prepare_v2(loaded.db, "SELECT count(*) FROM t", -1, &st, nullptr);
    sqlite3_step(st);
    if (sqlite3_column_int(st, 0) != 10000) state.SkipWithError("wrong row count");
    sqlite3_finalize(st);
  }
}

// Registered in pairs, so that the report shows each dataset time next to SQLite's; the packet run
// has two counterparts, the page image and the SQL text.
BENCHMARK(BM_DataSet_Append)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLite_Append)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_LocateAndLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLite_LocateAndLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_ApplyIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLite_ApplyIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLite_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_MasterDetail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLite_MasterDetail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSet_PacketSaveLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLite_SaveLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLite_DumpLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
