// The set-up of a list: report tables made from templates (also by two processes at once), the
// account chooser driven by keys on the headless screen, and the small text helpers.
#include "services/ujfokpr_listabeall.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "../masterdata/table_rows.h"
#include "../support/run_size.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_table.h"
#include "runtime/term/keys.h"
#include "services/ujfokpr_lista.h"

namespace services::testing {
namespace {

using namespace rt::core::literals;
using rt::core::Value;
using masterdata::testing::Row;
namespace fs = std::filesystem;
namespace keys = rt::term;

//! A program folder with the shipped etalon folder and a company folder "CEG" (PATH1) with a
//! small chart of accounts.
class ListSetupTest : public framework::testing::DataTest {
 protected:
  ListSetupTest() : lista_scope_(lista_), previous_program_(framework::program_folder()) {
    const fs::path out = VORN_ETALON_OUT;
    fs::copy(out / "etalon", dir() / "etalon", fs::copy_options::recursive);
    framework::set_program_folder(dir());
    company_ = dir() / "CEG";
    fs::create_directories(company_);
    fs::copy_file(out / "etalon" / "szamla.dbf", company_ / "szamla.dbf");
    data().PATH1 = company_;
    data().search_path = company_;
    {
      framework::KeepSelection keep;
      rt::dbf::WorkArea& area = framework::NET_USE(company_ / "szamla", true, "FIXTURE_");
      area.table().zap();
      framework::area_index(area).index().create_tag("sz1", "KOD");
      framework::area_index(area).index().create_tag("sz2", "UPPER(NEV)");
      framework::close_area(area.number());
    }
    add(company_, "szamla",
        {{{"KOD", "311"}, {"NEV", "Belföldi vevők"}, {"TIPUS", "V"}},
         {{"KOD", "381"}, {"NEV", "Pénztár"}, {"TIPUS", "P"}, {"DNEM", "HUF"}},
         {{"KOD", "384"}, {"NEV", "Elszámolási betétszámla"}},
         {{"KOD", "3841"}, {"NEV", "Forint számla"}, {"TIPUS", "B"}, {"DNEM", "HUF"}},
         {{"KOD", "3842"}, {"NEV", "Euró számla"}, {"TIPUS", "B"}, {"DNEM", "EUR"}},
         {{"KOD", "454"}, {"NEV", "Szállítók"}, {"TIPUS", "S"}},
         {{"KOD", "52"}, {"NEV", "Igénybe vett szolgáltatások"}},
         {{"KOD", "911"}, {"NEV", "Árbevétel"}}});
  }
  ~ListSetupTest() override {
    framework::DBCLOSE();
    framework::set_program_folder(previous_program_);
  }

  //! Appends rows (field to UTF-8 text, or a number for N fields, "T"/"F" for L).
  static void add(const fs::path& folder, const std::string& table, const std::vector<Row>& rows) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(folder / table, false, "FIXTURE_");
    for (const Row& row : rows) {
      area.append_blank();
      masterdata::testing::put_row(area, row);
      area.unlock();
    }
    framework::close_area(area.number());
  }
  //! Every live row of folder/table, the named fields trimmed and in UTF-8.
  static std::vector<Row> read(const fs::path& folder, const std::string& table, const std::vector<std::string>& fields) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(folder / table, false, "READBACK_");
    std::vector<Row> out;
    for (area.go_top(); !area.eof(); area.skip()) {
      if (area.deleted()) continue;
      Row r;
      for (const std::string& f : fields) r[f] = masterdata::testing::shown(area, f);
      out.push_back(r);
    }
    framework::close_area(area.number());
    return out;
  }
  //! The tags of the index file beside folder/table.
  static std::set<std::string> tags_of(const fs::path& folder, const std::string& table) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(folder / table, false, "READBACK_");
    std::set<std::string> out;
    for (const auto& t : framework::area_index(area).index().tags()) out.insert(rt::core::upper(t.name));
    framework::close_area(area.number());
    return out;
  }
  void company_name(const std::string& utf8) { framework::ui_state().company_name = rt::core::utf8_to_cp852(utf8); }
  keys::HeadlessBackend& screen() { return backend(); }
  bool showed(const std::string& utf8) const { return const_cast<ListSetupTest*>(this)->backend().ever_showed(utf8); }

  ListaState lista_;
  ListaStateScope lista_scope_;
  fs::path company_;

 private:
  fs::path previous_program_;
};

