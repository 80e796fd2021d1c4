// The table engine against SQLite on the same work: append 1,000,000 records of a typical
// ledger line (text, amount, date, flag) and scan them summing the amounts.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_dir.h"
#include "runtime/core/date.h"
#include "runtime/dbf/workarea.h"

namespace {

using rt::core::Value;
using namespace rt::dbf;

// Shared by the table engine and SQLite, so their items-per-second figures compare directly.
// Amounts run from 0 to 9999.99 (999,999 * 0.01), well inside the 12-wide field.
constexpr int kRecords = 1'000'000;

// Lives for the whole process, so a file written by an append benchmark is still there for the
// scans registered after it.
bench::BenchDir g_dir("dbfbench");

const std::filesystem::path& bench_dir() { return g_dir.path; }

// Names repeat after 9,973 records: i = 9973 gives "Partner 0" again. The longest, "Partner 9972",
// has 12 characters and fits the 20 of NEV.
std::string name_of(int i) { return "Partner " + std::to_string(i % 9973); }

// Creating the table and the final commit are both inside the caller's timed loop. Fields are
// written by position, so the puts must follow the order of the structure.
void append_dbf(const std::filesystem::path& path, OpenMode mode) {
  Table::create(path, Structure({{"NEV", 'C', 20}, {"OSSZEG", 'N', 12, 2}, {"DATUM", 'D', 8}, {"FIX", 'L', 1}}));
  WorkArea a(1, "T", Table::open(path, {mode}));
  const auto day = rt::core::date_from_ymd(2024, 1, 1);
  for (int i = 0; i < kRecords; ++i) {
    a.append_blank();
    a.put(0, Value(name_of(i)));
    a.put(1, Value::number(i * 0.01, 2));
    // 2024 is a leap year, so offsets 0 to 365 run from 1 January to 31 December, and i = 366
    // starts again at 1 January.
    a.put(2, Value::date(day + i % 366));
    a.put(3, Value(i % 2 == 0));
    if (mode == OpenMode::shared) a.unlock();
  }
  a.commit();
}

void BM_DbfAppendExclusive(benchmark::State& state) {
  for (auto _ : state) append_dbf(bench_dir() / "excl.dbf", OpenMode::exclusive);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DbfAppendExclusive)->Unit(benchmark::kMillisecond)->Iterations(1);

// Shared open as the program runs: header lock, record lock and unlock per record.
void BM_DbfAppendShared(benchmark::State& state) {
  for (auto _ : state) append_dbf(bench_dir() / "shared.dbf", OpenMode::shared);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DbfAppendShared)->Unit(benchmark::kMillisecond)->Iterations(1);

// Both modes read the same file, so their figures differ by the open mode alone. Opening the table
// is part of each timed iteration.
void scan_dbf(benchmark::State& state, OpenMode mode) {
  const auto path = bench_dir() / "excl.dbf";
  // Covers a run whose filter leaves out the exclusive append; the table is then built before
  // timing starts.
  if (!std::filesystem::exists(path)) append_dbf(path, OpenMode::exclusive);
  for (auto _ : state) {
    WorkArea a(1, "T", Table::open(path, {mode}));
    double sum = 0;
    long n = 0;
    for (a.go_top(); !a.eof(); a.skip()) {
      sum += a.get(1).as_number();
      n += static_cast<long>(a.get(0).as_text().size());
    }
    // Without a use of the totals the compiler could drop the work that computes them.
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_DbfScanExclusive(benchmark::State& state) { scan_dbf(state, OpenMode::exclusive); }
BENCHMARK(BM_DbfScanExclusive)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DbfScanShared(benchmark::State& state) { scan_dbf(state, OpenMode::shared); }
BENCHMARK(BM_DbfScanShared)->Unit(benchmark::kMillisecond)->Iterations(3);

// The caller owns the handle and must close it.
sqlite3* open_sqlite(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  return db;
}

void BM_SqliteInsert(benchmark::State& state) {
  for (auto _ : state) {
    const auto path = bench_dir() / "t.sqlite";
    // CREATE TABLE needs a database without t, so a file from an earlier pass has to go.
    std::filesystem::remove(path);
    sqlite3* db = open_sqlite(path);
    sqlite3_exec(db, "CREATE TABLE t(nev TEXT, osszeg REAL, datum TEXT, fix INTEGER)", nullptr, nullptr, nullptr);
    // One transaction around all the inserts; otherwise SQLite would commit each row separately.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &st, nullptr);
    const auto day = rt::core::date_from_ymd(2024, 1, 1);
    for (int i = 0; i < kRecords; ++i) {
      const std::string name = name_of(i), date = rt::core::dtos(day + i % 366);
      // SQLITE_TRANSIENT makes SQLite copy the text, as both strings die at the end of each pass.
      sqlite3_bind_text(st, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(st, 2, i * 0.01);
      sqlite3_bind_text(st, 3, date.c_str(), 8, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 4, i % 2 == 0);
      sqlite3_step(st);
      // A stepped statement must be reset before it can be bound and run again.
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SqliteScan(benchmark::State& state) {
  const auto path = bench_dir() / "t.sqlite";
  if (!std::filesystem::exists(path)) std::abort();  // BM_SqliteInsert runs first
  for (auto _ : state) {
    sqlite3* db = open_sqlite(path);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT nev, osszeg FROM t", -1, &st, nullptr);
    double sum = 0;
    long n = 0;
    // Result columns count from 0, whereas the insert's parameters count from 1.
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += sqlite3_column_double(st, 1);
      n += sqlite3_column_bytes(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SqliteScan)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
