// The posting test company: a company folder laid out from the shipped templates as new books
// are made, with every catalogue tag, a chart, journals, partners, currencies with rates,
// business years, document types and project codes, and a fixed "today" (2025-03-15).
//
//   Rule 1: the folder is the company folder (PATH1) and the table search path of the test;
//           nothing is open when the constructor returns. Under the build's test runs it is a
//           copy of the layout the first test made (framework/layout_cache.h).
//   Rule 2: the rows are those the posting tests lean on; a test adds its own entries with
//           entry() and line(), which write the turnovers as the line writer keeps them, so
//           turnovers_match() holds from the start.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "../framework/layout_cache.h"
#include "../support/whole_file.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "posting/konyvel.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "shell/index.h"

namespace posting::testing {

using Row = std::map<std::string, std::string>;

//! One stored line as the tests compare them: account and forint amount (and currency amount).
struct Line {
  std::string szamla;
  double ertek = 0;
  double dertek = 0;
  bool operator==(const Line&) const = default;
};

//! Every file below `folder` (its path relative to it) with its bytes; links are not followed:
//! what a test compares to prove that a run wrote nothing.
inline std::map<std::string, std::string> file_bytes(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    out[e.path().lexically_relative(folder).string()] = support::testing::whole_file(e.path());
  }
  return out;
}

inline std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << "{" << l.szamla << " " << l.ertek << " " << l.dertek << "}";
}

class PostingCompanyTest : public framework::testing::DataTest {
 protected:
  PostingCompanyTest()
      : today_(rt::core::stod("20250315")),
        state_scope_(state_),
        konyveles_scope_(konyveles_),
        previous_program_(framework::program_folder()) {
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    framework::testing::cached_layout("posting_company", etalon, dir(), [&] { lay_out(etalon); });
  }
  ~PostingCompanyTest() override {
    framework::DBCLOSE();
    framework::set_program_folder(previous_program_);
  }

  //! The program folder of the screens that read the shared tables (the header form, the line
  //! editor): the folder itself, its etalon folder holding them, and the company record open
  //! as the program holds it, with calendar business years.
  void program_folder_and_company_record() {
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    std::filesystem::create_directories(dir() / "etalon");
    for (const char* name : {"bevsorok", "kodtabla", "kodtfej", "afapar", "afahatar"})
      for (const char* ext : {".dbf", ".fpt", ".cdx"})
        if (std::filesystem::exists(etalon / (std::string(name) + ext)))
          std::filesystem::copy_file(etalon / (std::string(name) + ext), dir() / "etalon" / (std::string(name) + ext));
    framework::set_program_folder(dir());
    std::filesystem::create_directories(dir() / "prog");
    make_table(dir() / "prog", "partner", {"KOD:C:8:0", "FORDNAP:C:4:0", "PFORG:C:1:0"},
               {{rt::core::Value(std::string("CEG")), rt::core::Value(std::string("1231")),
                 rt::core::Value(std::string("N"))}});
    framework::NET_USE(dir() / "prog" / "partner", false, "partner").go_top();
  }

  //! The report templates and list captions of the program's etalon folder, for the tests
  //! that make lists; after program_folder_and_company_record().
  void list_templates() {
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    for (const char* name : {"tablafej", "tabfej", "tabla", "cellak", "forditas"})
      for (const char* ext : {".dbf", ".fpt", ".cdx"})
        if (std::filesystem::exists(etalon / (std::string(name) + ext)))
          std::filesystem::copy_file(etalon / (std::string(name) + ext), dir() / "etalon" / (std::string(name) + ext),
                                     std::filesystem::copy_options::overwrite_existing);
  }

  // ---- Rows ------------------------------------------------------------------------------------