// ---- Report tables ----------------------------------------------------------------------------

class ReportTablesTest : public ListSetupTest {
 protected:
  ReportTablesTest() {
    const fs::path etalon = dir() / "etalon";
    add(etalon, "tablafej",
        {{{"TABLA", "PROBA"}, {"TIPUS", "CN"}, {"HOSSZ", "010012"}, {"TIZEDES", "02"}, {"MERET", "010015"}},
         {{"TABLA", "PROBA2"}, {"TIPUS", "C"}, {"HOSSZ", "005"}, {"TIZEDES", "0"}, {"MERET", "005"}}});
    add(etalon, "tabfej",
        {{{"TABLA", "PROBA"}, {"FEJCELLA", "XX"}, {"MEZOKOD", "9001"}},
         {{"TABLA", "PROBA"}, {"FEJCELLA", "2A"}, {"MEZOKOD", "9002"}},
         {{"TABLA", "PROBA"}, {"FEJCELLA", "2B"}, {"MEZOKOD", "9999"}},
         {{"TABLA", "PROBA2"}, {"FEJCELLA", "2A"}, {"MEZOKOD", "9002"}}});
    add(etalon, "forditas",
        {{{"KOD", "9001"}, {"AZONOSITO", "PROBA.XX"}, {"NEV", "Próba lista"}, {"NEV1", "Test list"}},
         {{"KOD", "9002"}, {"AZONOSITO", "PROBA.2A"}, {"NEV", "Számla"}, {"NEV1", "Account"}}});
  }
  std::vector<std::string> files_of(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(company_))
      if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ReportTablesTest, CopiesKeepTheReportsRowsWithCaptionsInTheListLanguageAndTheirTags) {
  struct Case {
    int language;
    std::string xx, a;  // the captions the copy holds, UTF-8
  };
  for (const Case& c : {Case{0, "Próba lista", "Számla"}, Case{1, "Test list", "Account"}}) {
    SCOPED_TRACE(c.language);
    lista_.LNYELV = c.language;
    std::string prefix;
    LISTATABLA(prefix, "PROBA");
    ASSERT_EQ(prefix, "LI0001");
    // Closed on return, each with its index file and the memo files of the memo tables.
    EXPECT_EQ(rt::dbf::workspace().find("TABLAFEJ"), nullptr);
    EXPECT_EQ(files_of(prefix), (std::vector<std::string>{"LI0001CC.cdx", "LI0001CC.dbf", "LI0001CC.fpt", "LI0001TA.cdx",
                                                          "LI0001TA.dbf", "LI0001TF.cdx", "LI0001TF.dbf", "LI0001TF.fpt",
                                                          "LI0001TT.cdx", "LI0001TT.dbf"}));
    const auto head = read(company_, prefix + "TT", {"TABLA", "TIPUS", "MERET"});
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0].at("TABLA"), "PROBA");
    EXPECT_EQ(head[0].at("MERET"), "010015");
    // The caption of a number missing from the captions is empty.
    EXPECT_EQ(read(company_, prefix + "TF", {"FEJCELLA", "NEV"}),
              (std::vector<Row>{{{"FEJCELLA", "2A"}, {"NEV", c.a}},
                                {{"FEJCELLA", "2B"}, {"NEV", ""}},
                                {{"FEJCELLA", "XX"}, {"NEV", c.xx}}}));
    EXPECT_TRUE(read(company_, prefix + "TA", {"TABLA"}).empty());
    EXPECT_TRUE(read(company_, prefix + "CC", {"TABLA"}).empty());
    EXPECT_EQ(tags_of(company_, prefix + "TT"), (std::set<std::string>{"TABLAFEJ"}));
    EXPECT_EQ(tags_of(company_, prefix + "TF"), (std::set<std::string>{"TABFEJ"}));
    EXPECT_EQ(tags_of(company_, prefix + "TA"), (std::set<std::string>{"EGYEDIAZ", "SORREND"}));
    EXPECT_EQ(tags_of(company_, prefix + "CC"), (std::set<std::string>{"CELLAK"}));
    framework::LISTATABLAZARAS("TEST", prefix);
    EXPECT_TRUE(files_of("LI").empty());
  }
}

