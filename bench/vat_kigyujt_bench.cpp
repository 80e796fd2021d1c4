// The quarterly VAT collection of a company with 100,000 VAT entries: 90,000 ordinary sales
// and 10,000 cash-accounting purchase invoices, each paid in two parts inside the quarter, so
// the cash-accounting part splits 20,000 payments and settles the rounding of 10,000 invoices.
// One collection per run: it writes what it declares. VORN_VAT_ENTRIES sets another count of VAT
// entries (report_path.sh --quick takes a tenth), a tenth of them the cash-accounting invoices.
// VORN_VAT_KEEP names a folder that gets a copy of the company's tables as a run leaves them,
// closed (run one benchmark with it), for comparing what the collection wrote before and after
// a change of it.
//
// The reference the collection is set against (report_path.sh): the engine's ordered scan of the
// same entries and lines, each table by its entry id tag, reading the fields the collection reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_program.h"
#include "framework/procedfok.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "vat/afakigy.h"

namespace {

using rt::core::Value;

int vat_entries() {
  static const int n = [] {
    const char* env = std::getenv("VORN_VAT_ENTRIES");
    return env ? std::max(10, std::atoi(env)) : 100'000;
  }();
  return n;
}
const int kCashInvoices = vat_entries() / 10;
const int kOrdinary = vat_entries() - kCashInvoices;

std::string id_of(int i) { return rt::core::strzero(i + 1, 6); }
std::string reference_of(int invoice) { return "PF-2025/" + std::to_string(invoice + 1); }
std::string day_of(int month, int i) { return "2025" + rt::core::strzero(month, 2) + rt::core::strzero(1 + i % 28, 2); }

//! Entry i: the ordinary sales first, then per cash-accounting invoice the invoice and its two
//! payments (January and February).
struct Books {
  static const int kEntries;
  enum class Kind { sale, cash_invoice, first_payment, second_payment };
  static Kind kind(int i) {
    if (i < kOrdinary) return Kind::sale;
    return static_cast<Kind>(1 + (i - kOrdinary) % 3);
  }
  static int invoice(int i) { return (i - kOrdinary) / 3; }
  //! Two lines a side at most: {account, amount} of the debit side, then the credit side.
  struct Lines {
    const char* debit[2];
    double debit_amount[2];
    const char* credit[2];
    double credit_amount[2];
  };
  static Lines lines(int i) {
    switch (kind(i)) {
      case Kind::sale: return {{"311", nullptr}, {12'700, 0}, {"911", "467"}, {10'000, 2'700}};
      case Kind::cash_invoice: return {{"5211", "466"}, {10'001, 2'700}, {"454", nullptr}, {12'701, 0}};
      case Kind::first_payment: return {{"454", nullptr}, {4'236, 0}, {"384", nullptr}, {4'236, 0}};
      case Kind::second_payment: break;
    }
    return {{"454", nullptr}, {8'465, 0}, {"384", nullptr}, {8'465, 0}};
  }
};

const int Books::kEntries = kOrdinary + 3 * kCashInvoices;

struct Company : bench::BenchProgram {
  Company() : BenchProgram("vatbench") {
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    bench::install_shipped_program(dir, etalon);
    for (const auto& e : std::filesystem::directory_iterator(etalon))
      if (e.path().extension() != ".cdx") std::filesystem::copy_file(e.path(), dir / e.path().filename());
    bench::fill_table(dir, "razon", 1, [](rt::dbf::WorkArea& a, int) {
      a.put("TAZON", Value("000000"));
      a.put("BEVALLAS", Value("2"));
    });
    bench::fill_table(dir, "tetel", Books::kEntries, [](rt::dbf::WorkArea& a, int i) {
      a.put("TAZON", Value(id_of(i)));
      a.put("KONYVTIPUS", Value("S"));
      a.put("DNEM", Value("HUF"));
      switch (Books::kind(i)) {
        case Books::Kind::sale:
          a.put("NAPLO", Value("E00"));
          a.put("KELTE", Value(day_of(1 + i % 3, i)));
          a.put("TELJDAT", Value(day_of(1 + i % 3, i)));
          a.put("AFAMOD", Value("EB"));
          a.put("AFAKULCS", Value("27"));
          a.put("AFASOR1", Value("B02"));
          return;
        case Books::Kind::cash_invoice:
          a.put("NAPLO", Value("S00"));
          a.put("KELTE", Value(day_of(1, i)));
          a.put("TELJDAT", Value(day_of(1, i)));
          a.put("HIVSZAM", Value(reference_of(Books::invoice(i))));
          a.put("PFORG", Value("I"));
          a.put("AFAMOD", Value("BB"));
          a.put("AFAKULCS", Value("27"));
          a.put("AFASOR1", Value("BB"));
          return;
        case Books::Kind::first_payment:
        case Books::Kind::second_payment:
          a.put("NAPLO", Value("B00"));
          a.put("KELTE", Value(day_of(Books::kind(i) == Books::Kind::first_payment ? 1 : 2, i)));
          a.put("HIVSZAM", Value(reference_of(Books::invoice(i))));
          return;
      }
    });
    for (const bool debit : {true, false})
      bench::fill_table(dir, debit ? "tart" : "kov", 2 * Books::kEntries, [debit](rt::dbf::WorkArea& a, int n) {
        const Books::Lines l = Books::lines(n / 2);
        const char* account = (debit ? l.debit : l.credit)[n % 2];
        if (account == nullptr) return;  // a blank line of no account: it adds 0
        a.put("TAZON", Value(id_of(n / 2)));
        a.put("SZAMLA", Value(account));
        a.put("ERTEK", Value::number((debit ? l.debit_amount : l.credit_amount)[n % 2], 2));
      });
  }
  ~Company() {
    framework::DBCLOSE();
    if (const char* keep = std::getenv("VORN_VAT_KEEP")) {
      std::filesystem::create_directories(keep);
      for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file())
          std::filesystem::copy_file(e.path(), std::filesystem::path(keep) / e.path().filename(),
                                     std::filesystem::copy_options::overwrite_existing);
    }
  }
};

//! The cash-accounting part alone, as the collection runs it: the payments, then the rounding.
void BM_CashAccountingPartOfTheQuarter(benchmark::State& state) {
  Company company;
  vat::register_functions();
  vat::Gyujtes g;
  for (auto _ : state) {
    g = vat::Gyujtes{"20251n", "202501", "202503", "", vat::SOROK_FELTOLT("2465"), {}, ""};
    vat::AFAKIGY_PF(g);
    vat::PF_KEREKIT(g);
  }
  if (g.reszfizetett.size() != static_cast<std::size_t>(kCashInvoices)) state.SkipWithError("not every invoice was paid in parts");
  state.SetItemsProcessed(state.iterations() * 2 * kCashInvoices);
}
BENCHMARK(BM_CashAccountingPartOfTheQuarter)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_QuarterWithCashAccountingPayments(benchmark::State& state) {
  Company company;
  vat::register_functions();
  vat::PeriodChoice choice;
  choice.outcome = vat::PeriodChoice::Outcome::chosen;
  choice.key = "20251n";
  choice.first_month = "202501";
  choice.last_month = "202503";
  bool done = false;
  for (auto _ : state) done = vat::collect_period(choice, vat::company_vat()).done;
  if (!done) state.SkipWithError("the collection did not run");
  state.SetItemsProcessed(state.iterations() * Books::kEntries);
}
BENCHMARK(BM_QuarterWithCashAccountingPayments)->Unit(benchmark::kMillisecond)->Iterations(1);

//! The reference: every entry and every line in the order of their entry id tag, reading what
//! the collection reads of them (an entry's id, dates, VAT mode, rate, rows and cash-accounting
//! mark; a line's id, account and amount).
void BM_OrderedScanOfTheSameEntriesAndLines(benchmark::State& state) {
  Company company;
  long entries = 0, lines = 0;
  double sum = 0;
  for (auto _ : state) {
    entries = lines = 0;
    sum = 0;
    framework::OwnerScope tables("VATBENCH.SCAN");
    rt::dbf::WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1);
    framework::area_index(tetel).set_order("tazon");
    std::size_t bytes = 0;
    for (tetel.go_top(); !tetel.eof(); tetel.skip()) {
      for (const char* field : {"TAZON", "AFAMOD", "PFORG", "AFADAT", "TELJDAT", "AFAKULCS", "AFASOR1", "HIVSZAM"})
        bytes += tetel.get(field).as_text().size();
      ++entries;
    }
    for (const char* name : {"tart", "kov"}) {
      rt::dbf::WorkArea& side = tables.open(name, framework::data_state().PATH1);
      framework::area_index(side).set_order("tazon");
      for (side.go_top(); !side.eof(); side.skip()) {
        bytes += side.get("TAZON").as_text().size() + side.get("SZAMLA").as_text().size();
        sum += side.get("ERTEK").as_number();
        ++lines;
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  if (entries != Books::kEntries || lines != 4L * Books::kEntries) state.SkipWithError("not every entry and line read");
  state.SetItemsProcessed(state.iterations() * Books::kEntries);
}
BENCHMARK(BM_OrderedScanOfTheSameEntriesAndLines)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
