// Journal sequence numbers of one business year of 100,000 entries in five journals, on a
// shared open as a workstation has it: every entry renumbered (each written under its own
// record lock), and a run over entries already numbered (nothing to write).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_program.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/date.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/structure.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"

namespace {

using rt::core::Value;

constexpr int kEntries = 100'000;
const char* const kJournals[] = {"E00", "S00", "B00", "P00", "V00"};

//! A company folder with `partner`, `razon`, `naplo` and a `tetel` of one business year.
struct Company : bench::BenchProgram {
  Company() : BenchProgram("evbench") {
    rt::dbf::set_deleted_hidden(true);
    table("partner", {"KOD:C:8:0", "FORDNAP:C:4:0"}, 1, [](rt::dbf::WorkArea& a, int) {
      a.put("KOD", Value("CEG1"));
      a.put("FORDNAP", Value("1231"));
    });
    table("razon", {"TAZON:C:6:0", "SORSZAM:N:1:0"}, 1, [](rt::dbf::WorkArea& a, int) {
      a.put("TAZON", Value("000000"));
      a.put("SORSZAM", Value::number(1));
    });
    table("naplo", {"KOD:C:3:0", "NEV:C:30:0"}, 5,
          [](rt::dbf::WorkArea& a, int i) { a.put("KOD", Value(kJournals[i])); });
    table("tetel",
          {"TAZON:C:6:0", "NAPLO:C:3:0", "KONYVTIPUS:C:1:0", "SORSZAM:N:6:0", "KELTE:C:8:0", "KONYVELES:C:8:0"},
          kEntries,
          [](rt::dbf::WorkArea& a, int i) {
            char id[8];
            std::snprintf(id, sizeof id, "%06d", i + 1);
            const std::string day = rt::core::dtos(rt::core::date_from_ymd(2024, 1, 1) + (i * 7919) % 366);
            a.put("TAZON", Value(std::string(id)));
            a.put("NAPLO", Value(kJournals[i % 5]));
            a.put("KONYVTIPUS", Value("S"));
            a.put("KELTE", Value(day));
            a.put("KONYVELES", Value(day));
          },
          {{"konyveles", "konyveles + konyvtipus + kelte"},
           {"nkonyveles", "naplo + konyveles + konyvtipus + kelte"}});
    framework::DBOPEN("BENCH", "partner", dir);
  }
  ~Company() { framework::DBCLOSE(); }

  template <class Fill>
  void table(const std::string& name, const std::vector<std::string>& fields, int rows, Fill fill,
             const std::vector<std::pair<std::string, std::string>>& tags = {}) {
    std::vector<rt::dbf::Field> list;
    for (const auto& f : fields) list.push_back(rt::dbf::parse_field_spec(f));
    rt::dbf::Table::create(dir / (name + ".dbf"), rt::dbf::Structure(std::move(list)));
    rt::dbf::WorkArea& area = framework::NET_USE(dir / name, true, "BUILD_");
    for (int i = 0; i < rows; ++i) {
      area.append_blank();
      fill(area, i);
    }
    for (const auto& [tag, key] : tags) framework::area_index(area).index().create_tag(tag, key);
    framework::close_area(area.number());
  }

  void set_mode(int mode) {
    framework::OwnerScope tables("BENCH.MODE");
    rt::dbf::WorkArea& razon = tables.open("razon", dir);
    razon.go_top();
    framework::REC_LOCK();
    razon.put("SORSZAM", Value::number(mode));
    razon.unlock();
  }
  //! Every number blanked, so the next run writes every entry.
  void clear_numbers() {
    rt::dbf::WorkArea& tetel = framework::NET_USE(dir / "tetel", true, "CLEAR_");
    for (tetel.go_top(); !tetel.eof(); tetel.skip()) tetel.put("SORSZAM", Value::number(0));
    framework::close_area(tetel.number());
  }

};

Company& company() {
  static Company c;
  return c;
}

// range(0): 1 = per journal, 2 = one sequence across journals.
void BM_NumberEveryEntry(benchmark::State& state) {
  Company& c = company();
  c.set_mode(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    c.clear_numbers();
    state.ResumeTiming();
    services::SORSZAMOZ("20240101");
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_NumberEveryEntry)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NumbersAlreadyRight(benchmark::State& state) {
  Company& c = company();
  c.set_mode(static_cast<int>(state.range(0)));
  services::SORSZAMOZ("20240101");
  for (auto _ : state) services::SORSZAMOZ("20240101");
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_NumbersAlreadyRight)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