TEST_F(ReportTablesTest, AnIndependentReaderReadsTheCopies) {
  std::string prefix;
  LISTATABLA(prefix, "PROBA");
  const std::string script = (dir() / "read.py").string();
  std::ofstream(script) << "import dbfread, sys\n"
                           "for r in dbfread.DBF(sys.argv[1] + 'TT.dbf', encoding='cp852'):\n"
                           "    print(r['TABLA'].strip(), r['TIPUS'].strip(), r['HOSSZ'].strip())\n"
                           "for r in dbfread.DBF(sys.argv[1] + 'TF.dbf', encoding='cp852'):\n"
                           "    print(r['FEJCELLA'], int(r['MEZOKOD']), (r['NEV'] or '').strip())\n";
  FILE* pipe = ::popen(("/usr/bin/python3 " + script + " " + (company_ / prefix).string() + " 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  EXPECT_EQ(::pclose(pipe), 0) << out;
  EXPECT_EQ(out, "PROBA CN 010012\nXX 9001 Próba lista\n2A 9002 Számla\n2B 9999 \n");
  framework::LISTATABLAZARAS("TEST", prefix);
}

TEST_F(ReportTablesTest, AReportTheTemplatesLackGetsEmptyHeadTables) {
  std::string prefix;
  LISTATABLA(prefix, "NINCSILYEN");
  EXPECT_TRUE(read(company_, prefix + "TT", {"TABLA"}).empty());
  EXPECT_TRUE(read(company_, prefix + "TF", {"TABLA"}).empty());
  framework::LISTATABLAZARAS("TEST", prefix);
}

TEST_F(ReportTablesTest, APrefixIsFreeOnlyWhenNoneOfItsFourTablesExists) {
  // A leftover table of one suffix takes its number; leftover index and memo files of a free
  // number belong to nobody and go.
  std::ofstream(company_ / "LI0001TA.dbf") << "x";
  std::ofstream(company_ / "LI0002TF.fpt") << "old memo";
  std::ofstream(company_ / "LI0002CC.cdx") << "old index";
  std::string first, second;
  LISTATABLA(first, "PROBA");
  LISTATABLA(second, "PROBA2");
  EXPECT_EQ(first, "LI0002");
  EXPECT_EQ(second, "LI0003");
  EXPECT_EQ(read(company_, first + "TF", {"NEV"}).size(), 3u);
  EXPECT_EQ(read(company_, second + "TF", {"NEV"}), (std::vector<Row>{{{"NEV", "Számla"}}}));
  framework::LISTATABLAZARAS("TEST", first);
  framework::LISTATABLAZARAS("TEST", second);
  EXPECT_EQ(files_of("LI"), (std::vector<std::string>{"LI0001TA.dbf"}));
}

TEST_F(ReportTablesTest, NamesInAnotherCaseTakeANumberOrGoAsLeftovers) {
  // The folder is listed once for the reservation: its names count whatever their case.
  std::ofstream(company_ / "li0001tt.dbf") << "x";
  std::ofstream(company_ / "Li0002Cc.Cdx") << "old index";
  std::ofstream(company_ / "li0002tf.FPT") << "old memo";
  std::string prefix;
  LISTATABLA(prefix, "PROBA");
  EXPECT_EQ(prefix, "LI0002");
  EXPECT_EQ(read(company_, prefix + "TF", {"NEV"}).size(), 3u);
  framework::LISTATABLAZARAS("TEST", prefix);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(company_))
    if (rt::core::upper(e.path().filename().string()).starts_with("LI")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"li0001tt.dbf"}));
}

