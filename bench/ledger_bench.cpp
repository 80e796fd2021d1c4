// The ledger lists on the headless screen, timed inside the program:
//   - trial balance II from Enter on its menu row to the viewer's first screen (depth 3, the
//     period 1 March - 30 September of the second year), on the books that
//     bench/ledger_trial_balance.sh makes and caches: 1,000,000 lines, 2,000 accounts, two open
//     business years;
//   - the invoice list (customers by partners, the second year on the invoice date, settled up
//     to a fixed today, 31 December) and the aging list (customers by partners at 31 December of
//     the second year, band 7) from Enter on their menu rows to the browse's first screen, on
//     the same books with the answers of bench/ledger_lists.sh's `posttool report vszlista` and
//     `hidol`, so that the two can be set side by side (target: within 1.2x of posttool's);
//   - the account card of one account carrying 100,000 lines over a business year, from the
//     card's answers to the viewer's first screen.
// The time runs to the first wait for a key in the viewer: the answers are typed ahead, so the
// dialogue's own waits cost nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_program.h"
#include "headless_viewer.h"
#include "framework/procedfok.h"
#include "ledger/fkarton.h"
#include "ledger/fkivonat.h"
#include "ledger/hidolist.h"
#include "ledger/vszlist.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_lista.h"

namespace {

using rt::core::Value;
namespace fsys = std::filesystem;
using bench::Station;
using bench::until_viewer;
using bench::ViewerClock;

// ---- Trial balance II on the cached books ------------------------------------------------------

//! The company folder of the cached books, made by the script when missing.
fsys::path cached_books() {
  const std::string command = std::string(VORN_SOURCE_DIR) + "/bench/ledger_trial_balance.sh --books";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  for (std::size_t n; pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  if (!pipe || ::pclose(pipe) != 0) throw std::runtime_error("bench/ledger_trial_balance.sh --books failed");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

//! The second business year of the books: the later year of their `evek`.
std::string second_year(const fsys::path& company) {
  std::string last;
  rt::dbf::Workspace ws;
  rt::dbf::WorkArea& evek = ws.open(company / "evek.dbf", "EVEK", {rt::dbf::OpenMode::shared, true}, rt::dbf::IndexOptions{false});
  for (evek.go_top(); !evek.eof(); evek.skip())
    if (!evek.deleted()) last = std::max(last, rt::core::alltrim(evek.get("NYITAS").as_text()));
  return last.substr(0, 4);
}

void BM_TrialBalanceTwoFromItsMenuRowOver1000000Lines(benchmark::State& state) {
  const fsys::path company = cached_books();
  const std::string year = second_year(company);
  Station station(company);
  for (auto _ : state) {
    std::string error;
    const double seconds = until_viewer(
        [&](ViewerClock& s) {
          // The depth, the page break list box as it stands, the period, and Esc for the viewer.
          s.type("3");
          s.keys({rt::term::K_ENTER, rt::term::K_ENTER});
          s.type(year + "0301");
          s.keys({rt::term::K_ENTER});
          s.type(year + "0930");
          s.keys({rt::term::K_ENTER, rt::term::K_ESC});
        },
        [] { ledger::SPECFKIV(); }, "Megnevezés", error);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_TrialBalanceTwoFromItsMenuRowOver1000000Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- The invoice and aging lists on the cached books ---------------------------------------------

//! Runs `list` (a menu row's entry) on the cached books, a fixed today of 31 December of the second
//! year, `answers` typed ahead with the browse's Esc after them. One run a repetition, three
//! repetitions: their median is the figure set beside the median of ledger_lists.sh.
template <class Answers, class List>
void list_from_its_menu_row(benchmark::State& state, Answers answers, List list, const std::string& shows) {
  const fsys::path company = cached_books();
  const std::string year = second_year(company);
  const rt::core::FixedToday today(rt::core::stod(year + "1231"));
  Station station(company);
  for (auto _ : state) {
    std::string error;
    const double seconds = until_viewer(
        [&](ViewerClock& s) {
          answers(s, year);
          s.keys({rt::term::K_ESC});
        },
        list, shows, error);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_InvoiceListFromItsMenuRowOver1000000Lines(benchmark::State& state) {
  list_from_its_menu_row(
      state,
      [](ViewerClock& s, const std::string& year) {
        // Customers, on the invoice date, the second year, settled up to today, by the partner
        // master, every partner. The books leave no entry out, so no memo comes.
        s.keys({rt::term::K_ENTER, rt::term::K_ENTER});
        s.type(year + "0101");
        s.keys({rt::term::K_ENTER});
        s.type(year + "1231");
        s.keys({rt::term::K_ENTER, rt::term::K_DOWN, rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_INS,
                rt::term::K_F10});
      },
      [] { ledger::VSZLISTA(false); }, "Hivatkozás");
}
BENCHMARK(BM_InvoiceListFromItsMenuRowOver1000000Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_AgingListFromItsMenuRowOver1000000Lines(benchmark::State& state) {
  list_from_its_menu_row(
      state,
      [](ViewerClock& s, const std::string& year) {
        // Customer receivables at 31 December, band 7 (the last), by the partner master, every
        // partner.
        s.keys({rt::term::K_ENTER});
        s.type(year + "1231");
        s.keys({rt::term::K_ENTER});
        for (int band = 1; band < 7; ++band) s.keys({rt::term::K_DOWN});
        s.keys({rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_INS, rt::term::K_F10});
      },
      [] { ledger::HIDOL(); }, "Bizonylatszam");
}
BENCHMARK(BM_AgingListFromItsMenuRowOver1000000Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// ---- The account card of one account of 100,000 lines -------------------------------------------

constexpr int kLines = 100'000;

//! A company made from the shipped tables whose bank account 384 carries 100,000 lines of 2025,
//! each against one of ten revenue accounts.
struct CardCompany : bench::BenchProgram {
  CardCompany() : BenchProgram("kartonbench"), login_scope(login) {
    const fsys::path etalon = fsys::path(VORN_ETALON_OUT) / "etalon";
    for (const auto& e : fsys::directory_iterator(etalon)) fsys::copy_file(e.path(), dir / e.path().filename());
    fsys::create_directories(dir / "etalon");
    for (const auto& e : fsys::directory_iterator(etalon)) fsys::copy_file(e.path(), dir / "etalon" / e.path().filename());
    framework::set_program_folder(dir);
    bench::use_program_indexes();
    login.DJOG = std::string(30, '1');
    bench::fill_table(dir, "evek", 1, [](rt::dbf::WorkArea& evek, int) {
      evek.put("EV", Value("2025"));
      evek.put("NYITAS", Value("20250101"));
    });
    bench::fill_table(dir, "szamla", 11, [](rt::dbf::WorkArea& szamla, int i) {
      szamla.put("KOD", Value(i == 0 ? std::string("384") : "91" + std::to_string(i - 1)));
      szamla.put("NEV", Value(i == 0 ? std::string("Bank") : rt::core::utf8_to_cp852("Bevétel " + std::to_string(i))));
    });
    char id[16];
    bench::fill_table(dir, "tetel", kLines, [&](rt::dbf::WorkArea& tetel, int i) {
      std::snprintf(id, sizeof id, "%06d", i + 1);
      const std::string day = "2025" + rt::core::padl(std::to_string(1 + i % 12), 2, '0') +
                              rt::core::padl(std::to_string(1 + i % 28), 2, '0');
      tetel.put("TAZON", Value(std::string(id)));
      tetel.put("NAPLO", Value("B00"));
      tetel.put("KONYVTIPUS", Value("S"));
      tetel.put("KELTE", Value(day));
      tetel.put("KONYVELES", Value(day));
      tetel.put("TELJDAT", Value(day));
      tetel.put("SZOVEG", Value(rt::core::utf8_to_cp852("Befizetés")));
      tetel.put("BIZSZAM", Value("B-" + std::string(id)));
      tetel.put("DNEM", Value("HUF"));
    });
    for (const char* table : {"tart", "kov"})
      bench::fill_table(dir, table, kLines, [&](rt::dbf::WorkArea& line, int i) {
        std::snprintf(id, sizeof id, "%06d", i + 1);
        line.put("TAZON", Value(std::string(id)));
        line.put("SZAMLA", Value(table == std::string("tart") ? std::string("384") : "91" + std::to_string(i % 10)));
        line.put("ERTEK", Value::number(1000 + i % 977, 2));
      });
  }
  ~CardCompany() { framework::DBCLOSE(); }

  services::LoginState login;
  services::LoginStateScope login_scope;
};

void BM_AccountCardOfAnAccountOf100000Lines(benchmark::State& state) {
  CardCompany company;
  ledger::KartonAnswers answers;
  answers.accounts = {"384"};
  answers.period = {"20250101", "20251231", ledger::DateBasis::kPosting};
  for (auto _ : state) {
    std::string error;
    const double seconds = bench::account_card_to_viewer(answers, error);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_AccountCardOfAnAccountOf100000Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
