// Storing entries in a company of 100,000 entries, 400,000 lines and 2,000 accounts, as
// workstations do it: the header store (its id from the counter of `razon`) and the line writer
// with the turnovers, by 1, 2, 4 and 8 processes at once; SQLite doing the same work in the same
// run for orientation. Also new lines for an existing entry, deleting one, and loading one back.
//
// The company is the demo company filled by `posttool gen` and kept under the build folder
// (bench-cache/posting-store), since making it takes a while; every benchmark works on a copy
// of it. The stores run in worker processes: this program started again with
// VORN_STORE_WORKER set, each a process of its own as a workstation is (a plain fork would
// share the benchmark's heap copy-on-write). The workers wait until all are ready, then store
// their entries and report the time of each.
//
// Figures: `entries_per_s` all processes together, `p50_ms` and `p99_ms` the time of one entry
// (header and lines), over every entry of every process.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_dir.h"
#include "bench_program.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "posting/entry_points.h"
#include "posting/konyvel.h"
#include "posting/konyvel_fej.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace {

using namespace rt::core::literals;
using rt::core::Value;
namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kEntries = 100'000;
const char* const kCompany = "DEMO";  // the demo company's books folder

int entries_per_process() {
  const char* env = std::getenv("VORN_BENCH_ENTRIES");
  return env ? std::max(1, std::atoi(env)) : 300;
}

[[noreturn]] void die(const std::string& why) {
  std::cerr << "bench_posting_store: " << why << '\n';
  std::exit(1);
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) die("failed: " + command);
}

// ---- The company, made once ---------------------------------------------------------------------

//! A program folder holding the demo company, filled with 100,000 entries of four lines and a
//! chart of 2,000 accounts that take postings; the company keeps central-bank forints ("I").
//! Made on first use under the build folder, then only copied.
const fsys::path& cached_program() {
  static const fsys::path dir = [] {
    const fsys::path cache = fsys::path(VORN_BENCH_CACHE) / "posting-store";
    if (fsys::exists(cache / "ready")) return cache;
    fsys::remove_all(cache);
    fsys::create_directories(cache);
    if (!bench::lay_out_demo_program(cache, VORN_ETALON_OUT, VORN_BIN_DIR, VORN_SOURCE_DIR)) die("etalonbuild failed");
    {
      rt::dbf::Workspace ws;
      rt::dbf::WorkArea& razon = ws.open(cache / kCompany / "razon.dbf", "RAZON", {rt::dbf::OpenMode::exclusive, false},
                                         rt::dbf::IndexOptions{false});
      razon.go_top();
      razon.put("ARFALKALM", Value("I"));
      razon.commit();
    }
    const auto started = Clock::now();
    run(std::string(VORN_BIN_DIR) + "/posttool gen " + (cache / kCompany).string() +
        " --entries 100000 --lines-per-entry 4 --accounts 2000 --seed 1 >&2");
    std::cerr << "posttool gen: "
              << std::chrono::duration<double>(Clock::now() - started).count() << " s for the company\n";
    std::ofstream(cache / "ready") << "made by posttool gen\n";
    return cache;
  }();
  return dir;
}

//! A fresh copy of the cached program folder in a scratch folder of its own.
struct CompanyCopy {
  CompanyCopy() : scratch("storebench") {
    fsys::copy(cached_program(), scratch.path / "prog", fsys::copy_options::recursive);
    fsys::remove(scratch.path / "prog" / "ready");
  }
  fsys::path company() const { return scratch.path / "prog" / kCompany; }
  bench::BenchDir scratch;
};

// ---- A workstation ------------------------------------------------------------------------------

//! What the posting code needs around it in one process: the screen nobody sees, the company
//! in force with its register row current, the program's indexes, the posting state. (The
//! scratch folder of the bench program stays unused.)
struct Workstation : bench::BenchProgram {
  explicit Workstation(const fsys::path& company)
      : BenchProgram("storework"), posting_scope(posting), konyveles_scope(konyveles) {
    data.PATH1 = company;
    data.search_path = company;
    framework::set_program_folder(company.parent_path());
    bench::use_program_indexes();
    posting::install_entry_points();
    rt::dbf::WorkArea& partner = framework::NET_USE(company.parent_path() / "partner", false, "partner");
    for (partner.go_top(); !partner.eof(); partner.skip())
      if (rt::core::alltrim(partner.get("KOD").as_text()) == kCompany) break;
    framework::DBOPEN("BENCH", "tetel");
    tetel = &framework::current_area();
    framework::area_index(*tetel).set_order("tazon");
  }
  ~Workstation() { framework::DBCLOSE(); }