TEST_F(ReportTablesTest, TwoProcessesMakingListsInOneFolderNeverShareTables) {
  // Each list scans the folder for a free prefix, so the run grows with the square of the
  // count: the sanitizers, there for memory faults, race with fewer (the full count under
  // --long); the normal build races with them all.
#ifdef VORN_SANITIZE
  const int kLists = support::testing::long_run() ? 200 : 60;
#else
  const int kLists = 200;
#endif
  // Each process makes its lists, keeps them, and writes one row naming itself into each; a
  // prefix handed out twice would show as a list with a row of the other process or none.
  auto make_lists = [&](const std::string& who) {
    std::ofstream names(dir() / (who + ".txt"));
    for (int i = 0; i < kLists; ++i) {
      std::string prefix;
      LISTATABLA(prefix, "PROBA");
      {
        framework::KeepSelection keep;
        rt::dbf::WorkArea& rows = framework::NET_USE(company_ / (prefix + "TA"), true, "ROWS_");
        rows.append_blank();
        rows.put("TABLA", Value(who));
        rows.put("SORAZ", Value(std::to_string(i)));
        framework::close_area(rows.number());
      }
      names << prefix << "\n";
    }
  };
  pid_t children[2];
  const char* who[2] = {"ELSO", "MASODIK"};
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      int code = 0;
      try {
        make_lists(who[c]);
      } catch (...) {
        code = 1;
      }
      ::_exit(code);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> all;
  for (const char* w : who) {
    std::ifstream names(dir() / (std::string(w) + ".txt"));
    int count = 0;
    for (std::string prefix; std::getline(names, prefix); ++count) {
      all.insert(prefix);
      const auto rows = read(company_, prefix + "TA", {"TABLA"});
      ASSERT_EQ(rows.size(), 1u) << prefix;
      EXPECT_EQ(rows[0].at("TABLA"), w) << prefix;
      ASSERT_EQ(read(company_, prefix + "TT", {"TABLA"}).size(), 1u) << prefix;
    }
    EXPECT_EQ(count, kLists);
  }
  EXPECT_EQ(all.size(), 2u * kLists);
}

// ---- The account chooser -----------------------------------------------------------------------

class ChooserTest : public ListSetupTest {
 protected:
  ChooserTest() {
    framework::FILE_LETRE({"KOD1", "NEV", "NEV1", "DNEM"}, "szamlak");
    framework::NET_USE(company_ / "szamlak", true, "SZAMLAK");
  }
  std::vector<Row> chosen() {
    rt::dbf::WorkArea& szamlak = *rt::dbf::workspace().find("SZAMLAK");
    std::vector<Row> out;
    // Physical order: the order of marking.
    framework::area_index(szamlak).set_order(0u);
    for (szamlak.go_top(); !szamlak.eof(); szamlak.skip())
      out.push_back({{"KOD1", rt::core::alltrim(szamlak.get("KOD1").as_text())},
                     {"NEV1", rt::core::cp852_to_utf8(rt::core::alltrim(szamlak.get("NEV1").as_text()))},
                     {"DNEM", rt::core::alltrim(szamlak.get("DNEM").as_text())}});
    return out;
  }
  std::vector<std::string> codes() {
    std::vector<std::string> out;
    for (const Row& r : chosen()) out.push_back(r.at("KOD1"));
    return out;
  }
};

