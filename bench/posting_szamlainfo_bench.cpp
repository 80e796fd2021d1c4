// Invoice values and rate lookups as the lists ask for them, one query per invoice, over a
// company of 100,000 entries: `szamla_ertek` of 10,000 references (each query opening and
// closing its tables), and the booking and central-bank rate of a date whose nearest rate
// lies twenty years back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_program.h"
#include "framework/procedfok.h"
#include "posting/szamlainfo.h"
#include "runtime/core/date.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_arf.h"

namespace {

using rt::core::Value;

constexpr int kEntries = 100'000;
constexpr int kQueries = 10'000;

std::string id_of(int i) {
  char id[8];
  std::snprintf(id, sizeof id, "%06d", i + 1);
  return id;
}
//! Invoices come in pairs of an invoice ("E" or "S") and its bank settlement ("B").
std::string reference_of(int invoice) { return "SZ-2024/" + std::to_string(invoice + 1); }

struct Company : bench::BenchProgram {
  Company() : BenchProgram("szibench") {
    rt::dbf::set_deleted_hidden(true);
    fill("biztip", 1, [](rt::dbf::WorkArea& a, int) { a.put("ELOJEL", Value("+")); }, {});
    fill("anal_fej", 0, [](rt::dbf::WorkArea&, int) {}, {{"hivszam", "upper(hivszam)"}, {"ny_fejazon", "ny_fejazon"}});
    fill("anal_tet", 0, [](rt::dbf::WorkArea&, int) {}, {{"ny_fejazon", "ny_fejazon + ny_tetazon"}});
    fill("tetel", kEntries,
         [](rt::dbf::WorkArea& a, int i) {
           const bool invoice = i % 2 == 0;
           a.put("TAZON", Value(id_of(i)));
           a.put("NAPLO", Value(invoice ? (i % 4 == 0 ? "E00" : "S00") : "B00"));
           a.put("HIVSZAM", Value(reference_of(i / 2)));
           a.put("BIZSZAM", Value(reference_of(i / 2)));
           a.put("DNEM", Value("HUF"));
           if (invoice) {
             a.put("AFAMOD", Value("AM"));
             a.put("AFAKULCS", Value("27"));
           }
         },
         {{"tazon", "tazon"}, {"hivszam", "upper(hivszam) + left(naplo,1)"}});
    // Two debit and two credit lines an entry.
    auto line = [](bool debit) {
      return [debit](rt::dbf::WorkArea& a, int n) {
        const int i = n / 2;
        const bool vat = n % 2 == 1 && i % 2 == 0;
        a.put("TAZON", Value(id_of(i)));
        a.put("SZAMLA", Value(vat ? (debit ? "466" : "467") : (debit ? "311" : "911")));
        a.put("ERTEK", Value::number(vat ? 2700 : 10000, 2));
      };
    };
    fill("tart", 2 * kEntries, line(true), {{"tazon", "tazon"}});
    fill("kov", 2 * kEntries, line(false), {{"tazon", "tazon"}});
    // Daily EUR rates of 2000 to 2004 and of no later day; other currencies to this day.
    const int first = rt::core::date_from_ymd(2000, 1, 1), last = rt::core::date_from_ymd(2004, 1, 1);
    const int days = last - first + 1;
    fill("arfolyam", 4 * days,
         [&](rt::dbf::WorkArea& a, int n) {
           const int kind = n / days, day = n % days;
           a.put("FORMA", Value(kind % 2 == 0 ? "1" : "2"));
           a.put("TIPUS", Value("0"));
           a.put("DNEM", Value(kind < 2 ? "EUR" : "USD"));
           a.put("DATUM", Value(rt::core::dtos(first + day + (kind < 2 ? 0 : 20 * 365))));
           a.put("ARF", Value::number(300 + day % 100, 4));
         },
         {{"arf1", "forma+tipus+dnem+datum"}, {"arf2", "tazon + forma"}});
    fill("devtabla", 0, [](rt::dbf::WorkArea&, int) {}, {{"dev1", "upper(kod)"}});
    fill("razon", 1, [](rt::dbf::WorkArea& a, int) { a.put("ARFALKALM", Value("I")); }, {});
  }
  ~Company() { framework::DBCLOSE(); }

  //! The shipped template of `name`, emptied, with `rows` rows and the tags.
  template <class Fill>
  void fill(const std::string& name, int rows, Fill f, const std::vector<std::pair<std::string, std::string>>& tags) {
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    for (const char* ext : {".dbf", ".fpt"})
      if (std::filesystem::exists(etalon / (name + ext)))
        std::filesystem::copy_file(etalon / (name + ext), dir / (name + ext),
                                   std::filesystem::copy_options::overwrite_existing);
    rt::dbf::WorkArea& area = framework::NET_USE(dir / name, true, "BUILD_");
    area.table().zap();
    for (int i = 0; i < rows; ++i) {
      area.append_blank();
      f(area, i);
    }
    for (const auto& [tag, key] : tags) framework::area_index(area).index().create_tag(tag, key);
    framework::close_area(area.number());
  }
};

Company& company() {
  static Company c;
  return c;
}

void BM_InvoiceValueOfEachReference(benchmark::State& state) {
  company();
  double total = 0;
  for (auto _ : state)
    for (int q = 0; q < kQueries; ++q)
      total += posting::szamlainfo{}.szamla_ertek(reference_of((q * 7919) % (kEntries / 2)), true).brutto;
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * kQueries);
  state.counters["us_per_query"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kQueries), benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_InvoiceValueOfEachReference)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BookingRateTwentyYearsBack(benchmark::State& state) {
  company();
  for (auto _ : state) benchmark::DoNotOptimize(services::MIAZARF(std::string("EUR"), "20240115", 0, 0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BookingRateTwentyYearsBack)->Unit(benchmark::kMicrosecond);

void BM_CentralBankRateTwentyYearsBack(benchmark::State& state) {
  company();
  for (auto _ : state) benchmark::DoNotOptimize(services::MNBARF("EUR", "20240115", 0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CentralBankRateTwentyYearsBack)->Unit(benchmark::kMicrosecond);

}  // namespace