  //! Stands on entry `id` as the callers of posting do; false when it is not there.
  bool stand_on(const std::string& id) {
    rt::dbf::workspace().select(tetel->number());
    return framework::area_index(*tetel).seek(id, true);
  }

  //! A purchase invoice of two cost lines, its VAT and the supplier (the accounts every
  //! workstation posts to), in forints or in euro; the header stored with a new id, then the
  //! lines written with the turnovers.
  void store(bool euro) {
    konyveles.naplo = "S00";
    posting::FejAdat f;
    f.kelte = f.konyveles = f.teljdat = f.afadat = rt::core::dtos(rt::core::today());
    f.fizhat = rt::core::dtos(rt::core::today() + 15);
    f.fizmod = "A";
    f.szoveg = "Irodaszer"_852;
    // References of their own per workstation, as different suppliers' invoices have.
    f.bizszam = "SZ-" + std::to_string(::getpid()) + "-" + std::to_string(++stored);
    f.hivszam = rt::core::upper(f.bizszam);
    f.mun_part = "ALFAEPITO";
    f.dnem = euro ? "EUR" : "HUF";
    f.afamod = "BB";
    f.mafak = "27";
    f.afasor[0] = posting::afasor_alap(f.afamod, f.mafak).front();
    f.pforg = "N";
    std::string said;
    if (!posting::FEJTAROL(f, konyveles, [&](const std::string& m) { said += m + "\n"; }))
      die("the header was refused: " + rt::core::cp852_to_utf8(said));
    if (!stand_on(f.tazon)) die("the new entry " + f.tazon + " is not found");
    write_lines(euro, 1);
  }

  //! Four lines of the entry in hand: 521 and 522 and the VAT on 466 against 454.
  void write_lines(bool euro, int round) {
    const double rate = euro ? 400 : 1;
    const double net1 = 1000 + round % 500, net2 = 2000, vat = std::round((net1 + net2) * 0.27 * 100) / 100;
    posting.KONTIR.assign(3, {});
    posting.KONTIR[0].tart_szamla = "521", posting.KONTIR[0].tart_ft = net1 * rate;
    posting.KONTIR[1].tart_szamla = "522", posting.KONTIR[1].tart_ft = net2 * rate;
    posting.KONTIR[2].tart_szamla = "466", posting.KONTIR[2].tart_ft = vat * rate;
    posting.KONTIR[0].kov_szamla = "454", posting.KONTIR[0].kov_ft = (net1 + net2 + vat) * rate;
    if (euro) {
      posting.KONTIR[0].tart_dev = net1, posting.KONTIR[1].tart_dev = net2, posting.KONTIR[2].tart_dev = vat;
      posting.KONTIR[0].kov_dev = net1 + net2 + vat;
    }
    if (!posting::KONTIRFELIR()) die("the entry was deleted meanwhile");
  }

  posting::PostingState posting;
  posting::PostingStateScope posting_scope;
  posting::KonyvelesState konyveles;
  posting::KonyvelesStateScope konyveles_scope;
  rt::dbf::WorkArea* tetel = nullptr;
  long stored = 0;
};

// ---- SQLite doing the same ----------------------------------------------------------------------

void sql(sqlite3* db, const char* text) {
  char* error = nullptr;
  if (sqlite3_exec(db, text, nullptr, nullptr, &error) != SQLITE_OK) die(std::string("sqlite: ") + error);
}

