// Leaving the line editor: the entry check and the line writer of a 10-line entry in a company
// of 100,000 entries with every tag of the catalogue, as Esc in the forint view runs them when
// the check passes (warnings accepted). The entry's lines are written anew each time, so each
// round removes and appends ten lines and moves twenty turnovers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_program.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "posting/konyvel.h"
#include "posting/konyvel_ell.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace {

using rt::core::Value;
namespace fsys = std::filesystem;

constexpr int kEntries = 100'000;
constexpr int kPartners = 1'000;
const char* const kJournals[] = {"E00", "S00", "B00", "V00"};

std::string id_of(int i) {
  char id[12];  // room for any int: -O3 checks the widest
  std::snprintf(id, sizeof id, "%06d", i + 1);
  return id;
}
std::string partner_of(int i) {
  char code[8];
  std::snprintf(code, sizeof code, "P%04d", i % kPartners);
  return code;
}
//! An invoice ("E" or "S") and the bank entry after it share a reference.
std::string reference_of(int i) { return "SZ-2025/" + std::to_string(i / 4 * 2 + (i % 4) / 2 + 1); }

struct Company : bench::BenchProgram {
  Company() : BenchProgram("kilepbench") {
    const fsys::path out = fsys::path(VORN_ETALON_OUT);
    // The program folder: the shipped tables and the register row of the company.
    const fsys::path prog = dir / "prog";
    fsys::create_directories(prog);
    bench::install_shipped_program(prog, out / "etalon");
    for (const auto& e : fsys::directory_iterator(out / "program"))
      if (e.path().stem() == "partner") fsys::copy_file(e.path(), prog / e.path().filename());
    {
      rt::dbf::WorkArea& partner = framework::NET_USE(prog / "partner", false, "partner");
      partner.append_blank();
      partner.put("KOD", Value("KILEP"));
      partner.put("FORDNAP", Value("1231"));
      partner.put("PFORG", Value("N"));
      partner.commit();
      partner.unlock();
      partner.go_top();
    }
    // The company folder: every company table from its shipped template.
    for (const auto& e : fsys::directory_iterator(out / "etalon")) {
      const std::string stem = e.path().stem().string();
      if (e.path().extension() == ".cdx" || fsys::exists(dir / e.path().filename())) continue;
      if (stem == "bevsorok" || stem == "kodtabla" || stem == "kodtfej") continue;
      fsys::copy_file(e.path(), dir / e.path().filename());
    }
    // The company's own chart, partners and project codes, not the shipped examples.
    for (const char* table : {"szamla", "temaszam", "vsz", "tetel", "tart", "kov"}) {
      rt::dbf::Workspace ws;
      ws.open(dir / (std::string(table) + ".dbf"), "ZAP", {rt::dbf::OpenMode::exclusive, false}, rt::dbf::IndexOptions{false})
          .table()
          .zap();
    }
    bench::fill_table(dir, "szamla", 400, [](rt::dbf::WorkArea& a, int i) {
      static const char* const kFixed[][3] = {{"311", "V", ""}, {"384", "B", ""}, {"454", "S", ""},
                                              {"466", "", ""},  {"467", "", ""},  {"468", "", ""},
                                              {"911", "", ""},  {"492", "", "492"}};
      if (i < 8) {
        a.put("KOD", Value(kFixed[i][0]));
        a.put("TIPUS", Value(kFixed[i][1]));
        a.put("EREDETI", Value(kFixed[i][2]));
      } else {
        a.put("KOD", Value(std::to_string(52000 + i)));  // cost accounts of class 5
      }
      a.put("NEV", Value("Számla " + std::to_string(i)));
    });
    bench::fill_table(dir, "temaszam", 2, [](rt::dbf::WorkArea& a, int i) {
      a.put("KOD", Value(i == 0 ? "Y" : "T001"));
      a.put("NEV", Value(i == 0 ? "Nincs témaszám" : "Raktárépítés"));
    });
    bench::fill_table(dir, "vsz", kPartners, [](rt::dbf::WorkArea& a, int i) {
      a.put("KOD", Value(partner_of(i)));
      a.put("NEV", Value("Partner " + std::to_string(i)));
      a.put("ORSZAGKOD", Value("HU"));
    });
    bench::fill_table(dir, "tetel", kEntries, [](rt::dbf::WorkArea& a, int i) {
      const std::string naplo = kJournals[i % 4];
      a.put("TAZON", Value(id_of(i)));
      a.put("NAPLO", Value(naplo));
      a.put("KONYVTIPUS", Value("S"));
      const std::string date = "2025" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "15";
      a.put("KELTE", Value(date));
      a.put("KONYVELES", Value(date));
      a.put("TELJDAT", Value(date));
      a.put("DNEM", Value("HUF"));
      a.put("KOD", Value(partner_of(i)));
      if (naplo != "V00") a.put("HIVSZAM", Value(reference_of(i)));
      if (naplo == "E00" || naplo == "S00") {
        a.put("AFAMOD", Value(naplo == "E00" ? "EB" : "BB"));
        a.put("AFAKULCS", Value("27"));
        a.put("AFASOR1", Value(naplo == "E00" ? "B02" : "BB"));
        a.put("PFORG", Value("N"));
      }
    });
    // Two debit and two credit lines an entry.
    const auto lines = [](bool debit) {
      return [debit](rt::dbf::WorkArea& a, int n) {
        a.put("TAZON", Value(id_of(n / 2)));
        a.put("SZAMLA", Value(n % 2 == 0 ? (debit ? "311" : "911") : (debit ? "466" : "467")));
        a.put("ERTEK", Value::number(n % 2 == 0 ? 10000 : 2700, 2));
      };
    };
    bench::fill_table(dir, "tart", 2 * kEntries, lines(true));
    bench::fill_table(dir, "kov", 2 * kEntries, lines(false));
  }
  ~Company() { framework::DBCLOSE(); }
};

