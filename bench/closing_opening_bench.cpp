// The first books' screens and middle stages over big opening analytics, each figure against a
// reference measured in the same run of this program:
//
//   open      NY_ANAL("E") over the customer invoices, from its call (F2 of the opening list) to
//             its first wait for a key, against the journal browse of "V00" (100,000 entries)
//             from the chosen journal to its first wait                              target 1.5
//   pgdn      one PgDn of NY_ANAL, panel redrawn, averaged over 200 pages, against one PgDn of
//             that journal browse                                                   target 1.5
//   hivszam   a bank entry's reference check (HIVSZAMELL, which reads the invoice with
//             SZLAADATOK for its panel) for 10,000 references found only in the opening
//             analytics, against 10,000 references of posted "E" invoices            target 1.5
//   print     NYANAL_NYOMT's middle stage over 10,000 customer invoices, against as many
//             two-cell rows written by TABLASOR and ADATBEIR into the same list's tables
//                                                                                    target 1.5
//   esc       Esc in the opening editor (the exit check, then the line writer) with 2,000
//             debit and 2,000 credit lines, against KONTIRFELIR alone on them         target 1.1
//
// The companies are the demo company filled by `posttool gen` and kept under the build folder
// (bench-cache/closing-opening-E-I-a2100-sSEED, made on first use since making one takes a
// while): the big one with --entries E --opening-invoices I --partners 1000 --accounts 2100
// (defaults E = I = 100,000: 50,000 customer invoices; 2,100 accounts so that each side of the
// editor has 2,000 accounts that take postings), and one with --opening-invoices 20,000 alone
// for the printed list (10,000 customer invoices). VORN_BENCH_SEED, VORN_BENCH_ENTRIES and
// VORN_BENCH_INVOICES change them. The program works on a copy of each.
//
// The screens (open, pgdn) and the journal browse run in benchmarks of their own, each after
// one untimed run; the other figures run ours and the reference in turn in each iteration, so
// that both meet the same load. Every measurement is taken in wall and in the thread's CPU
// seconds (VORN_BENCH_EACH=1 prints each on standard error). At the end the medians of each
// figure are printed as `NAME OURS REFERENCE RATIO TARGET`, as bench/report_path.sh prints
// its figures, "over" appended when the ratio misses its target: NAME on wall time, NAME.cpu
// on CPU time (the work itself, where the wall time on a busy machine holds the waits for a
// core too).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench_dir.h"
#include "bench_program.h"
#include "closing/zaras_indulo.h"
#include "closing/zaras_lista.h"
#include "closing/zaras_nyitoanal.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "journal_browse.h"
#include "posting/konyvel.h"
#include "posting/konyvel_hiv.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_kontir.h"
#include "shell/wiring.h"