TEST_F(ChooserTest, ModeOneChoosesOneAccountBySearchOrLeavesWithNothing) {
  screen().type("384");
  screen().keys({keys::K_DOWN, keys::K_ENTER});
  const SzamlaValasztas got = SZAMLAKIVALASZT(0, 1);
  EXPECT_EQ(got.code, "3841");
  EXPECT_TRUE(showed("Számlakeret"));
  EXPECT_TRUE(showed("[Kiválaszt(Enter)]"));
  EXPECT_FALSE(showed("[Nyugtázás(F10)]"));
  screen().keys({keys::K_ESC});
  EXPECT_EQ(SZAMLAKIVALASZT(0, 1).code, "");
  EXPECT_TRUE(chosen().empty());
}

TEST_F(ChooserTest, MarksGoToTheWorkTableInMarkingOrderWithTheirTags) {
  // 311, then 454 (found by search), 3841 and 381 above it, then 311 unmarked again.
  screen().keys({keys::K_ENTER});
  screen().type("454");
  screen().keys({keys::K_ENTER, keys::K_UP, keys::K_UP, keys::K_ENTER});
  screen().keys({keys::K_UP, keys::K_UP, keys::K_ENTER});
  screen().keys({keys::K_HOME, keys::K_ENTER, keys::K_F10});
  lista_.LNYELV = 0;
  const SzamlaValasztas got = SZAMLAKIVALASZT(0, 0);
  EXPECT_TRUE(got);
  rt::dbf::WorkArea& szamlak = *rt::dbf::workspace().find("SZAMLAK");
  EXPECT_EQ(rt::core::upper(framework::area_index(szamlak).order_name()), "KOD1");
  EXPECT_TRUE(showed("[Kijelöl/kijelölést levesz(Enter)]"));
  EXPECT_TRUE(showed("[Összes kijelölés törlése(Del)]"));
  EXPECT_EQ(codes(), (std::vector<std::string>{"454", "3841", "381"}));
  EXPECT_EQ(chosen()[0].at("NEV1"), "Szállítók");
  // Filters other than 5 leave the currency empty.
  EXPECT_EQ(chosen()[1].at("DNEM"), "");
  std::set<std::string> tags;
  for (const auto& t : framework::area_index(szamlak).index().tags()) tags.insert(rt::core::upper(t.name));
  EXPECT_EQ(tags, (std::set<std::string>{"KOD1", "NEV"}));
}

