// The .cdx engine against SQLite on the same work: build an index of 1,000,000 keys, seek
// 100,000 random keys, scan all keys in order. Both on files in a temporary folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_dir.h"
#include "runtime/dbf/cdx_file.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace {

using namespace rt::dbf;

constexpr std::uint32_t kKeys = 1'000'000;
constexpr int kSeeks = 100'000;

bench::BenchDir g_dir("cdxbench");

// Ledger-like keys: an account code and a document number, 12 bytes, many repeats of the code.
std::string key_of(std::uint32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04u%08u", (i * 7919u) % 3000u, (i * 104729u) % 100000000u);
  return buf;
}

std::vector<IndexEntry> entries() {
  std::vector<IndexEntry> e;
  e.reserve(kKeys);
  for (std::uint32_t i = 1; i <= kKeys; ++i) e.push_back({key_of(i), i});
  return e;
}

std::vector<std::string> sought_keys() {
  std::mt19937 rng(1);
  std::vector<std::string> keys;
  for (int i = 0; i < kSeeks; ++i) keys.push_back(key_of(rng() % kKeys + 1));
  return keys;
}

const std::filesystem::path& cdx_path() {
  static const std::filesystem::path p = [] {
    auto path = g_dir.path / "seek.cdx";
    CdxFile::create(path)->add_tag({"K", "K", "", KeyType::character, 12}, entries());
    return path;
  }();
  return p;
}

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

sqlite3* open_sqlite(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  return db;
}

void build_sqlite(const std::filesystem::path& path) {
  std::filesystem::remove(path);
  sqlite3* db = open_sqlite(path);
  exec(db, "CREATE TABLE t(k TEXT, r INTEGER); BEGIN;");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &ins, nullptr);
  for (std::uint32_t i = 1; i <= kKeys; ++i) {
    const std::string k = key_of(i);
    sqlite3_bind_text(ins, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 2, i);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  exec(db, "COMMIT; CREATE INDEX tk ON t(k, r);");
  sqlite3_close(db);
}

const std::filesystem::path& sqlite_path() {
  static const std::filesystem::path p = [] {
    auto path = g_dir.path / "seek.db";
    build_sqlite(path);
    return path;
  }();
  return p;
}

// The index build alone: the keys are made before the clock runs (SQLite's timing includes
// inserting the rows, which it needs before CREATE INDEX can sort them).
void BM_CdxBuild(benchmark::State& state) {
  const auto all = entries();
  for (auto _ : state) {
    auto file = CdxFile::create(g_dir.path / "build.cdx");
    file->add_tag({"K", "K", "", KeyType::character, 12}, all);
  }
}
BENCHMARK(BM_CdxBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteBuild(benchmark::State& state) {
  for (auto _ : state) build_sqlite(g_dir.path / "build.db");
}
BENCHMARK(BM_SqliteBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CdxSeek(benchmark::State& state) {
  auto file = CdxFile::open(cdx_path());
  const auto keys = sought_keys();
  CdxCursor cursor(*file, "K");
  for (auto _ : state) {
    std::uint64_t found = 0;
    for (const auto& k : keys) found += cursor.seek(k);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kSeeks);
}
BENCHMARK(BM_CdxSeek)->Unit(benchmark::kMillisecond);

void BM_SqliteSeek(benchmark::State& state) {
  sqlite3* db = open_sqlite(sqlite_path());
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT r FROM t WHERE k >= ? ORDER BY k, r LIMIT 1", -1, &q, nullptr);
  const auto keys = sought_keys();
  for (auto _ : state) {
    std::uint64_t found = 0;
    for (const auto& k : keys) {
      sqlite3_bind_text(q, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      if (sqlite3_step(q) == SQLITE_ROW) found += sqlite3_column_int64(q, 0) > 0;
      sqlite3_reset(q);
    }
    benchmark::DoNotOptimize(found);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kSeeks);
}
BENCHMARK(BM_SqliteSeek)->Unit(benchmark::kMillisecond);

// A full scan holds the read lock for its whole length (one lock, one counter check).
void BM_CdxScan(benchmark::State& state) {
  auto file = CdxFile::open(cdx_path());
  CdxCursor cursor(*file, "K");
  for (auto _ : state) {
    CdxFile::Lock lock(*file, false);
    std::uint64_t sum = 0;
    for (cursor.go_top(); !cursor.eof(); cursor.skip()) sum += cursor.recno();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_CdxScan)->Unit(benchmark::kMillisecond);

// A scan of one skip per call: each call takes the index lock for itself, as a browse does
// between keystrokes; on an exclusive open (its table open exclusively) there is no index
// lock and the header is re-read only after a change in this process (cdx_file.cpp, note 8).
void scan_per_step(benchmark::State& state, bool exclusive) {
  auto file = CdxFile::open(cdx_path(), false, exclusive);
  CdxCursor cursor(*file, "K");
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (cursor.go_top(); !cursor.eof(); cursor.skip()) sum += cursor.recno();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
void BM_CdxScanLockPerStep(benchmark::State& state) { scan_per_step(state, false); }
void BM_CdxScanExclusivePerStep(benchmark::State& state) { scan_per_step(state, true); }
BENCHMARK(BM_CdxScanLockPerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CdxScanExclusivePerStep)->Unit(benchmark::kMillisecond);

void BM_SqliteScan(benchmark::State& state) {
  sqlite3* db = open_sqlite(sqlite_path());
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT k, r FROM t ORDER BY k, r", -1, &q, nullptr);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
      sum += static_cast<std::uint64_t>(sqlite3_column_int64(q, 1));
    }
    sqlite3_reset(q);
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_SqliteScan)->Unit(benchmark::kMillisecond);

// An ordered scan through a work area, one skip per call as a program's loop does it: each
// call checks the index's change counter again. 200,000 records of the ledger-like key.
constexpr std::uint32_t kRows = 200'000;

const std::filesystem::path& table_path() {
  static const std::filesystem::path p = [] {
    auto path = g_dir.path / "scan.dbf";
    Table::create(path, Structure({{"K", 'C', 12}, {"N", 'N', 8}}));
    {
      auto t = Table::open(path, {OpenMode::exclusive});
      std::string image = t->blank_record();
      for (std::uint32_t i = 1; i <= kRows; ++i) {
        image.replace(1, 12, key_of(i));
        t->append(image);
      }
      t->flush();
      TableIndex(*t).create_tag("K", "K");
    }
    return path;
  }();
  return p;
}

void area_scan(benchmark::State& state, OpenMode mode) {
  Workspace ws;
  WorkArea& area = ws.open(table_path(), "SCAN", {mode});
  AreaIndex index(ws, area);  // the first tag becomes the order
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (area.go_top(); !area.eof(); area.skip()) sum += area.recno();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
void BM_AreaScanShared(benchmark::State& state) { area_scan(state, OpenMode::shared); }
void BM_AreaScanExclusive(benchmark::State& state) { area_scan(state, OpenMode::exclusive); }
BENCHMARK(BM_AreaScanShared)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaScanExclusive)->Unit(benchmark::kMillisecond);

}  // namespace