namespace {

using rt::core::Value;
namespace fsys = std::filesystem;
using bench::Clock;

const char* const kCompany = "DEMO";  // the demo company's books folder
constexpr int kPages = 200;
constexpr int kReferences = 10'000;
constexpr int kEditorLines = 2'000;

[[noreturn]] void die(const std::string& why) {
  std::cerr << "bench_closing_opening: " << why << '\n';
  std::exit(1);
}

long setting(const char* name, long fallback) {
  const char* env = std::getenv(name);
  return env ? std::max(0L, std::atol(env)) : fallback;
}
const long kSeed = setting("VORN_BENCH_SEED", 1);
const long kEntries = setting("VORN_BENCH_ENTRIES", 100'000);
const long kInvoices = setting("VORN_BENCH_INVOICES", 100'000);

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) die("failed: " + command);
}

// ---- The companies, made once -------------------------------------------------------------------

//! A program folder holding the demo company filled by `posttool gen <gen_args>`, cached under
//! the build folder as `name`; made on first use, then only copied.
fsys::path cached_program(const std::string& name, const std::string& gen_args) {
  const fsys::path cache = fsys::path(VORN_BENCH_CACHE) / name;
  if (fsys::exists(cache / "ready")) return cache;
  fsys::remove_all(cache);
  fsys::create_directories(cache);
  if (!bench::lay_out_demo_program(cache, VORN_ETALON_OUT, VORN_BIN_DIR, VORN_SOURCE_DIR)) die("etalonbuild failed");
  const auto started = Clock::now();
  run(std::string(VORN_BIN_DIR) + "/posttool gen " + (cache / kCompany).string() + " " + gen_args + " >&2");
  std::cerr << "posttool gen " << gen_args << ": " << std::chrono::duration<double>(Clock::now() - started).count()
            << " s\n";
  std::ofstream(cache / "ready") << "made by posttool gen " << gen_args << "\n";
  return cache;
}

//! A copy of a cached program folder, made once per run of this program; its company folder.
struct CompanyCopy {
  CompanyCopy(const std::string& name, const std::string& gen_args) : scratch("openingbench") {
    fsys::copy(cached_program(name, gen_args), scratch.path / "prog", fsys::copy_options::recursive);
    fsys::remove(scratch.path / "prog" / "ready");
  }
  fsys::path company() const { return scratch.path / "prog" / kCompany; }
  bench::BenchDir scratch;
};

std::string size_tag(long entries, long invoices) {
  return "closing-opening-" + std::to_string(entries) + "-" + std::to_string(invoices) + "-a2100-s" + std::to_string(kSeed);
}

//! The big company: entries, opening invoices of both kinds, 1,000 partners, 2,000 accounts.
const fsys::path& big_company() {
  static const CompanyCopy copy(size_tag(kEntries, kInvoices),
                                "--entries " + std::to_string(kEntries) + " --opening-invoices " + std::to_string(kInvoices) +
                                    " --partners 1000 --accounts 2100 --seed " + std::to_string(kSeed));
  static const fsys::path company = copy.company();
  return company;
}

//! The company of the printed list: 20,000 opening invoices, 10,000 of them customers'.
const fsys::path& print_company() {
  static const CompanyCopy copy(size_tag(0, 20'000), "--opening-invoices 20000 --partners 1000 --seed " + std::to_string(kSeed));
  static const fsys::path company = copy.company();
  return company;
}

// ---- A workstation ------------------------------------------------------------------------------

//! What the screens and middle stages need around them: the screen nobody sees, the company in
//! force with its register row current, every right, the program's indexes and entry points.
struct Workstation : bench::BenchProgram {
  explicit Workstation(const fsys::path& company)
      : BenchProgram("openingwork"), login_scope(login), posting_scope(posting), konyveles_scope(konyveles) {
    data.PATH1 = company;
    data.search_path = company;
    framework::set_program_folder(company.parent_path());
    bench::use_program_indexes();
    static const bool installed = (shell::install_all_entry_points(), true);
    (void)installed;
    login.DJOG = std::string(30, '1');
    rt::dbf::WorkArea& partner = framework::NET_USE(company.parent_path() / "partner", false, "partner");
    for (partner.go_top(); !partner.eof(); partner.skip())
      if (rt::core::alltrim(partner.get("KOD").as_text()) == kCompany) break;
  }
  ~Workstation() { framework::DBCLOSE(); }

  //! Calls `row` on every live record of `table` of the company, in natural order, until it
  //! returns false.
  template <class Row>
  void each(const std::string& table, Row row) {
    framework::OwnerScope tables("BENCH.READ");
    rt::dbf::WorkArea& area = tables.open(table, data.PATH1, "BENCH_READ");
    for (area.go_top(); !area.eof(); area.skip())
      if (!area.deleted() && !row(area)) break;
  }

  services::LoginState login;
  services::LoginStateScope login_scope;
  posting::PostingState posting;
  posting::PostingStateScope posting_scope;
  posting::KonyvelesState konyveles;
  posting::KonyvelesStateScope konyveles_scope;
};

std::string text(rt::dbf::WorkArea& area, const char* field) { return rt::core::alltrim(area.get(field).as_text()); }

// ---- The figures --------------------------------------------------------------------------------

//! Wall and CPU seconds of one measurement.
struct Seconds {
  double wall = 0, cpu = 0;
};

//! A stopwatch of wall and thread CPU time.
struct Stopwatch {
  Clock::time_point wall = Clock::now();
  double cpu = bench::thread_cpu_seconds();
  Seconds read() const {
    return {std::chrono::duration<double>(Clock::now() - wall).count(), bench::thread_cpu_seconds() - cpu};
  }
};

//! The seconds of each measurement, by name ("open.ours", "open.reference", ...).
std::map<std::string, std::vector<Seconds>>& measured() {
  static std::map<std::string, std::vector<Seconds>> m;
  return m;
}
void note(const std::string& name, Seconds s) {
  measured()[name].push_back(s);
  if (std::getenv("VORN_BENCH_EACH")) std::fprintf(stderr, "%s %.6f s wall %.6f s cpu\n", name.c_str(), s.wall, s.cpu);
}
//! Notes the pair of one iteration; the iteration's time is ours.
void note_pair(benchmark::State& state, const std::string& figure, Seconds ours, Seconds reference) {
  note(figure + ".ours", ours);
  note(figure + ".reference", reference);
  state.SetIterationTime(ours.wall);
}
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double median_of(const std::string& name, double Seconds::*part) {
  std::vector<double> v;
  for (const Seconds& s : measured()[name]) v.push_back(s.*part);
  return median(v);
}

// ---- NY_ANAL against the journal browse ---------------------------------------------------------

//! NY_ANAL("E") with `pages` times PgDn, out again; the times of the call (wall[0], cpu[0]) and
//! of every wait after it.
bench::Waits run_opening_list(int pages) {
  auto* screen = new bench::TimedWaits();
  rt::term::Terminal terminal{std::unique_ptr<rt::term::Backend>(screen)};
  rt::term::TerminalScope scope(terminal);
  for (int i = 0; i < pages; ++i) screen->keys({rt::term::K_PGDN});
  screen->keys({rt::term::K_ESC});
  screen->waits.push_back(Clock::now());
  screen->cpu.push_back(bench::thread_cpu_seconds());
  closing::NY_ANAL("E");
  return {screen->waits, screen->cpu};
}

Seconds between(const bench::Waits& w, std::size_t from, std::size_t to, int per = 1) {
  const auto [wall, cpu] = w.between(from, to);
  return {wall / per, cpu / per};
}

// One untimed run first on each side: the tags' pages read once, as the reference's company has
// read them while it was made.
void BM_OpeningInvoicesOpen(benchmark::State& state) {
  Workstation w(big_company());
  run_opening_list(0);
  for (auto _ : state) {
    const Seconds s = between(run_opening_list(0), 0, 1);
    note("open.ours", s);
    state.SetIterationTime(s.wall);
  }
}
BENCHMARK(BM_OpeningInvoicesOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_OpeningInvoicesPageDown(benchmark::State& state) {
  Workstation w(big_company());
  run_opening_list(kPages);
  for (auto _ : state) {
    const Seconds s = between(run_opening_list(kPages), 1, 1 + kPages, kPages);
    note("pgdn.ours", s);
    state.SetIterationTime(s.wall);
  }
}
BENCHMARK(BM_OpeningInvoicesPageDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_JournalBrowseOpen(benchmark::State& state) {
  bench::JournalCompany c;
  bench::run_journal_browse(0);
  for (auto _ : state) {
    const Seconds s = between(bench::run_journal_browse(0), 3, 4);
    note("open.reference", s);
    state.SetIterationTime(s.wall);
  }
}
BENCHMARK(BM_JournalBrowseOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_JournalBrowsePageDown(benchmark::State& state) {
  bench::JournalCompany c;
  bench::run_journal_browse(kPages);
  for (auto _ : state) {
    const Seconds s = between(bench::run_journal_browse(kPages), 4, 4 + kPages, kPages);
    note("pgdn.reference", s);
    state.SetIterationTime(s.wall);
  }
}
BENCHMARK(BM_JournalBrowsePageDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// ---- A bank entry's reference check -------------------------------------------------------------

//! The first journal of kind "B" of the company.
std::string bank_journal(Workstation& w) {
  std::string code;
  w.each("naplo", [&](rt::dbf::WorkArea& naplo) {
    if (text(naplo, "KOD").starts_with("B")) code = text(naplo, "KOD");
    return code.empty();
  });
  if (code.empty()) die("the company has no bank journal");
  return code;
}

//! HIVSZAMELL in the bank journal for every reference, each of which must give an open amount.
Seconds check_references(Workstation& w, const std::vector<std::string>& refs) {
  const Stopwatch watch;
  long open = 0;
  for (const std::string& ref : refs) {
    if (!posting::HIVSZAMELL(rt::core::padr(ref, 30))) die("refused: " + ref);
    open += w.konyveles.nyitott_ft > 0 ? 1 : 0;
  }
  const Seconds s = watch.read();
  if (open != static_cast<long>(refs.size())) die("only " + std::to_string(open) + " references with an open amount");
  return s;
}

// The two sets in turn in each iteration, so that both meet the same load.
void BM_BankReferences(benchmark::State& state) {
  Workstation w(big_company());
  w.konyveles.naplo = bank_journal(w);
  std::vector<std::string> opening, posted;
  w.each("anal_fej", [&](rt::dbf::WorkArea& a) {
    if (text(a, "V_SZ") == "E" && !text(a, "HIVSZAM").empty()) opening.push_back(text(a, "HIVSZAM"));
    return opening.size() < kReferences;
  });
  std::set<std::string> seen;
  w.each("tetel", [&](rt::dbf::WorkArea& t) {
    const std::string ref = text(t, "HIVSZAM");
    if (text(t, "NAPLO").starts_with("E") && !ref.empty() && seen.insert(ref).second) posted.push_back(ref);
    return posted.size() < kReferences;
  });
  if (opening.size() < kReferences || posted.size() < kReferences) die("not enough references");
  for (auto _ : state) {
    const Seconds ours = check_references(w, opening);
    note_pair(state, "hivszam", ours, check_references(w, posted));
  }
}
BENCHMARK(BM_BankReferences)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- The printed list ---------------------------------------------------------------------------

//! The rows the printed list writes for the customer invoices: a rule and twelve label rows
//! each, two more for a currency invoice.
int printed_rows(Workstation& w, int* invoices) {
  int rows = 0;
  *invoices = 0;
  w.each("anal_fej", [&](rt::dbf::WorkArea& a) {
    if (text(a, "V_SZ") != "E") return true;
    ++*invoices;
    const std::string dnem = text(a, "DNEM");
    rows += 13 + (!dnem.empty() && dnem != "HUF" ? 2 : 0);
    return true;
  });
  return rows;
}

// Ours and the reference in turn, each into the report tables of a run of its own: the middle
// stage, then as many rows of two cells (a label and a value) written by TABLASOR and ADATBEIR
// as bench/report_list.h writes its rows, into the same list's tables.
void BM_PrintedList(benchmark::State& state) {
  using namespace rt::core::literals;
  Workstation w(print_company());
  int invoices = 0;
  const int rows = printed_rows(w, &invoices);
  for (auto _ : state) {
    Seconds ours, reference;
    {
      reports::ListRun list("BENCH.NYANAL_NYOMT", "NYITOAN", reports::ListRun::Begin::kTablesOnly);
      const Stopwatch watch;
      closing::opening_analytics_rows("E");
      ours = watch.read();
    }
    {
      reports::ListRun list("BENCH.NYANAL_NYOMT", "NYITOAN", reports::ListRun::Begin::kTablesOnly);
      const Stopwatch watch;
      for (int i = 1; i <= rows; ++i) {
        reports::TABLASOR();
        reports::ADATBEIR("A", Value("Címke:"_852));
        reports::ADATBEIR("B", Value("Érték "_852 + std::to_string(i)));
      }
      reference = watch.read();
    }
    note_pair(state, "print", ours, reference);
  }
  state.counters["invoices"] = invoices;
  state.counters["rows"] = rows;
}
BENCHMARK(BM_PrintedList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Esc in the opening editor ------------------------------------------------------------------

//! An opening posting of the company's year with kEditorLines debit and as many credit lines,
//! each side on accounts of its own, balanced.
struct BigOpening {
  explicit BigOpening(Workstation& w) {
    const std::vector<closing::BusinessYear> years = closing::business_years();
    if (years.empty()) die("the company has no business year");
    const std::string year = years.back().ev;
    // The accounts that take postings: no other code, active or not, extends theirs; active.
    std::vector<std::pair<std::string, bool>> codes;
    w.each("szamla", [&](rt::dbf::WorkArea& s) {
      if (!text(s, "KOD").empty()) codes.emplace_back(rt::core::upper(text(s, "KOD")), text(s, "TORLES") != "T");
      return true;
    });
    std::sort(codes.begin(), codes.end());
    std::vector<std::string> leaves;
    for (std::size_t i = 0; i < codes.size(); ++i)
      if ((i + 1 == codes.size() || !codes[i + 1].first.starts_with(codes[i].first)) && codes[i].second)
        leaves.push_back(codes[i].first);
    if (leaves.size() < kEditorLines) die("only " + std::to_string(leaves.size()) + " accounts take postings");
    lines.resize(kEditorLines);
    for (int i = 0; i < kEditorLines; ++i) {
      lines[i].tart_szamla = leaves[i];
      lines[i].tart_ft = 1000 + i;
      lines[i].kov_szamla = leaves[leaves.size() - 1 - i];
      lines[i].kov_ft = 1000 + i;
    }
    const auto single = closing::single_general_journal();
    closing::OpeningHeader h;
    h.kelte = h.konyveles = closing::ELSO_NAP(std::atoi(year.c_str()));
    h.szoveg = "Nyito merleg";
    id = closing::new_opening_posting(single ? *single : "V00", year, h);
    if (id.empty()) die("no opening posting");
  }
  std::vector<services::KontirSor> lines;
  std::string id;
};

// Both on the same posting in turn; each replaces the lines the one before wrote, as an Esc
// after a change does (the first write, untimed, has no lines to replace).
void BM_OpeningEditorEsc(benchmark::State& state) {
  Workstation w(big_company());
  BigOpening p(w);
  closing::store_opening_lines(p.id, p.lines);
  for (auto _ : state) {
    Seconds ours, reference;
    {
      const Stopwatch watch;
      const closing::LinesVerdict v = closing::check_opening_lines(p.lines);
      if (v.kind != closing::LinesVerdict::Kind::ok) die("the lines were refused: " + v.text);
      if (!closing::store_opening_lines(p.id, p.lines)) die("the posting is gone");
      ours = watch.read();
    }
    {
      const Stopwatch watch;
      if (!closing::store_opening_lines(p.id, p.lines)) die("the posting is gone");
      reference = watch.read();
    }
    note_pair(state, "esc", ours, reference);
  }
}
BENCHMARK(BM_OpeningEditorEsc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("sizes", std::to_string(kEntries) + " entries, " + std::to_string(kInvoices) +
                                           " opening invoices, seed " + std::to_string(kSeed));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const struct {
    const char* name;
    double target;
  } figures[] = {{"open", 1.5}, {"pgdn", 1.5}, {"hivszam", 1.5}, {"print", 1.5}, {"esc", 1.1}};
  // One line a figure on wall time, one ("NAME.cpu") on the thread's CPU time.
  for (const auto& f : figures)
    for (const auto& [suffix, part] : {std::pair{"", &Seconds::wall}, std::pair{".cpu", &Seconds::cpu}}) {
      const double ours = median_of(std::string(f.name) + ".ours", part);
      const double ref = median_of(std::string(f.name) + ".reference", part);
      if (ours == 0 || ref == 0) continue;
      std::printf("%s%s %.6f %.6f %.2f %.1f%s\n", f.name, suffix, ours, ref, ours / ref, f.target,
                  ours / ref > f.target ? " over" : "");
    }
  return 0;
}