TEST_F(ChooserTest, FiltersOfferTheirAccountsAndFilterFiveWritesTheCurrency) {
  struct Case {
    int filter;
    std::vector<std::string> marked;
  };
  const std::vector<Case> cases = {
      {0, {"311", "381", "384", "3841", "3842", "454", "52", "911"}},
      {1, {"52", "911"}},
      {2, {"311"}},
      {3, {"454"}},
      {4, {"381"}},
      {5, {"311", "381", "384", "3841", "3842", "454", "52", "911"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    rt::dbf::workspace().find("SZAMLAK")->table().zap();
    screen().keys({keys::K_INS, keys::K_F10});
    EXPECT_TRUE(SZAMLAKIVALASZT(c.filter, 0));
    EXPECT_EQ(codes(), c.marked);
  }
  EXPECT_EQ(chosen()[1].at("DNEM"), "HUF");
  EXPECT_EQ(chosen()[4].at("DNEM"), "EUR");
}

TEST_F(ChooserTest, LeavesOnlyRefusesSubdividedAccounts) {
  // 384 is subdivided: Enter on it is refused, Ins passes it over.
  screen().type("384");
  screen().keys({keys::K_ENTER, keys::K_ESC});
  screen().keys({keys::K_DOWN, keys::K_ENTER, keys::K_F10});
  EXPECT_TRUE(SZAMLAKIVALASZT(0, 0, true));
  EXPECT_TRUE(showed("Kérem ne válasszon alábontott számlát."));
  EXPECT_EQ(codes(), (std::vector<std::string>{"3841"}));
  rt::dbf::workspace().find("SZAMLAK")->table().zap();
  screen().keys({keys::K_INS, keys::K_F10});
  EXPECT_TRUE(SZAMLAKIVALASZT(0, 0, true));
  EXPECT_EQ(codes(), (std::vector<std::string>{"311", "381", "3841", "3842", "454", "52", "911"}));
}

TEST_F(ChooserTest, NothingConfirmedWritesNothing) {
  // Ins then Del clears every mark: F10 reports it; Esc leaves whatever was marked.
  screen().keys({keys::K_INS, keys::K_DEL, keys::K_F10, keys::K_ESC});
  EXPECT_FALSE(SZAMLAKIVALASZT(0, 0));
  EXPECT_TRUE(showed("Nem jelölt ki főkönyvi számlát."));
  screen().keys({keys::K_INS, keys::K_ESC});
  EXPECT_FALSE(SZAMLAKIVALASZT(0, 0));
  EXPECT_TRUE(chosen().empty());
}

TEST_F(ChooserTest, TheRuleAboveTheBarLeavesTheWindowFrameWhole) {
  // The window spans screen rows 5 to 41 and columns 5 to 96; its rule stands on its row 34.
  std::string rule;
  framework::ui_state().CONSOLE_ABLAK = [&](bool) { rule = screen().raw_line(39); };
  screen().keys({keys::K_ALT_B, keys::K_ESC});
  EXPECT_FALSE(SZAMLAKIVALASZT(0, 0));
  framework::ui_state().CONSOLE_ABLAK = nullptr;
  ASSERT_EQ(rule.size(), 100u);
  EXPECT_EQ(rule.substr(5, 1), "\xBA") << "the left side of the double frame";
  EXPECT_EQ(rule.substr(96, 1), "\xBA") << "the right side";
  // The rule fills the row between them; the search text stands on it under the code column.
  EXPECT_EQ(rule.substr(6, 1), "\xC4");
  EXPECT_EQ(rule.substr(95, 1), "\xC4");
  EXPECT_EQ(rule.find("||"), 11u);
}

TEST_F(ChooserTest, TabSwitchesToNameOrderWhereTheSearchRunsOnTheName) {
  screen().keys({keys::K_TAB});
  screen().type("pén");
  screen().keys({keys::K_ENTER, keys::K_RIGHT, keys::K_ENTER, keys::K_F10});
  EXPECT_TRUE(SZAMLAKIVALASZT(0, 0));
  // "Pénztár" by name, then back in code order the first row.
  EXPECT_EQ(codes(), (std::vector<std::string>{"381", "311"}));
}

TEST_F(ChooserTest, LeavesTheChartAndTheSelectedAreaAsItFoundThem) {
  framework::DBOPEN("TEST", "szamla", company_);
  rt::dbf::WorkArea& szamla = *rt::dbf::workspace().find("SZAMLA");
  framework::area_index(szamla).set_order("sz2");
  szamla.go_top();
  szamla.skip(2);
  const auto record = szamla.recno();
  screen().keys({keys::K_TAB, keys::K_END, keys::K_ESC});
  SZAMLAKIVALASZT(3, 1);
  EXPECT_EQ(rt::dbf::workspace().current(), &szamla);
  EXPECT_EQ(szamla.recno(), record);
  EXPECT_EQ(rt::core::upper(framework::area_index(szamla).order_name()), "SZ2");
  EXPECT_EQ(framework::area_index(szamla).filter_text(), "");
}

// ---- Small helpers -----------------------------------------------------------------------------

TEST_F(ListSetupTest, IdColumnChoice) {
  struct Case {
    std::vector<int> keys;
    int expected;
  };
  for (const Case& c : {Case{{keys::K_ENTER}, 2}, Case{{keys::K_DOWN, keys::K_ENTER}, 1}, Case{{keys::K_ESC}, 0}}) {
    screen().keys(c.keys);
    EXPECT_EQ(APEH_KIVAL(), c.expected);
  }
  EXPECT_TRUE(showed("Listamező választás:"));
  EXPECT_TRUE(showed("Naplósorszám"));
}

TEST_F(ListSetupTest, DocumentMarkOfTheCurrentEntry) {
  EXPECT_EQ(STKI(), " ");  // no entry open
  make_table(company_, "tetel", {"TAZON:C:6:0", "BIZTIP:C:1:0"},
             {{Value("000001"), Value("S")}, {Value("000002"), Value("-")}, {Value("000003"), Value("")}});
  rt::dbf::WorkArea& tetel = framework::NET_USE(company_ / "tetel", false, "TETEL");
  std::vector<std::string> got;
  for (tetel.go_top(); !tetel.eof(); tetel.skip()) got.push_back(STKI());
  EXPECT_EQ(got, (std::vector<std::string>{"S", " ", " "}));
}

TEST_F(ListSetupTest, PrintedFileNames) {
  company_name("Kovács és Társa Kft. / Budapesti Fióktelep");
  const std::string base = rt::core::cp852_to_utf8(
      rt::core::left(framework::LECSEREL(rt::core::utf8_to_cp852("Kovács és Társa Kft. / Budapesti Fióktelep")), 25));
  struct Case {
    std::string kind, expected;
  };
  const std::vector<Case> cases = {
      {"felhasznaloi_kezikonyv", rt::core::padr("FELHASZNALOI_KEZIKONYV", 40)},
      {"Felhasznaloi_Kezikonyv", rt::core::padr("FELHASZNALOI_KEZIKONYV", 40)},
      {"nav", base + "NAV_lista" + std::string(40 - 25 - 9, ' ')},
      {"FLEVEL", base + "_folyoszamla_egyeztetes"},
      // No list open: the title is empty.
      {"SZLAKER", rt::core::padr(base + "_", 40)},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::core::cp852_to_utf8(NYOMTSORNEV(c.kind)), c.expected) << c.kind;
  // With a list open, its "XX" title, made file-safe.
  make_table(company_, "lt", {"TABLA:C:8:0"}, {{Value("PROBA")}});
  make_table(company_, "lf", {"TABLA:C:8:0", "FEJCELLA:C:2:0", "NEV:C:40:0"},
             {{Value("PROBA"), Value("2A"), Value("Oszlop")}, {Value("PROBA"), Value("XX"), Value(" Fő lista "_852)}});
  framework::NET_USE(company_ / "lt", false, "TABLAFEJ").go_top();
  framework::NET_USE(company_ / "lf", false, "TABFEJ");
  EXPECT_EQ(NYOMTSORNEV("SZLAKER"),
            rt::core::padr(rt::core::left(framework::LECSEREL(rt::core::utf8_to_cp852("Kovács és Társa Kft. / Budapesti Fióktelep")), 25) +
                               "_" + framework::LECSEREL(rt::core::utf8_to_cp852("Fő lista")),
                           40));
}

TEST_F(ListSetupTest, ExportTextOfValues) {
  struct Case {
    Value value;
    std::string separator;
    bool comma;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {Value::number(12.5, 2), "", false, "12.5"},
      {Value::number(10, 0), "", false, "10"},
      {Value::number(0.25, 2), "", true, "0,25"},
      {Value::number(-3.1, 2), "", false, "-3.1"},
      {Value::number(1234567.891, 3), "", false, "1234567.891"},
      {Value::number(1234567.5, 2), " ", false, "1 234 567.5"},
      {Value::number(1234567, 0), ",", false, "1,234,567"},
      // A comma for the point takes no grouping.
      {Value::number(1234.75, 2), " ", true, "1234,75"},
      {Value::number(0, 0), "", false, "0"},
      {Value(true), "", false, ""},
      {Value("  szöveg  "_852), "", false, "szöveg"},
      {Value::date(rt::core::stod("20240305")), "", false, "2024.03.05"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rt::core::cp852_to_utf8(ERTEK_STRING(c.value, c.separator, c.comma)), c.expected) << c.expected;
}

}  // namespace
}  // namespace services::testing
