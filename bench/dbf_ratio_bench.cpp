// The table and index engines against SQLite, figure by figure, on the same generated ledger
// lines in one process: each benchmark times the engine and SQLite doing the same work and
// reports engine_s, sqlite_s and ratio_vs_sqlite (engine time / SQLite time; below 1 the
// engine is faster). The index build also reports the peak resident memory each side added
// (engine_mb, sqlite_mb). The shared figures run with a second process holding the table
// open, so record locks, the header lock and the index lock are the real shared protocol.
// Two machine figures (a small pwrite, a lock + unlock pair) let the ratios be read on
// another machine. Rows: 1,000,000, or VORN_BENCH_ROWS. See bench/README.md.
//
// SQLite runs as a careful program would: rollback journal on, synchronous=FULL, every
// bulk of work in one transaction, and an index on (account, date) where the engine has
// its tag.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_dir.h"
#include "runtime/core/date.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/locks.h"
#include "runtime/dbf/workarea.h"

namespace {

using rt::core::Value;
using namespace rt::dbf;

// The second user (SecondUser below) is this program started again with VORN_SECOND_USER
// set to "<table>,<ready fd>,<done fd>": a process of its own, as another workstation is. A
// plain fork would share the benchmark's heap copy-on-write and bill the engine for every
// first write to a page it reuses. It runs before anything else of the program and ends there.
const bool g_second_user = [] {
  const char* setup = std::getenv("VORN_SECOND_USER");
  if (!setup) return false;
  const std::string text(setup);
  const auto a = text.find(','), b = text.find(',', a + 1);
  const std::filesystem::path table = text.substr(0, a);
  const int ready = std::atoi(text.c_str() + a + 1), done = std::atoi(text.c_str() + b + 1);
  {
    auto t = Table::open(table, {OpenMode::shared});
    TableIndex index(*t);
    char c = 'r';
    if (::write(ready, &c, 1) != 1) ::_exit(1);
    while (::read(done, &c, 1) > 0) {
    }
  }
  ::_exit(0);
}();

bench::BenchDir g_dir("ratiobench");

std::uint32_t rows() {
  static const std::uint32_t n = [] {
    const char* env = std::getenv("VORN_BENCH_ROWS");
    return env ? static_cast<std::uint32_t>(std::strtoul(env, nullptr, 10)) : 1'000'000u;
  }();
  return n;
}

constexpr int kSeeks = 100'000;
constexpr const char* kKeyExpr = "SZAMLA+DTOS(DATUM)";

// One ledger line: 3,000 accounts, a year of dates, document number, text, amount.
struct Line {
  std::string account, docno, text;
  long day;
  double amount;
};

Line line_of(std::uint32_t i) {
  static const long first = rt::core::date_from_ymd(2024, 1, 1);
  char account[16], docno[16], text[40];
  std::snprintf(account, sizeof account, "%-8u", 1000u + (i * 7919u) % 3000u);
  std::snprintf(docno, sizeof docno, "SZ%08u", i);
  std::snprintf(text, sizeof text, "Ledger line %u of partner %u", i, i % 9973u);
  return {account, docno, text, first + static_cast<long>((i * 31u) % 366u), static_cast<double>(i % 100000u) * 0.01 + 1};
}

Structure ledger() {
  return Structure({{"SZAMLA", 'C', 8}, {"DATUM", 'D', 8}, {"BIZONYLAT", 'C', 10}, {"SZOVEG", 'C', 30},
                    {"OSSZEG", 'N', 14, 2}});
}

void put_line(WorkArea& a, const Line& l) {
  a.put(0, Value(l.account));
  a.put(1, Value::date(l.day));
  a.put(2, Value(l.docno));
  a.put(3, Value(l.text));
  a.put(4, Value::number(l.amount, 2));
}

double seconds_of(const std::function<void()>& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void report(benchmark::State& state, double engine, double sqlite) {
  state.SetIterationTime(engine);
  state.counters["engine_s"] = engine;
  state.counters["sqlite_s"] = sqlite;
  state.counters["ratio_vs_sqlite"] = engine / sqlite;
}

// ---- SQLite ---------------------------------------------------------------------------------

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, error ? error : "?");
    std::abort();
  }
}

sqlite3* open_sqlite(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
  exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;");
  return db;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
  return st;
}