sqlite3* open_sqlite(const fsys::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) die("sqlite cannot open " + file.string());
  sqlite3_busy_timeout(db, 60'000);
  sql(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  return db;
}

//! The same books in SQLite: headers with the tags the posting code reads most, lines with their
//! entry and account, the chart with its turnovers, the id counter. Made from the cached company.
const fsys::path& cached_sqlite() {
  static const fsys::path file = [] {
    const fsys::path path = fsys::path(VORN_BENCH_CACHE) / "posting-store.sqlite";
    if (fsys::exists(fsys::path(path).concat(".ready"))) return path;
    fsys::remove(path);
    sqlite3* db = open_sqlite(path);
    sql(db,
        "CREATE TABLE razon(tazon INTEGER);"
        "CREATE TABLE tetel(tazon TEXT PRIMARY KEY, naplo TEXT, kelte TEXT, konyveles TEXT, teljdat TEXT, afadat TEXT,"
        " fizhat TEXT, fizmod TEXT, szoveg TEXT, bizszam TEXT, hivszam TEXT, kod TEXT, dnem TEXT, afamod TEXT,"
        " afakulcs TEXT);"
        "CREATE INDEX t_ntazon ON tetel(naplo, tazon); CREATE INDEX t_kelte ON tetel(kelte);"
        "CREATE INDEX t_konyveles ON tetel(konyveles, kelte); CREATE INDEX t_hivszam ON tetel(hivszam, naplo);"
        "CREATE INDEX t_partner ON tetel(kod, naplo); CREATE INDEX t_bizszam ON tetel(bizszam);"
        "CREATE TABLE tart(tazon TEXT, szamla TEXT, ertek REAL, dertek REAL, mnb_ft REAL);"
        "CREATE TABLE kov(tazon TEXT, szamla TEXT, ertek REAL, dertek REAL, mnb_ft REAL);"
        "CREATE INDEX tart_tazon ON tart(tazon); CREATE INDEX tart_szamla ON tart(szamla);"
        "CREATE INDEX kov_tazon ON kov(tazon); CREATE INDEX kov_szamla ON kov(szamla);"
        "CREATE TABLE szamla(kod TEXT PRIMARY KEY, nev TEXT, t_ft REAL, k_ft REAL);");
    sql(db, "BEGIN");
    rt::dbf::Workspace ws;
    const fsys::path company = cached_program() / kCompany;
    const auto copy = [&](const char* table, const char* insert, const std::vector<const char*>& fields) {
      rt::dbf::WorkArea& a = ws.open(company / (std::string(table) + ".dbf"), "", {rt::dbf::OpenMode::shared, true},
                                     rt::dbf::IndexOptions{false});
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, insert, -1, &st, nullptr);
      for (a.go_top(); !a.eof(); a.skip()) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
          const Value v = a.get(fields[i]);
          if (v.is_number()) sqlite3_bind_double(st, static_cast<int>(i + 1), v.as_number());
          else sqlite3_bind_text(st, static_cast<int>(i + 1), rt::core::alltrim(v.as_text()).c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
      ws.close(a.number());
    };
    copy("tetel", "INSERT INTO tetel VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
         {"TAZON", "NAPLO", "KELTE", "KONYVELES", "TELJDAT", "AFADAT", "FIZHAT", "FIZMOD", "SZOVEG", "BIZSZAM",
          "HIVSZAM", "KOD", "DNEM", "AFAMOD", "AFAKULCS"});
    for (const char* t : {"tart", "kov"})
      copy(t, (std::string("INSERT INTO ") + t + " VALUES(?,?,?,?,?)").c_str(),
           {"TAZON", "SZAMLA", "ERTEK", "DERTEK", "MNB_FT"});
    copy("szamla", "INSERT INTO szamla VALUES(?,?,?,?)", {"KOD", "NEV", "T_FT", "K_FT"});
    sql(db, "INSERT INTO razon VALUES(100000)");
    sql(db, "COMMIT");
    sqlite3_close(db);
    std::ofstream(fsys::path(path).concat(".ready")) << "made\n";
    return path;
  }();
  return file;
}

//! One entry in one transaction: the id from the counter, the header, four lines and the four
//! turnovers.
class SqliteStore {
 public:
  explicit SqliteStore(const fsys::path& file) : db_(open_sqlite(file)) {
    const char* const texts[] = {
        "UPDATE razon SET tazon = tazon + 1 RETURNING tazon",
        "INSERT INTO tetel VALUES(?,'S00',?,?,?,?,?,'A','Irodaszer',?,?,'ALFAEPITO',?,'BB','27')",
        "INSERT INTO tart VALUES(?,?,?,?,?)",
        "INSERT INTO kov VALUES(?,?,?,?,?)",
        "UPDATE szamla SET t_ft = t_ft + ? WHERE kod = ?",
        "UPDATE szamla SET k_ft = k_ft + ? WHERE kod = ?"};
    for (const char* t : texts) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db_, t, -1, &st, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db_));
      st_.push_back(st);
    }
  }
  ~SqliteStore() {
    for (sqlite3_stmt* st : st_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  void store(bool euro) {
    sql(db_, "BEGIN IMMEDIATE");
    step(st_[0]);
    char id[8];
    std::snprintf(id, sizeof id, "%06d", sqlite3_column_int(st_[0], 0));
    sqlite3_reset(st_[0]);
    const std::string today = rt::core::dtos(rt::core::today());
    const std::string number = "SZ-" + std::to_string(::getpid()) + "-" + std::to_string(++stored_);
    int at = 1;
    for (const std::string& v : {std::string(id), today, today, today, today, today, number, number,
                                 std::string(euro ? "EUR" : "HUF")})
      sqlite3_bind_text(st_[1], at++, v.c_str(), -1, SQLITE_TRANSIENT);
    step(st_[1]);
    const double rate = euro ? 400 : 1;
    const struct {
      int table;
      const char* account;
      double dev;
    } lines[] = {{2, "521", 1000}, {2, "522", 2000}, {2, "466", 810}, {3, "454", 3810}};
    for (const auto& l : lines) {
      sqlite3_stmt* st = st_[static_cast<std::size_t>(l.table)];
      sqlite3_bind_text(st, 1, id, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, l.account, -1, SQLITE_STATIC);
      sqlite3_bind_double(st, 3, l.dev * rate);
      sqlite3_bind_double(st, 4, euro ? l.dev : 0);
      sqlite3_bind_double(st, 5, euro ? l.dev * 401 : 0);
      step(st);
      sqlite3_stmt* turnover = st_[l.table == 2 ? 4 : 5];
      sqlite3_bind_double(turnover, 1, l.dev * rate);
      sqlite3_bind_text(turnover, 2, l.account, -1, SQLITE_STATIC);
      step(turnover);
    }
    sql(db_, "COMMIT");
  }

 private:
  void step(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) die(std::string("sqlite: ") + sqlite3_errmsg(db_));
    if (rc == SQLITE_DONE) sqlite3_reset(st);
  }
  sqlite3* db_;
  std::vector<sqlite3_stmt*> st_;
  long stored_ = 0;
};