  //! Appends rows (field name to UTF-8 text, or a number for N fields) to a table of the folder.
  void add(const std::string& table, const std::vector<Row>& rows) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(dir() / table, false, "FIXTURE_");
    for (const Row& row : rows) framework::testing::append_utf8_row(area, row);
    framework::close_area(area.number());
  }
  //! Empties a table: the template rows give way to the company's own.
  void clear(const std::string& table) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(dir() / table, false, "FIXTURE_");
    for (area.go_top(); !area.eof(); area.skip()) {
      area.lock_record();
      area.blank_and_delete();
      area.unlock();
    }
    framework::close_area(area.number());
  }
  //! Sets one field of the only `razon` record (the company's posting parameters).
  void parameter(const std::string& name, const std::string& value) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(dir() / "razon", false, "FIXTURE_");
    area.go_top();
    area.lock_record();
    area.put(name, rt::core::Value(value));
    area.unlock();
    framework::close_area(area.number());
  }

  //! A header of entry `id` in journal `naplo` with further fields.
  void entry(const std::string& id, const std::string& naplo, Row fields = {}) {
    fields["TAZON"] = id;
    fields["NAPLO"] = naplo;
    if (!fields.count("KONYVTIPUS")) fields["KONYVTIPUS"] = "S";
    if (!fields.count("KELTE")) fields["KELTE"] = "20250110";
    if (!fields.count("KONYVELES")) fields["KONYVELES"] = fields["KELTE"];
    if (!fields.count("DNEM")) fields["DNEM"] = "HUF";
    add("tetel", {fields});
  }
  //! A stored line of entry `id` ("tart" or "kov"), with its amount added to the turnover.
  void line(const std::string& table, const std::string& id, const std::string& szamla, double ertek, double dertek = 0) {
    add(table, {{{"TAZON", id}, {"SZAMLA", szamla}, {"ERTEK", rt::core::str(ertek, 15, 2)},
                 {"DERTEK", rt::core::str(dertek, 15, 2)}}});
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(dir() / "szamla", false, "FIXTURE_");
    const std::string field = table == "tart" ? "T_FT" : "K_FT";
    for (area.go_top(); !area.eof(); area.skip()) {
      if (rt::core::alltrim(area.get("KOD").as_text()) != szamla) continue;
      area.lock_record();
      area.put(field, rt::core::Value::number(area.get(field).as_number() + ertek, 2));
      area.unlock();
    }
    framework::close_area(area.number());
  }

  // ---- Looking -----------------------------------------------------------------------------------

  //! Opens `tetel` as the callers of posting have it (alias TETEL, order tazon) on entry `id`.
  rt::dbf::WorkArea& stand_on(const std::string& id) {
    framework::DBOPEN("TEST", "tetel");
    rt::dbf::WorkArea& tetel = framework::current_area();
    framework::area_index(tetel).set_order("tazon");
    EXPECT_TRUE(framework::area_index(tetel).seek(id, true)) << id;
    return tetel;
  }

  //! Every live row of a table, read in natural order without any index: field -> 852 text.
  std::vector<std::map<std::string, std::string>> rows(const std::string& table) {
    framework::KeepSelection keep;
    rt::dbf::workspace().select(0);
    rt::dbf::WorkArea& area =
        rt::dbf::workspace().open(dir() / (table + ".dbf"), "LOOK_", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    std::vector<std::map<std::string, std::string>> out;
    for (area.go_top(); !area.eof(); area.skip()) {
      if (area.deleted()) continue;
      std::map<std::string, std::string> row;
      for (int i = 0; i < static_cast<int>(area.structure().size()); ++i) {
        const rt::dbf::Field& f = area.structure().fields()[static_cast<std::size_t>(i)];
        const rt::core::Value v = area.get(i);
        if (v.is_number()) row[f.name] = rt::core::alltrim(rt::core::str(v.as_number(), 20, f.decimals));
        else if (v.is_logical()) row[f.name] = v.as_bool() ? "T" : "F";
        else if (v.is_text()) row[f.name] = rt::core::alltrim(v.as_text());
      }
      out.push_back(row);
    }
    rt::dbf::workspace().close(area.number());
    return out;
  }
  //! The lines of entry `id` in `table`, in record order.
  std::vector<Line> lines(const std::string& table, const std::string& id) {
    std::vector<Line> out;
    for (const auto& r : rows(table))
      if (r.at("TAZON") == id) out.push_back({r.at("SZAMLA"), std::stod(r.at("ERTEK")), std::stod(r.at("DERTEK"))});
    return out;
  }
  //! T_FT and K_FT of an account.
  std::pair<double, double> turnover(const std::string& szamla) {
    for (const auto& r : rows("szamla"))
      if (r.at("KOD") == szamla) return {std::stod(r.at("T_FT")), std::stod(r.at("K_FT"))};
    ADD_FAILURE() << "no account " << szamla;
    return {};
  }
  //! Every account whose turnovers differ from the sums of its lines, counted independently of
  //! the code under test; empty when all agree.
  std::vector<std::string> turnover_mismatches() {
    std::map<std::string, std::pair<double, double>> sums;
    for (const auto& r : rows("tart")) sums[r.at("SZAMLA")].first += std::stod(r.at("ERTEK"));
    for (const auto& r : rows("kov")) sums[r.at("SZAMLA")].second += std::stod(r.at("ERTEK"));
    std::vector<std::string> out;
    for (const auto& r : rows("szamla")) {
      const auto& s = sums[r.at("KOD")];
      if (rt::core::round_half_away(s.first - std::stod(r.at("T_FT")), 2) != 0 ||
          rt::core::round_half_away(s.second - std::stod(r.at("K_FT")), 2) != 0)
        out.push_back(r.at("KOD") + " T_FT " + r.at("T_FT") + " lines " + std::to_string(s.first) + ", K_FT " +
                      r.at("K_FT") + " lines " + std::to_string(s.second));
    }
    return out;
  }
  //! How many live rows of `table` carry `value` in `field`.
  int count(const std::string& table, const std::string& field, const std::string& value) {
    int n = 0;
    for (const auto& r : rows(table)) n += r.at(field) == value ? 1 : 0;
    return n;
  }

  PostingState& state() { return state_; }
  KonyvelesState& konyveles() { return konyveles_; }

 private:
  //! The company folder as the tests start from it, made from the shipped tables in `etalon`.
  void lay_out(const std::filesystem::path& etalon) {
    // The tables shared by every company stay in the program folder; the rest are the books.
    const std::set<std::string> shared = {"forditas", "rtf_form", "demo", "bevsorok", "kodtfej",  "kodtabla", "tablafej",
                                          "tabfej",   "cellak",   "tabla", "afapar",   "anyk",    "dbverzio", "afahatar"};
    for (const auto& e : std::filesystem::directory_iterator(etalon))
      if (!shared.count(e.path().stem().string())) std::filesystem::copy_file(e.path(), dir() / e.path().filename());
    for (const auto& e : std::filesystem::directory_iterator(dir())) {
      if (e.path().extension() != ".dbf") continue;
      const std::string table = e.path().stem().string();
      if (!shell::index_definition(table)) continue;
      std::filesystem::remove(dir() / (table + ".cdx"));
      rt::dbf::WorkArea& area = framework::NET_USE(dir() / table, true, "FIXTURE_");
      shell::LEINDEXEL(table);
      framework::close_area(area.number());
    }
    clear("szamla");
    add("szamla", {{{"KOD", "311"}, {"NEV", "Belföldi vevők"}, {"TIPUS", "V"}},
                   {{"KOD", "381"}, {"NEV", "Pénztár"}, {"TIPUS", "P"}},
                   {{"KOD", "384"}, {"NEV", "Elszámolási betétszámla"}, {"TIPUS", "B"}},
                   {{"KOD", "385"}, {"NEV", "Devizaszámla EUR"}, {"TIPUS", "B"}, {"DNEM", "EUR"}, {"ERTMOD", "1"}},
                   {{"KOD", "454"}, {"NEV", "Belföldi szállítók"}, {"TIPUS", "S"}},
                   {{"KOD", "466"}, {"NEV", "Előzetesen felszámított ÁFA"}},
                   {{"KOD", "467"}, {"NEV", "Fizetendő ÁFA"}},
                   {{"KOD", "468"}, {"NEV", "ÁFA elszámolási számla"}},
                   {{"KOD", "491"}, {"NEV", "Nyitómérleg számla"}, {"EREDETI", "491"}, {"TORLES", "T"}},
                   {{"KOD", "492"}, {"NEV", "Zárómérleg számla"}, {"EREDETI", "492"}, {"TORLES", "T"}},
                   {{"KOD", "493"}, {"NEV", "Adózott eredmény elszámolási számla"}, {"EREDETI", "493"}, {"TORLES", "T"}},
                   {{"KOD", "5"}, {"NEV", "KÖLTSÉGNEMEK"}},
                   {{"KOD", "521"}, {"NEV", "Szállítási költség"}},
                   {{"KOD", "5211"}, {"NEV", "Szállítás belföld"}},
                   {{"KOD", "5212"}, {"NEV", "Szállítás külföld"}},
                   {{"KOD", "811"}, {"NEV", "Eladott áruk beszerzési értéke"}},
                   {{"KOD", "911"}, {"NEV", "Belföldi értékesítés árbevétele"}}});
    clear("naplo");
    add("naplo", {{{"KOD", "E00"}, {"NEV", "Vevő számlák"}, {"FIX", "1"}},
                  {{"KOD", "S00"}, {"NEV", "Szállító számlák"}, {"FIX", "1"}},
                  {{"KOD", "B00"}, {"NEV", "Bank"}, {"FIX", "1"}},
                  {{"KOD", "B01"}, {"NEV", "Bank - euró"}, {"FIX", "0"}},
                  {{"KOD", "P00"}, {"NEV", "Pénztár"}, {"FIX", "1"}},
                  {{"KOD", "V00"}, {"NEV", "Vegyes"}, {"FIX", "1"}}});
    add("vsz", {{{"KOD", "ADOS"}, {"NEV", "Adószámos Kft."}, {"ADOIG", "12345676-2-41"}, {"ORSZAGKOD", "HU"}},
                {{"KOD", "MAGAN"}, {"NEV", "Magánszemély"}, {"ORSZAGKOD", "HU"}},
                {{"KOD", "KULF"}, {"NEV", "Ausland GmbH"}, {"ORSZAGKOD", "AT"}}});
    clear("devtabla");
    add("devtabla", {{{"KOD", "HUF"}, {"NEV", "magyar forint"}, {"EGYSEG", "1"}},
                     {{"KOD", "EUR"}, {"NEV", "euró"}, {"EGYSEG", "1"}},
                     {{"KOD", "JPY"}, {"NEV", "japán jen"}, {"EGYSEG", "100"}}});
    // Daily booking rates (FORMA "1") and central-bank rates (FORMA "2").
    add("arfolyam", {{{"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20240102"}, {"ARF", "380.5"}},
                     {{"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20250102"}, {"ARF", "410.25"}},
                     {{"FORMA", "2"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20250102"}, {"ARF", "411"}},
                     {{"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "JPY"}, {"DATUM", "20250102"}, {"ARF", "252.3"}},
                     {{"FORMA", "2"}, {"TIPUS", "0"}, {"DNEM", "JPY"}, {"DATUM", "20250102"}, {"ARF", "253"}}});
    clear("evek");
    add("evek", {{{"EV", "2023"}, {"NYITAS", "20230101"}, {"ZARAS", "20240430"}},
                 {{"EV", "2024"}, {"NYITAS", "20240101"}},
                 {{"EV", "2025"}, {"NYITAS", "20250101"}}});
    clear("temaszam");
    add("temaszam", {{{"KOD", "Y"}, {"NEV", "Nincs témaszám"}}, {{"KOD", "T001"}, {"NEV", "Raktárépítés"}}});
    clear("razon");
    add("razon", {{{"TAZON", "000000"}, {"AJANLAS", "1"}, {"ARFALKALM", "N"}}});
  }

  rt::core::FixedToday today_;
  PostingState state_;
  PostingStateScope state_scope_;
  KonyvelesState konyveles_;
  KonyvelesStateScope konyveles_scope_;
  rt::core::fs::Path previous_program_;
};

}  // namespace posting::testing