// Inserts every line in one transaction; with `indexed` the (account, date) index exists first.
void sqlite_load(const std::filesystem::path& path, bool indexed) {
  std::filesystem::remove(path);
  sqlite3* db = open_sqlite(path);
  exec(db, "CREATE TABLE t(szamla TEXT, datum TEXT, bizonylat TEXT, szoveg TEXT, osszeg REAL)");
  if (indexed) exec(db, "CREATE INDEX sd ON t(szamla, datum)");
  exec(db, "BEGIN");
  sqlite3_stmt* st = prepare(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?)");
  for (std::uint32_t i = 1; i <= rows(); ++i) {
    const Line l = line_of(i);
    const std::string date = rt::core::dtos(l.day);
    sqlite3_bind_text(st, 1, l.account.data(), static_cast<int>(l.account.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, date.data(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, l.docno.data(), static_cast<int>(l.docno.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, l.text.data(), static_cast<int>(l.text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 5, l.amount);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  exec(db, "COMMIT");
  sqlite3_close(db);
}

// The reference database, with its index, for the read figures.
const std::filesystem::path& sqlite_db() {
  static const std::filesystem::path p = [] {
    auto path = g_dir.path / "ref.db";
    sqlite_load(path, true);
    return path;
  }();
  return p;
}

// ---- Engine ---------------------------------------------------------------------------------

// Appends every line as `dbftool load` does: one file lock for the whole load, each line
// converted first and appended whole (the records go out in batches with their count).
void engine_load(const std::filesystem::path& path, OpenMode mode) {
  Table::create(path, ledger());
  Workspace ws;
  WorkArea& a = ws.open(path, "T", {mode});
  while (!a.lock_file()) ::usleep(10'000);
  const int account = a.field_pos("SZAMLA"), date = a.field_pos("DATUM"), docno = a.field_pos("BIZONYLAT"),
            text = a.field_pos("SZOVEG"), amount = a.field_pos("OSSZEG");
  for (std::uint32_t i = 1; i <= rows(); ++i) {
    const Line l = line_of(i);
    a.append_record({{account, Value(l.account)},
                     {date, Value::date(l.day)},
                     {docno, Value(l.docno)},
                     {text, Value(l.text)},
                     {amount, Value::number(l.amount, 2)}});
  }
  a.unlock();
}

// The reference table with its (account, date) tag, written the fast way (exclusive).
const std::filesystem::path& engine_table() {
  static const std::filesystem::path p = [] {
    auto path = g_dir.path / "ref.dbf";
    Table::create(path, ledger());
    {
      Workspace ws;
      WorkArea& a = ws.open(path, "T", {OpenMode::exclusive});
      for (std::uint32_t i = 1; i <= rows(); ++i) {
        a.append_blank();
        put_line(a, line_of(i));
      }
      a.commit();
    }
    auto t = Table::open(path, {OpenMode::exclusive});
    TableIndex(*t).create_tag("SZD", kKeyExpr);
    return path;
  }();
  return p;
}

// A second process holding the table (and its index) open shared until the benchmark ends
// (g_second_user).
class SecondUser {
 public:
  explicit SecondUser(const std::filesystem::path& table) {
    int ready[2], done[2];
    if (::pipe(ready) != 0 || ::pipe(done) != 0) std::abort();
    const std::string setup = table.string() + "," + std::to_string(ready[1]) + "," + std::to_string(done[0]);
    pid_ = ::fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(done[1]);
      ::setenv("VORN_SECOND_USER", setup.c_str(), 1);
      ::execl("/proc/self/exe", "bench_dbf_ratio", static_cast<char*>(nullptr));
      ::_exit(1);
    }
    ::close(ready[1]);
    ::close(done[0]);
    done_ = done[1];
    char c;
    if (::read(ready[0], &c, 1) != 1) std::abort();
    ::close(ready[0]);
  }
  ~SecondUser() {
    ::close(done_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
};

// ---- Peak memory ------------------------------------------------------------------------------

long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  return 0;
}

// Resident memory the work added at its peak, in MB: freed heap goes back to the system and
// the peak mark is reset to the current resident size first (/proc/self/clear_refs), so
// earlier work neither hides nor inflates it.
double peak_mb(const std::function<void()>& work, double& seconds) {
  ::malloc_trim(0);
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long base = status_kb("VmRSS:");
  seconds = seconds_of(work);
  return static_cast<double>(status_kb("VmHWM:") - base) / 1024.0;
}

// ---- Figures ----------------------------------------------------------------------------------

void BM_BulkLoadShared(benchmark::State& state) {
  for (auto _ : state) {
    const auto path = g_dir.path / "load.dbf";
    Table::create(path, ledger());
    double engine = 0;
    {
      SecondUser other(path);
      engine = seconds_of([&] { engine_load(path, OpenMode::shared); });
    }
    const double sqlite = seconds_of([] { sqlite_load(g_dir.path / "load.db", false); });
    report(state, engine, sqlite);
  }
}
BENCHMARK(BM_BulkLoadShared)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A program's appends as a workstation makes them, line by line: append blank, replace,
// unlock; with `indexed` to a table that has its index, so every line also enters the tag.
void program_appends(benchmark::State& state, bool indexed) {
  for (auto _ : state) {
    const auto path = g_dir.path / "append.dbf";
    Table::create(path, ledger());
    if (indexed) {
      auto t = Table::open(path, {OpenMode::exclusive});
      TableIndex(*t).create_tag("SZD", kKeyExpr);
    }
    double engine = 0;
    {
      SecondUser other(path);
      engine = seconds_of([&] {
        Workspace ws;
        WorkArea& a = ws.open(path, "T", {OpenMode::shared});
        for (std::uint32_t i = 1; i <= rows(); ++i) {
          a.append_blank();
          put_line(a, line_of(i));
          a.unlock();
        }
        a.commit();
      });
    }
    const double sqlite = seconds_of([&] { sqlite_load(g_dir.path / "append.db", indexed); });
    report(state, engine, sqlite);
  }
}

void BM_AppendShared(benchmark::State& state) { program_appends(state, false); }
BENCHMARK(BM_AppendShared)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AppendIndexedShared(benchmark::State& state) { program_appends(state, true); }
BENCHMARK(BM_AppendIndexedShared)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A read figure: the engine's work and SQLite's on the reference data, each timed alone;
// `shared`: with a second user holding the table open.
void read_figure(benchmark::State& state, bool shared, const std::function<void(const std::filesystem::path&)>& engine_work,
                 const std::function<void(sqlite3*)>& sqlite_work) {
  const auto& table = engine_table();
  sqlite3* db = open_sqlite(sqlite_db());
  for (auto _ : state) {
    std::optional<SecondUser> other;
    if (shared) other.emplace(table);
    const double engine = seconds_of([&] { engine_work(table); });
    const double sqlite = seconds_of([&] { sqlite_work(db); });
    report(state, engine, sqlite);
  }
  sqlite3_close(db);
}

void each_row(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
  sqlite3_stmt* st = prepare(db, sql);
  while (sqlite3_step(st) == SQLITE_ROW) row(st);
  sqlite3_finalize(st);
}

void BM_NaturalScanShared(benchmark::State& state) {
  double sum = 0;
  read_figure(
      state, true,
      [&](const std::filesystem::path& table) {
        Workspace ws;
        WorkArea& a = ws.open(table, "T", {OpenMode::shared}, {false, false});
        for (a.go_top(); !a.eof(); a.skip()) sum += a.get(4).as_number();
      },
      [&](sqlite3* db) { each_row(db, "SELECT osszeg FROM t", [&](sqlite3_stmt* st) { sum += sqlite3_column_double(st, 0); }); });
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_NaturalScanShared)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One skip per call, as a program's DO WHILE loop moves: every call takes the index lock
// and checks the change counter again.
void BM_OrderedScanShared(benchmark::State& state) {
  std::uint64_t sum = 0;
  read_figure(
      state, true,
      [&](const std::filesystem::path& table) {
        Workspace ws;
        WorkArea& a = ws.open(table, "T", {OpenMode::shared});
        for (a.go_top(); !a.eof(); a.skip()) sum += a.recno();
      },
      [&](sqlite3* db) {
        each_row(db, "SELECT rowid FROM t ORDER BY szamla, datum, rowid",
                 [&](sqlite3_stmt* st) { sum += static_cast<std::uint64_t>(sqlite3_column_int64(st, 0)); });
      });
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_OrderedScanShared)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Every field of every line as text in index order, written to /dev/null (dbftool dump's work).
void BM_OrderedDump(benchmark::State& state) {
  std::FILE* out = std::fopen("/dev/null", "w");
  read_figure(
      state, false,
      [&](const std::filesystem::path& table) {
        Workspace ws;
        WorkArea& a = ws.open(table, "T", {OpenMode::shared});
        for (a.go_top(); !a.eof(); a.skip())
          std::fprintf(out, "%s,%s,%s,%s,%.2f\n", a.get(0).as_text().c_str(), rt::core::dtos(a.get(1).as_date()).c_str(),
                       a.get(2).as_text().c_str(), a.get(3).as_text().c_str(), a.get(4).as_number());
      },
      [&](sqlite3* db) {
        each_row(db, "SELECT szamla, datum, bizonylat, szoveg, osszeg FROM t ORDER BY szamla, datum, rowid",
                 [&](sqlite3_stmt* st) {
                   std::fprintf(out, "%s,%s,%s,%s,%.2f\n", sqlite3_column_text(st, 0), sqlite3_column_text(st, 1),
                                sqlite3_column_text(st, 2), sqlite3_column_text(st, 3), sqlite3_column_double(st, 4));
                 });
      });
  std::fclose(out);
}
BENCHMARK(BM_OrderedDump)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// INDEX ON account + date as `dbftool index` runs it (exclusive open) against CREATE INDEX.
void BM_IndexBuild(benchmark::State& state) {
  const auto& table = engine_table();
  sqlite3* db = open_sqlite(sqlite_db());
  for (auto _ : state) {
    double engine = 0, sqlite = 0;
    const double engine_mb = peak_mb([&] {
      auto t = Table::open(table, {OpenMode::exclusive});
      TableIndex(*t).create_tag("SZD", kKeyExpr);
    }, engine);
    exec(db, "DROP INDEX IF EXISTS sd");
    const double sqlite_mb = peak_mb([&] { exec(db, "CREATE INDEX sd ON t(szamla, datum)"); }, sqlite);
    report(state, engine, sqlite);
    state.counters["engine_mb"] = engine_mb;
    state.counters["sqlite_mb"] = sqlite_mb;
  }
  sqlite3_close(db);
}
BENCHMARK(BM_IndexBuild)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

std::vector<std::uint32_t> sought_lines() {
  std::mt19937 rng(7);
  std::vector<std::uint32_t> lines;
  for (int i = 0; i < kSeeks; ++i) lines.push_back(rng() % rows() + 1);
  return lines;
}

void BM_ExactSeeksShared(benchmark::State& state) {
  const auto sought = sought_lines();
  std::uint64_t found = 0;
  read_figure(
      state, true,
      [&](const std::filesystem::path& table) {
        Workspace ws;
        WorkArea& a = ws.open(table, "T", {OpenMode::shared});
        for (std::uint32_t i : sought) {
          const Line l = line_of(i);
          found += a.index()->seek(l.account + rt::core::dtos(l.day), true);
        }
      },
      [&](sqlite3* db) {
        sqlite3_stmt* st = prepare(db, "SELECT rowid FROM t WHERE szamla = ? AND datum = ? ORDER BY rowid LIMIT 1");
        for (std::uint32_t i : sought) {
          const Line l = line_of(i);
          const std::string date = rt::core::dtos(l.day);
          sqlite3_bind_text(st, 1, l.account.data(), static_cast<int>(l.account.size()), SQLITE_TRANSIENT);
          sqlite3_bind_text(st, 2, date.data(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
          if (sqlite3_step(st) == SQLITE_ROW) ++found;
          sqlite3_reset(st);
        }
        sqlite3_finalize(st);
      });
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_ExactSeeksShared)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- The machine ------------------------------------------------------------------------------

// A record-sized pwrite into a file already in the page cache.
void BM_MachinePwrite(benchmark::State& state) {
  const auto path = g_dir.path / "pwrite.bin";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  char record[64] = {};
  std::uint32_t i = 0;
  for (auto _ : state) {
    if (::pwrite(fd, record, sizeof record, (i++ % 4096) * sizeof record) != sizeof record) std::abort();
  }
  ::close(fd);
}
BENCHMARK(BM_MachinePwrite);

// One record lock and its unlock: an open-file-description lock on one byte, as the engine takes.
void BM_MachineLockUnlock(benchmark::State& state) {
  const auto path = g_dir.path / "lock.bin";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  struct flock fl {};
  fl.l_whence = SEEK_SET;
  fl.l_len = 1;
  fl.l_start = locks::kIndexByte;
  for (auto _ : state) {
    fl.l_type = F_WRLCK;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) std::abort();
    fl.l_type = F_UNLCK;
    ::fcntl(fd, F_OFD_SETLK, &fl);
  }
  ::close(fd);
}
BENCHMARK(BM_MachineLockUnlock);

}  // namespace