// ---- Workers ------------------------------------------------------------------------------------

//! The worker's part: VORN_STORE_WORKER = "<engine|sqlite>,<huf|eur>,<folder or file>,<count>,
//! <ready fd>,<go fd>,<times file>". Tells ready, waits for the go (the pipe closed), stores its
//! entries and writes the time of each in microseconds.
int worker(const std::string& setup) {
  std::vector<std::string> part;
  for (std::size_t at = 0, comma; at <= setup.size(); at = comma + 1) {
    comma = setup.find(',', at);
    if (comma == std::string::npos) comma = setup.size();
    part.push_back(setup.substr(at, comma - at));
  }
  if (part.size() != 7) die("bad worker setup " + setup);
  const bool euro = part[1] == "eur";
  const int count = std::atoi(part[3].c_str());
  const int ready = std::atoi(part[4].c_str()), go = std::atoi(part[5].c_str());
  std::unique_ptr<Workstation> station;
  std::unique_ptr<SqliteStore> lite;
  if (part[0] == "engine") station = std::make_unique<Workstation>(part[2]);
  else lite = std::make_unique<SqliteStore>(part[2]);
  char c = 'r';
  if (::write(ready, &c, 1) != 1) return 1;
  while (::read(go, &c, 1) > 0) {
  }
  std::vector<long> times;
  times.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    if (station) station->store(euro);
    else lite->store(euro);
    times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
  }
  std::ofstream out(part[6]);
  for (long t : times) out << t << '\n';
  return 0;
}

//! `processes` workers storing at once; the wall time from the go to the last one done, and
//! every entry's time.
struct StoreRun {
  double seconds = 0;
  double cpu_seconds = 0;  //!< user and system time of all the workers
  std::vector<long> times;
};

double children_cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}
StoreRun store_at_once(const std::string& engine, const std::string& currency, const fsys::path& target,
                       int processes, int count, const fsys::path& scratch) {
  int ready[2], go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0) std::abort();
  const double cpu_before = children_cpu_seconds();
  std::vector<pid_t> pids;
  for (int p = 0; p < processes; ++p) {
    const fsys::path times = scratch / ("times" + std::to_string(p));
    const std::string setup = engine + "," + currency + "," + target.string() + "," + std::to_string(count) + "," +
                              std::to_string(ready[1]) + "," + std::to_string(go[0]) + "," + times.string();
    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      ::setenv("VORN_STORE_WORKER", setup.c_str(), 1);
      ::execl("/proc/self/exe", "bench_posting_store", static_cast<char*>(nullptr));
      ::_exit(1);
    }
    pids.push_back(pid);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char c;
  for (int p = 0; p < processes; ++p)
    if (::read(ready[0], &c, 1) != 1) die("a worker did not start");
  ::close(ready[0]);
  const auto start = Clock::now();
  ::close(go[1]);
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("a worker failed");
  }
  StoreRun r;
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.cpu_seconds = children_cpu_seconds() - cpu_before;
  for (int p = 0; p < processes; ++p) {
    std::ifstream in(scratch / ("times" + std::to_string(p)));
    for (long t; in >> t;) r.times.push_back(t);
  }
  return r;
}