Company& company() {
  static Company c;
  return c;
}

//! The entry the editor leaves: a purchase invoice of eight cost lines and its VAT against the
//! supplier, with a partner and a reference that other entries carry, as the header form stored
//! it. The first round writes the unassigned cost-object rows; later rounds find them complete.
struct Leaving {
  Leaving() : posting_scope(posting_state), konyveles_scope(konyveles) {
    company();
    konyveles.naplo = "S00";
    framework::DBOPEN("BENCH", "tetel");
    rt::dbf::WorkArea& tetel = framework::current_area();
    framework::area_index(tetel).set_order("tazon");
    framework::area_index(tetel).seek(id_of(kEntries - 3), true);  // an "S00" entry
    kontir.resize(9);
    double net = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      kontir[i].tart_szamla = std::to_string(52010 + i);
      kontir[i].tart_ft = 1000.0 * static_cast<double>(i + 1);
      kontir[i].tart_tizedes = 2;
      net += kontir[i].tart_ft;
    }
    kontir[8].tart_szamla = "466";
    kontir[8].tart_ft = net * 0.27;
    kontir[0].kov_szamla = "454";
    kontir[0].kov_ft = net * 1.27;
    kontir[0].kov_tizedes = 2;
    quiet.uzenet = [](const std::string&) {};
    quiet.kerdes = [](const std::string&) { return false; };
    quiet.kezel = [](std::string_view errors, std::string_view) { return std::string(errors.empty() ? "ok" : "hibas"); };
  }
  ~Leaving() { framework::DBCLOSE("BENCH"); }

  std::string check() {
    posting_state.KONTIR = kontir;
    return posting::KILEPELL(2, quiet);
  }

  posting::PostingState posting_state;
  posting::PostingStateScope posting_scope;
  posting::KonyvelesState konyveles;
  posting::KonyvelesStateScope konyveles_scope;
  std::vector<posting::KontirSor> kontir;
  posting::EllenorzoFelulet quiet;
};

// Esc in the forint view: the check, and the line writer when it passes.
void BM_LeaveTheEditorWithATenLineEntry(benchmark::State& state) {
  Leaving leaving;
  std::string result;
  for (auto _ : state) {
    result = leaving.check();
    if (result == "ok") posting::KONTIRFELIR();
  }
  if (result != "ok") state.SkipWithError(("the check said " + result).c_str());
}
BENCHMARK(BM_LeaveTheEditorWithATenLineEntry)->Unit(benchmark::kMillisecond);

// The check alone, to tell its share from the writer's.
void BM_TheCheckAlone(benchmark::State& state) {
  Leaving leaving;
  std::string result;
  for (auto _ : state) result = leaving.check();
  if (result != "ok") state.SkipWithError(("the check said " + result).c_str());
}
BENCHMARK(BM_TheCheckAlone)->Unit(benchmark::kMillisecond);

}  // namespace