double percentile_ms(std::vector<long> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto at = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())));
  return static_cast<double>(v[at]) / 1000.0;
}

void report(benchmark::State& state, const StoreRun& r) {
  state.SetIterationTime(r.seconds);
  state.counters["entries_per_s"] = static_cast<double>(r.times.size()) / r.seconds;
  state.counters["p50_ms"] = percentile_ms(r.times, 0.50);
  state.counters["p99_ms"] = percentile_ms(r.times, 0.99);
  // Processor time per entry, the workers' set-up included: what is not waiting.
  state.counters["cpu_ms"] = r.cpu_seconds * 1000.0 / static_cast<double>(r.times.size());
}

// ---- Benchmarks: storing ------------------------------------------------------------------------

void store_benchmark(benchmark::State& state, const char* currency) {
  const int processes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CompanyCopy copy;
    report(state, store_at_once("engine", currency, copy.company(), processes, entries_per_process(), copy.scratch.path));
  }
}
void BM_StoreForintInvoice(benchmark::State& state) { store_benchmark(state, "huf"); }
void BM_StoreEuroInvoice(benchmark::State& state) { store_benchmark(state, "eur"); }

void sqlite_benchmark(benchmark::State& state, const char* currency) {
  const int processes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    bench::BenchDir scratch("storesqlite");
    const fsys::path db = scratch.path / "books.sqlite";
    fsys::copy_file(cached_sqlite(), db);
    report(state, store_at_once("sqlite", currency, db, processes, entries_per_process(), scratch.path));
  }
}
void BM_SqliteStoreForintInvoice(benchmark::State& state) { sqlite_benchmark(state, "huf"); }
void BM_SqliteStoreEuroInvoice(benchmark::State& state) { sqlite_benchmark(state, "eur"); }

#define STORE_ARGS ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_StoreForintInvoice) STORE_ARGS;
BENCHMARK(BM_SqliteStoreForintInvoice) STORE_ARGS;
BENCHMARK(BM_StoreEuroInvoice) STORE_ARGS;
BENCHMARK(BM_SqliteStoreEuroInvoice) STORE_ARGS;
#undef STORE_ARGS

// ---- Benchmarks: one workstation on existing entries --------------------------------------------

//! Runs `each` on `rounds` entries of the generated history drawn at random, timing each.
template <class Each>
void on_random_entries(benchmark::State& state, int rounds, Each each) {
  CompanyCopy copy;
  Workstation station(copy.company());
  std::vector<int> ids(kEntries);
  for (int i = 0; i < kEntries; ++i) ids[static_cast<std::size_t>(i)] = i + 1;
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  std::vector<long> times;
  std::size_t next = 0;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      const std::string id = rt::core::padl(std::to_string(ids[next++ % ids.size()]), 6, '0');
      const auto start = Clock::now();
      if (!station.stand_on(id)) die("no entry " + id);
      each(station, round);
      times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    }
  }
  long total = 0;
  for (long t : times) total += t;
  state.counters["entries_per_s"] = static_cast<double>(times.size()) / (static_cast<double>(total) / 1e6);
  state.counters["p50_ms"] = percentile_ms(times, 0.50);
  state.counters["p99_ms"] = percentile_ms(times, 0.99);
}

// The line editor's save on an entry of the history: its four lines removed with their turnovers
// and four new ones written.
void BM_NewLinesForAnExistingEntry(benchmark::State& state) {
  on_random_entries(state, 500, [](Workstation& s, int round) { s.write_lines(false, round); });
}
BENCHMARK(BM_NewLinesForAnExistingEntry)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DeleteAnEntry(benchmark::State& state) {
  on_random_entries(state, 500, [](Workstation&, int) {
    if (!posting::BIZTORL()) die("the entry was deleted meanwhile");
  });
}
BENCHMARK(BM_DeleteAnEntry)->Iterations(1)->Unit(benchmark::kMillisecond);

// Seek by id and the lines read back into the line array.
void BM_LoadAnEntryBack(benchmark::State& state) {
  on_random_entries(state, 5000, [](Workstation&, int) { posting::FELTOLT(); });
}
BENCHMARK(BM_LoadAnEntryBack)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (const char* setup = std::getenv("VORN_STORE_WORKER")) return worker(setup);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
