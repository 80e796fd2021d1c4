// The company database check over a program folder with the shipped etalon and a company made
// from its templates, into which each test puts tables of older layouts: written through the
// engine, or with DBT memos by an independent DBF writer (python3-dbf).
#include "services/meglet.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "framework/inifile.h"
#include "framework/kvtables.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/cdx_file.h"
#include "runtime/term/keys.h"
#include "../support/whole_file.h"

namespace services::testing {
namespace {

namespace fs = std::filesystem;
using rt::core::Value;

// The sources hold UTF-8 while the tables hold code page 852, so any accented text has to be
// converted on its way into a record.
Value cp852_text(const std::string& utf8) { return Value(rt::core::utf8_to_cp852(utf8)); }
Value num(double n) { return Value::number(n); }

//! Tables of the etalon folder that every company shares and none holds a copy of.
const std::set<std::string> kShared = {"forditas", "rtf_form", "demo",   "bevsorok", "kodtfej", "kodtabla", "tablafej",
                                       "tabfej",   "cellak",   "tabla",  "afapar",   "anyk",    "dbverzio", "afahatar"};

// Sets up a program folder with a copy of the etalon and a company CEG made from it, runs the
// check on that company and reads the results back. The usual course of a test is old_table() or
// python() to plant an older layout, meglet() to run the check, then company_layout(), rows() or
// snapshot() to compare.
class MegletTest : public framework::testing::DataTest {
 protected:
  // The program folder is a setting of the whole process; it is noted before the body changes it,
  // so that the destructor can put it back.
  MegletTest() : previous_program_(framework::program_folder()) {
    fs::copy(fs::path(VORN_ETALON_OUT) / "etalon", dir() / "etalon", fs::copy_options::recursive);
    company_ = dir() / "CEG";
    fs::create_directories(company_);
    // Goes by the name without its extension, so the memo file of a table is copied or left out
    // together with the table.
    for (const auto& e : fs::directory_iterator(dir() / "etalon"))
      if (!kShared.count(e.path().stem().string())) fs::copy_file(e.path(), company_ / e.path().filename());
    std::ofstream(dir() / "PARAM.INI", std::ios::binary) << "[global]\r\nverzio=2024-1.0\r\n";
    // The company settings are found through their index, as the program builds it on open.
    {
      rt::dbf::WorkArea& ceginfo = framework::NET_USE(company_ / "ceginfo", true, "CEGINFO_TAG");
      framework::area_index(ceginfo).index().create_tag("ceginfo", "upper(nev)");
      // Closed again, so that the fixture itself holds no company table open when the check
      // starts.
      framework::close_area(ceginfo.number());
    }
    framework::set_program_folder(dir());
    // PATH1 tells the check which company to look at; a test that sets it to another folder sends
    // the check there.
    data().PATH1 = company_;
    data().search_path = company_;
  }
  ~MegletTest() override {
    // The hook belongs to the process as well, and one left behind would act on the rebuilds of
    // later tests.
    set_rebuild_stage_hook(nullptr);
    framework::set_program_folder(previous_program_);
  }

  //! Runs the check; counts the re-indexes and the database checks it asks for.
  void meglet(bool show = false, std::vector<AfaSor> rows = {}) {
    // The callbacks only count: asking for a re-index builds no index here. A test that needs the
    // files mended calls MEGLET with a callback of its own.
    MEGLET({.rows = std::move(rows), .reindex = [this] { ++reindexes_; }, .check_database = [this] { ++checks_; }},
           show);
  }

  //! Every file of the company folder with its bytes.
  std::map<std::string, std::string> snapshot() const {
    // Two snapshots are equal only when no file was added, removed or changed by a single byte.
    // Times of change do not count, and folders inside the company are not expected.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(company_)) {
      files[e.path().filename().string()] = support::testing::whole_file(e.path());
    }
    return files;
  }

  //! The fields of a table as "NAME:TYPE:WIDTH:DEC".
  static std::vector<std::string> layout(const fs::path& file) {
    auto t = rt::dbf::Table::open(file, {rt::dbf::OpenMode::shared, true});
    std::vector<std::string> specs;
    for (const auto& f : t->structure().fields()) specs.push_back(rt::dbf::field_spec(f));
    return specs;
  }
  std::vector<std::string> company_layout(const std::string& table) const { return layout(company_ / (table + ".dbf")); }
  std::vector<std::string> template_layout(const std::string& table) const {
    return layout(dir() / "etalon" / (table + ".dbf"));
  }
  //! The template's fields without some of them: an older layout of the table.
  std::vector<std::string> template_without(const std::string& table, const std::set<std::string>& names) const {
    // The remaining fields keep the template's order, so rows given by position still line up as
    // long as the fields left out come later than the values given.
    std::vector<std::string> specs;
    // The name is what stands before the first colon: "TAZON:C:6:0" is looked up as "TAZON".
    for (const auto& setup : template_layout(table))
      if (!names.count(setup.substr(0, setup.find(':')))) specs.push_back(setup);
    return specs;
  }
  //! A record of blank values for a layout, to fill in by position.
  static std::vector<Value> blank_row(const std::vector<std::string>& fields) {
    std::vector<Value> row;
    for (const auto& setup : fields) {
      // The type is the letter after the first colon: 'C' in "KOD:C:6:0".
      const char type = setup[setup.find(':') + 1];
      // Numbers start at 0 and logicals at false; every other type, memos included, starts as
      // empty text.
      row.push_back(type == 'N' ? num(0) : type == 'L' ? Value(false) : cp852_text(""));
    }
    return row;
  }
  //! Replaces a company table by one of the given layout and rows.
  void old_table(const std::string& table, const std::vector<std::string>& fields,
                 const std::vector<std::vector<Value>>& rows) const {
    // The index and the memo file go too, since those of the template's table would not belong to
    // the records written next.
    for (const char* ext : {".dbf", ".fpt", ".cdx"}) fs::remove(company_ / (table + ext));
    make_table(company_, table, fields, rows);
  }

  //! The trimmed values of some fields of every live record, in record order, as UTF-8.
  std::vector<std::vector<std::string>> rows(const std::string& table, const std::vector<std::string>& fields) const {
    // Reading back must not disturb the program's work areas: the table is opened in an area of
    // its own, and the area selected before is selected again at the end.
    auto& ws = rt::dbf::workspace();
    const int previous = ws.current_number();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(company_ / (table + ".dbf"), "READBACK", {rt::dbf::OpenMode::shared, true}, rt::dbf::IndexOptions{false, false});
    std::vector<std::vector<std::string>> out;
    // Goes by record number, which starts at 1, and not by an index, so the expected rows stand in
    // the order in which the check wrote them.
    for (std::uint32_t r = 1; r <= area.record_count(); ++r) {
      area.go_to(r);
      if (area.deleted()) continue;
      std::vector<std::string> row;
      for (const auto& f : fields) {
        const Value v = area.get(f);
        // Amounts are compared as whole numbers: a field with two decimals that holds 1500 reads
        // as "1500". Logicals become "T" or "F".
        row.push_back(v.is_number()    ? rt::core::alltrim(rt::core::str_default(v.as_number(), 0))
                      : v.is_logical() ? std::string(v.as_bool() ? "T" : "F")
                                       : rt::core::cp852_to_utf8(rt::core::alltrim(v.as_text())));
      }
      out.push_back(row);
    }
    ws.close(area.number());
    ws.select(previous);
    return out;
  }

  // Case is ignored, so a leftover counts as found however its name is written, even where the
  // file system tells "REGI.DBF" from "regi.dbf".
  bool company_has(const std::string& name) const {
    for (const auto& e : fs::directory_iterator(company_))
      if (rt::core::upper(e.path().filename().string()) == rt::core::upper(name)) return true;
    return false;
  }

  //! Runs a python3-dbf script in the company folder (the module is `dbf`, the folder `d`).
  void python(const std::string& script) const {
    const fs::path file = dir() / "make.py";
    // Each script gets the company folder as d and a helper rm(), which does nothing for a file
    // that is not there.
    std::ofstream(file) << "import dbf, os\nd = " << '"' << company_.string() << '"' << "\n"
                        << "def rm(name):\n    p = os.path.join(d, name)\n    if os.path.exists(p): os.remove(p)\n"
                        << script;
    // Needs python3 with its dbf module on the machine. A script that ends with an error fails
    // here, with its text in the message.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + file.string()).c_str()), 0) << script;
  }

  fs::path company_;
  // Both counters add up over all runs in a test; where a single run matters, the test sets them
  // back to 0 first.
  int reindexes_ = 0;
  int checks_ = 0;

 private:
  fs::path previous_program_;
};

// A braced list cannot be handed to EXPECT_EQ by itself, since the macro has no type for it. The
// call gives the list its type, the same one that rows() returns.
std::vector<std::vector<std::string>> R(std::initializer_list<std::vector<std::string>> rows) { return rows; }

// The folder of an empty code is the program folder itself, and a code may name one of the
// program's own folders: neither is checked as books, so nothing there is added or deleted.
TEST_F(MegletTest, AFolderThatIsNoCompanysOwnIsNeverChecked) {
  // The third path is the program folder again, reached through the company, so a plain comparison
  // of path texts would not recognise it.
  for (const fs::path& folder : {dir(), dir() / "etalon", company_ / ".."}) {
    // Planted before the names are noted: a check that tidied this folder would delete it, and the
    // two lists would differ.
    std::ofstream(folder / "regi.ntx") << "an index of a much older format";
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(folder)) before.insert(e.path().filename().string());
    data().PATH1 = folder;
    // Answers the one message that the refusal shows.
    backend().keys({rt::term::K_ENTER});
    meglet(true);
    std::set<std::string> after;
    for (const auto& e : fs::directory_iterator(folder)) after.insert(e.path().filename().string());
    EXPECT_EQ(after, before) << folder;
    EXPECT_TRUE(backend().showed_since(0, "A cégnek nincs saját könyvtára a program könyvtárában")) << folder;
  }
  // Covers all three runs, as the counter is never set back in the loop.
  EXPECT_EQ(reindexes_, 0);
}

TEST_F(MegletTest, CompanyFromTheTemplatesPassesUntouched) {
  const auto before = snapshot();
  // The shipped chart has a petty-cash account only: the other three kinds are reminded of.
  backend().keys({rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_ENTER});
  // Uses up the three Enters, one for each account type the chart lacks. The petty cash account is
  // there, so its reminder must not appear.
  meglet(true);
  EXPECT_EQ(reindexes_, 0);
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(backend().ever_showed("Türelmét kérem, adatbázis struktura ellenőrzés."));
  EXPECT_TRUE(backend().ever_showed("Ha a számlakeret tartalmaz Bank jellegű számlát,"));
  EXPECT_TRUE(backend().ever_showed("Ha a számlakeret tartalmaz Vevő jellegű számlát,"));
  EXPECT_TRUE(backend().ever_showed("Ha a számlakeret tartalmaz Szállító jellegű számlát,"));
  EXPECT_FALSE(backend().ever_showed("Házipénztár jellegű"));
  // A restore checks without a word.
  meglet(false);
  // The silent run had no keys queued, and it too leaves every byte as it was.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(MegletTest, OldLayoutsAreRebuiltKeepingEveryRecord) {
  // The entry number had five places here and has six now, filled with zeros from the left: "42"
  // becomes "000042".
  old_table("razon", {"TAZON:C:5:0", "SORSZAM:N:1:0", "BEVALLAS:C:1:0"}, {{cp852_text("42"), num(1), cp852_text("1")}});
  // The first partner's code turns to upper case, its tax number "12345678211" is divided as
  // "12345678-2-11" and its country becomes HU. The foreign partner, which has no tax number, gets
  // no country.
  old_table("vsz", {"KOD:C:6:0", "NEV:C:60:0", "IRSZ:C:8:0", "ADOIG:C:20:0"},
            {{cp852_text("ab12"), cp852_text("Vevő Kft."), cp852_text("1111"), cp852_text("12345678211")},
             {cp852_text("cd34"), cp852_text("Külföldi GmbH"), cp852_text("D-80331"), cp852_text("")}});
  old_table("tart", {"TAZON:C:5:0", "SZAMLA:C:6:0", "ERTEK:N:15:2"},
            {{cp852_text("7"), cp852_text("381"), num(1500)}, {cp852_text("12345"), cp852_text("4661"), num(-20)}});
  // Currencies are filled in by account. 381 and 3841 get HUF and 3842 keeps its EUR, while 384,
  // which has the sub-accounts 3841 and 3842, stays without one. Account 59 ends with its own code
  // in EREDETI.
  old_table("szamla", {"KOD:C:6:0", "NEV:C:50:0", "TIPUS:C:1:0", "DNEM:C:3:0", "EREDETI:C:3:0"},
            {{cp852_text("381"), cp852_text("Pénztár"), cp852_text("P"), cp852_text(""), cp852_text("")},
             {cp852_text("384"), cp852_text("Bank"), cp852_text("B"), cp852_text(""), cp852_text("")},
             {cp852_text("3841"), cp852_text("Bank alszámla"), cp852_text("B"), cp852_text(""), cp852_text("")},
             {cp852_text("3842"), cp852_text("Devizabank"), cp852_text("B"), cp852_text("EUR"), cp852_text("")},
             {cp852_text("59"), cp852_text("Átvezetés"), cp852_text(""), cp852_text(""), cp852_text("")}});
  // The record gives only its first few values; what matters is that the table lacks three of the
  // template's columns.
  old_table("afaan", template_without("afaan", {"PF_TAZON", "PF_NETTO", "PF_AFA"}),
            {{cp852_text("202301"), cp852_text("000001"), cp852_text(""), num(100)}});
  old_table("k_szla", {"BIZSZAM:C:20:0", "KELTE:C:8:0"}, {{cp852_text("SZ-1"), cp852_text("20230101")}});
  old_table("v_szlafej", template_without("v_szlafej", {"CS_ADOIG"}), {{cp852_text("000001"), cp852_text("20230105")}});
  old_table("evek", {"EV:C:4:0", "NYITAS:C:8:0", "ZARAS:C:8:0"}, {{cp852_text("2023"), cp852_text("20230101"), cp852_text("")}});
  // The blank code exists in the template as well, so the template's row wins over "Régi normál",
  // while the unknown code Q is carried over with FIX false.
  old_table("biztip", {"KOD:C:1:0", "NEV:C:25:0", "ELOJEL:C:1:0"},
            {{cp852_text(" "), cp852_text("Régi normál"), cp852_text("+")}, {cp852_text("Q"), cp852_text("Saját típus"), cp852_text("+")}});
  // One numeric column turns into two letter columns: 7, 8 and 4 become A, E and D in VJOGCIM,
  // whereas 5 becomes N in UTALAS and leaves VJOGCIM empty.
  old_table("afazar", {"SORREND:N:5:0", "AFAHONAP:C:6:0", "JOGCIM:N:1:0"},
            {{num(1), cp852_text("202301"), num(7)}, {num(2), cp852_text("202302"), num(5)}, {num(3), cp852_text("202303"), num(8)},
             {num(4), cp852_text("202304"), num(4)}});
  // The record with an empty code is not carried over.
  old_table("temaszam", {"KOD:C:6:0", "NEV:C:25:0"}, {{cp852_text("T1"), cp852_text("Téma")}, {cp852_text(""), cp852_text("üres")}});
  // SORSZ is numeric here; its 12 has to come through the change of layout as "12".
  old_table("tabltet", {"KOD:C:2:0", "SORSZ:N:3:0", "NEV:C:50:0"}, {{cp852_text("01"), num(12), cp852_text("Sor")}});
  old_table("tetel", template_without("tetel", {"PFORG", "T_AFAKULCS"}),
            {{cp852_text("000001"), cp852_text("V01"), cp852_text(""), num(1), cp852_text("20230101")}});
  old_table("anal_tet", template_without("anal_tet", {"T_AFAKULCS"}), {{cp852_text("000001"), cp852_text("001"), cp852_text("BB")}});
  // A is in the template, so it only receives the old import code. C is not, so it is added, with
  // its code standing in for the name that the old table did not have.
  old_table("fmkod", {"KOD:C:1:0", "IMPKOD:C:30:0"}, {{cp852_text("A"), cp852_text("ÁTUT")}, {cp852_text("C"), cp852_text("CSEKK")}});

  meglet();
  for (const char* t : {"razon", "vsz", "tart", "szamla", "afaan", "k_szla", "v_szlafej", "evek", "biztip", "afazar",
                        "temaszam", "tabltet", "tetel", "anal_tet", "fmkod"})
    EXPECT_EQ(company_layout(t), template_layout(t)) << t;
  EXPECT_GE(reindexes_, 1);
  // The names under which a rebuild works; one left in the folder would mean that a rebuild did
  // not finish.
  for (const char* leftover : {"regi.dbf", "ujtabla.dbf", "atepit.jel"}) EXPECT_FALSE(company_has(leftover));

  EXPECT_EQ(rows("razon", {"TAZON", "BEVALLAS"}), R({{"000042", "1"}}));
  EXPECT_EQ(rows("vsz", {"KOD", "ADOIG", "ORSZAGKOD"}),
            R({{"AB12", "12345678-2-11", "HU"}, {"CD34", "", ""}}));
  EXPECT_EQ(rows("tart", {"TAZON", "SZAMLA", "ERTEK"}), R({{"000007", "381", "1500"}, {"012345", "4661", "-20"}}));
  EXPECT_EQ(rows("szamla", {"KOD", "DNEM", "EREDETI"}),
            R({{"381", "HUF", ""}, {"384", "", ""}, {"3841", "HUF", ""}, {"3842", "EUR", ""}, {"59", "", "59"}}));
  EXPECT_EQ(rows("k_szla", {"BIZSZAM", "KELTE"}), R({{"SZ-1", "20230101"}}));
  EXPECT_EQ(rows("evek", {"EV", "NYITAS"}), R({{"2023", "20230101"}}));
  // The shipped document types stay; an own type is added.
  const auto types = rows("biztip", {"KOD", "NEV", "FIX"});
  // Guards the calls of front() and back() below, which need a row to look at.
  ASSERT_GE(types.size(), 2u);
  EXPECT_EQ(types.front()[0], "");
  EXPECT_NE(types.front()[1], "Régi normál");
  EXPECT_EQ(types.front()[2], "T");
  EXPECT_EQ(types.back(), (std::vector<std::string>{"Q", "Saját típus", "F"}));
  EXPECT_EQ(rows("afazar", {"AFAHONAP", "VJOGCIM", "UTALAS"}),
            R({{"202301", "A", ""}, {"202302", "", "N"}, {"202303", "E", ""}, {"202304", "D", ""}}));
  EXPECT_EQ(rows("temaszam", {"KOD", "NEV"}), R({{"T1", "Téma"}}));
  EXPECT_EQ(rows("tabltet", {"KOD", "SORSZ"}), R({{"01", "12"}}));
  EXPECT_EQ(rows("tetel", {"TAZON", "KONYVTIPUS"}), R({{"000001", "S"}}));
  EXPECT_EQ(rows("anal_tet", {"NY_FEJAZON", "AFAMOD"}), R({{"000001", "BB"}}));
  const auto methods = rows("fmkod", {"KOD", "NEV", "IMPKOD"});
  ASSERT_EQ(methods.size(), 3u);
  EXPECT_EQ(methods[0][0], "A");
  EXPECT_EQ(methods[0][2], "ÁTUT");
  EXPECT_EQ(methods[1][0], "K");
  EXPECT_EQ(methods[2], (std::vector<std::string>{"C", "C", "CSEKK"}));

  // Everything is current now: the next run neither writes nor re-indexes.
  const auto after = snapshot();
  // The first run asked for at least one re-index, so the counter starts again to show that the
  // second run asks for none.
  reindexes_ = 0;
  meglet();
  EXPECT_EQ(reindexes_, 0);
  EXPECT_EQ(snapshot(), after);
}

// The loss types of older releases raised a customer invoice: both built-in rows turn while
// they hold the old signs and pairs; a company that changed either keeps its table.
TEST_F(MegletTest, OldSignsOfTheBuiltInLossTypesAreTurnedOnce) {
  const std::vector<std::string> fields = {"KOD:C:1:0", "NEV:C:25:0", "ELOJEL:C:1:0", "STORNOKOD:C:1:0", "FIX:L:1:0"};
  // A row of the table above, in the order code, name, sign, pair, FIX; all rows get the same name
  // because it plays no part.
  auto type = [](const char* code, const char* sign, const char* pair, bool fix) {
    return std::vector<Value>{cp852_text(code), cp852_text("T"), cp852_text(sign), cp852_text(pair), Value(fix)};
  };
  struct Case {
    std::string what;
    std::vector<std::vector<Value>> before;
    std::vector<std::vector<std::string>> after;
  };
  // Only the built-in pair V "+" and Y "-", each naming the other and both with FIX true, is
  // turned to V "-" and Y "+". N and X keep their signs. In the last case Y names Q as its pair,
  // and that alone keeps V from being turned as well.
  const std::vector<Case> cases = {
      {"old shipped rows",
       {type("N", "+", "X", true), type("V", "+", "Y", true), type("X", "-", "N", true), type("Y", "-", "V", true)},
       R({{"N", "+", "X"}, {"V", "-", "Y"}, {"X", "-", "N"}, {"Y", "+", "V"}})},
      {"already turned",
       {type("V", "-", "Y", true), type("Y", "+", "V", true)}, R({{"V", "-", "Y"}, {"Y", "+", "V"}})},
      {"own rows of those codes",
       {type("V", "+", "Y", false), type("Y", "-", "V", false)}, R({{"V", "+", "Y"}, {"Y", "-", "V"}})},
      {"one row changed by the company",
       {type("V", "+", "Y", true), type("Y", "-", "Q", true)}, R({{"V", "+", "Y"}, {"Y", "-", "Q"}})},
  };
  for (const Case& c : cases) {
    old_table("biztip", fields, c.before);
    meglet();
    EXPECT_EQ(rows("biztip", {"KOD", "ELOJEL", "STORNOKOD"}), c.after) << c.what;
    const auto after = snapshot();
    // A second run must not turn the signs back, so the files have to stay the same to the byte.
    meglet();
    EXPECT_EQ(snapshot(), after) << c.what;
  }
}

TEST_F(MegletTest, SettingsAndTablesOfOlderVersionsMoveToTheirNewPlaces) {
  // This table and the next are expected to vanish: the first is a work table, and the second is
  // one that companies share from the etalon folder.
  make_table(company_, "temp", {"X:C:1:0"}, {});
  make_table(company_, "kodtfej", {"KOD:C:3:0"}, {});
  // The end of the table's name carries the journal: rows of gazdv01 arrive in gazdesem under V01.
  make_table(company_, "gazdv01", {"KOD:C:3:0", "NEV:C:50:0", "AFAMOD:C:2:0"},
             {{cp852_text("01"), cp852_text("Vásárlás"), cp852_text("BK")}, {cp852_text("02"), cp852_text("Eladás"), cp852_text("EE")}});
  // A and K are already among the payment methods of the template, so only C is added and the
  // table ends with three rows.
  make_table(company_, "fizmod", {"KOD:C:1:0", "NEV:C:30:0"},
             {{cp852_text("A"), cp852_text("Átutalás")}, {cp852_text("K"), cp852_text("Készpénz")}, {cp852_text("C"), cp852_text("Csekk")}});
  // Made in the program folder and not in the company's, since its two languages move to the
  // program's settings.
  make_table(dir(), "rparam", {"NYELV1:C:10:0", "NYELV2:C:10:0"}, {{cp852_text("angol"), cp852_text("német")}});
  // Known keys are taken over both before the first section and inside [egyeb]. The unknown key
  // "mas" is dropped with the file, so asking for it later gives nothing.
  std::ofstream(company_ / "cegparam.ini", std::ios::binary)
      << "szla_path=/szamlak\r\nelotag_vevo=V-\r\n[egyeb]\r\nelotag_vegyes=VE\r\nmas=1\r\n";
  std::ofstream(dir() / "etalon" / "cegparam.ini") << "";
  meglet();
  for (const char* gone : {"temp.dbf", "kodtfej.dbf", "gazdv01.dbf", "fizmod.dbf", "cegparam.ini"})
    EXPECT_FALSE(company_has(gone)) << gone;
  EXPECT_FALSE(fs::exists(dir() / "rparam.dbf"));
  EXPECT_FALSE(fs::exists(dir() / "etalon" / "cegparam.ini"));
  EXPECT_EQ(rows("gazdesem", {"NAPLO", "KOD", "NEV", "AFAMOD"}),
            R({{"V01", "01", "Vásárlás", "BK"}, {"V01", "02", "Eladás", "EE"}}));
  const auto methods = rows("fmkod", {"KOD", "NEV"});
  EXPECT_EQ(methods.back(), (std::vector<std::string>{"C", "Csekk"}));
  EXPECT_EQ(methods.size(), 3u);
  EXPECT_EQ(framework::INIBOLKIVESZ("nyelv1"), "angol");
  EXPECT_EQ(rt::core::cp852_to_utf8(framework::INIBOLKIVESZ("nyelv2")), "német");
  EXPECT_EQ(framework::CEGINFOKEZEL("szla_path"), "/szamlak");
  EXPECT_EQ(framework::CEGINFOKEZEL("elotag_vevo"), "V-");
  EXPECT_EQ(framework::CEGINFOKEZEL("elotag_vegyes"), "VE");
  EXPECT_EQ(framework::CEGINFOKEZEL("mas"), "");
}

TEST_F(MegletTest, OldVatReturnBecomesOneRowPerLine) {
  // The old table held several pairs of net and tax side by side, the new one has a row for each.
  // BB and BK of the same month and rate join on line B: 1000 + 200 = 1200 and 270 + 54 = 324. The
  // AP pair becomes line BAP without a rate, and the O pair of the second month becomes its own
  // row with ONREV "I". Pairs of zeros make no row, and the 9 in NETTOM turns up nowhere.
  old_table("afabev",
            {"AFAHONAP:C:6:0", "AFAMOD:C:2:0", "AFAKULCS:C:2:0", "NETTO:N:12:0", "AFA:N:12:0", "NETTOO:N:12:0",
             "AFAO:N:12:0", "NETTOAP:N:12:0", "AFAAP:N:12:0", "NETTOM:N:12:0"},
            {{cp852_text("202301"), cp852_text("BB"), cp852_text("27"), num(1000), num(270), num(0), num(0), num(500), num(135), num(9)},
             {cp852_text("202301"), cp852_text("BK"), cp852_text("27"), num(200), num(54), num(0), num(0), num(0), num(0), num(0)},
             {cp852_text("202302"), cp852_text("EE"), cp852_text("27"), num(100), num(27), num(10), num(3), num(0), num(0), num(0)}});
  meglet();
  EXPECT_EQ(company_layout("afabev"), template_layout("afabev"));
  EXPECT_EQ(rows("afabev", {"AFAHONAP", "AFASOR", "AFAKULCS", "ONREV", "NETTO", "AFA"}),
            R({{"202301", "B", "27", "", "1200", "324"},
               {"202301", "BAP", "", "", "500", "135"},
               {"202302", "EKK", "", "", "100", "27"},
               {"202302", "EKK", "", "I", "10", "3"}}));
}

TEST_F(MegletTest, OpeningAnalyticsOfTheOldTableAreSplitIntoHeadersAndLines) {
  // Without the two new tables the check has to make them, and their rows can come only from the
  // old one.
  for (const char* t : {"anal_fej", "anal_tet"})
    for (const char* ext : {".dbf", ".cdx"}) fs::remove(company_ / (std::string(t) + ext));
  // Net and tax are worked out from the gross and the rate: 1270 at 27 percent gives 1000 and 270,
  // and -254 in EUR gives -200 and -54. An empty currency becomes HUF. The last record has no
  // reference number and makes no header.
  make_table(company_, "anal",
             {"HIVSZAM:C:30:0", "KOD:C:10:0", "AFAMOD:C:2:0", "AFAKULCS:C:2:0", "BRUTTO:N:15:2", "DBRUTTO:N:15:2",
              "DNEM:C:3:0"},
             {{cp852_text("sz-1"), cp852_text("vevo"), cp852_text("EE"), cp852_text("27"), num(1270), num(0), cp852_text("")},
              {cp852_text("sz-2"), cp852_text("szall"), cp852_text("BK"), cp852_text("27"), num(-127), num(-254), cp852_text("EUR")},
              {cp852_text("sz-3"), cp852_text("szall"), cp852_text("BB"), cp852_text("0"), num(-100), num(0), cp852_text("")},
              {cp852_text(""), cp852_text("x"), cp852_text("EE"), cp852_text("27"), num(5), num(0), cp852_text("")}});
  meglet();
  EXPECT_FALSE(company_has("anal.dbf"));
  EXPECT_EQ(rows("anal_fej", {"NY_FEJAZON", "HIVSZAM", "KOD", "DNEM", "V_SZ", "PFORG"}),
            R({{"000001", "SZ-1", "VEVO", "HUF", "E", ""},
               {"000002", "SZ-2", "SZALL", "EUR", "S", "N"},
               {"000003", "SZ-3", "SZALL", "HUF", "S", "N"}}));
  EXPECT_EQ(rows("anal_tet", {"NY_FEJAZON", "NY_TETAZON", "AFAMOD", "AFASOR1", "NETTO", "AFA", "DNETTO", "DAFA"}),
            R({{"000001", "001", "EE", "E", "1000", "270", "0", "0"},
               {"000002", "001", "BK", "B", "-100", "-27", "-200", "-54"},
               {"000003", "001", "BB", "B", "-100", "0", "0", "0"}}));
  // The last header number given out is stored, so new headers go on after 000003.
  EXPECT_EQ(rows("razon", {"NY_FEJAZON"}), R({{"000003"}}));
  EXPECT_GE(reindexes_, 1);
}

TEST_F(MegletTest, LineEOfRateAmIsSplitAtTheEndOfSeptember2017) {
  // The periods come in three forms. Months up to 201709 go to line ES and from 201710 to EF; the
  // third quarter counts as ES, the fourth as EF; the whole year 2017 goes to ES. In both cases
  // the rate AM is cleared. The row with rate 27 must stay on line E.
  old_table("afabev", template_layout("afabev"),
            {{cp852_text("201709"), cp852_text("E"), cp852_text("AM"), cp852_text(""), num(1), num(1)},
             {cp852_text("201710"), cp852_text("E"), cp852_text("AM"), cp852_text(""), num(2), num(2)},
             {cp852_text("20173N"), cp852_text("E"), cp852_text("AM"), cp852_text(""), num(3), num(3)},
             {cp852_text("20174n"), cp852_text("E"), cp852_text("AM"), cp852_text(""), num(4), num(4)},
             {cp852_text("2017E"), cp852_text("E"), cp852_text("AM"), cp852_text(""), num(5), num(5)},
             {cp852_text("201710"), cp852_text("E"), cp852_text("27"), cp852_text(""), num(6), num(6)}});
  const auto fields = template_layout("tetel");
  std::vector<std::vector<Value>> entries;
  // The two dates lie on either side of the boundary, and the third entry has the later date but
  // another rate, so it must not change.
  for (const auto& [id, date, rate] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"000001", "20170930", "AM"}, {"000002", "20171001", "AM"}, {"000003", "20171001", "27"}}) {
    std::vector<Value> row = blank_row(fields);
    // The fields are set by position, and the assertions after the loop check that the template
    // still has the expected names at places 6, 16 and 18.
    row[0] = cp852_text(id);
    row[6] = cp852_text(date);
    row[15] = cp852_text("EB");
    row[16] = cp852_text(rate);
    row[18] = cp852_text("E");
    // The middle line is B on purpose: only the lines that hold E may be rewritten, so it has to
    // come through as it is.
    row[19] = cp852_text("B");
    row[20] = cp852_text("E");
    entries.push_back(row);
  }
  // Stops before the table is written if the template's columns have moved, because the values
  // would then sit in the wrong fields.
  ASSERT_EQ(fields[6].substr(0, 8), "TELJDAT:");
  ASSERT_EQ(fields[16].substr(0, 9), "AFAKULCS:");
  ASSERT_EQ(fields[18].substr(0, 8), "AFASOR1:");
  old_table("tetel", fields, entries);
  meglet();
  EXPECT_EQ(rows("afabev", {"AFAHONAP", "AFASOR", "AFAKULCS"}),
            R({{"201709", "ES", ""}, {"201710", "EF", ""}, {"20173N", "ES", ""}, {"20174n", "EF", ""},
               {"2017E", "ES", ""}, {"201710", "E", "27"}}));
  EXPECT_EQ(rows("tetel", {"TAZON", "AFASOR1", "AFASOR2", "AFASOR3"}),
            R({{"000001", "ES", "B", "ES"}, {"000002", "EF", "B", "EF"}, {"000003", "E", "B", "E"}}));
}

//! Entries, lines and letters of the DBT era, with the junk files of that time.
constexpr const char* kDbtEra = R"(
t = dbf.Table(os.path.join(d, 'tetel'), 'TAZON C(5); NAPLO C(3); KONYVELES C(8); TELJDAT C(8); KOD C(6); DNEM C(3); '
              'HIVSZAM C(30); AFAMOD C(2); AFAKULCS C(2); MEGJ C(1); ST_TT C(5); STORNO C(5); ARFTAZON C(5); NOTESZ M',
              dbf_type='db3', codepage='cp852')
t.open(dbf.READ_WRITE)
t.append(('1', 'E01', '20230100', '20230101', 'abc', '', 'sz-1', 'EE', '27', 'A', '', '', '', 'első jegyzet'))
t.append(('2', 'V01', '20231232', '20231231', 'abc', 'EUR', '', 'EB', 'AM', '', '1', '', '', ''))
t.append(('3', 'P01', '20230315', '20230315', 'abc', '', 'SZ-1', '', '', '', '', '', '', ''))
t.append(('4', 'V01', '20230320', '20230320', '', '', '', 'BK', '27', '', '', '', '12', ''))
t.append(('', '', '', '', '', '', '', '', '', '', '', '', '', ''))
t.append(('5', 'B01', '20230401', '20230401', '', '', 'sz-2', '', '', '', '', '', '', ''))
t.append(('6', 'S01', '20230401', '20230401', '', '', 'SZ-2', 'BB', '27', '', '', '', '', ''))
t.append(('7', 'P01', '20230401', '20230401', '', '', '', 'EE', '27', '', '', '', '', ''))
t.close()
for name, rows in (('tart', [('3', '311'), ('4', '4671'), ('5', '381'), ('7', '381')]),
                   ('kov', [('3', '381'), ('4', '311'), ('5', '454'), ('7', '454')])):
    t = dbf.Table(os.path.join(d, name), 'TAZON C(5); SZAMLA C(6); ERTEK N(15,2)', dbf_type='db3', codepage='cp852')
    t.open(dbf.READ_WRITE)
    for r in rows:
        t.append(r + (100,))
    t.close()
t = dbf.Table(os.path.join(d, 'modtetel'), 'TAZON C(5); NOTESZ M', dbf_type='db3', codepage='cp852')
t.open(dbf.READ_WRITE)
t.append(('1', 'x'))
t.close()
t = dbf.Table(os.path.join(d, 'flevel'), 'KOD C(1); M5 M', dbf_type='db3', codepage='cp852')
t.open(dbf.READ_WRITE)
t.append(('*', 'régi levél'))
t.close()
for f in ('tetel', 'tart', 'kov', 'flevel'):
    for ext in ('.cdx', '.fpt'):
        rm(f + ext)
)";

TEST_F(MegletTest, DbtEraTablesAreConvertedWithTheirMemos) {
  // The script also removes the index and memo files made from the templates, so the old tables
  // stand there with their DBT memos alone.
  python(kDbtEra);
  meglet();
  for (const char* t : {"tetel", "tart", "kov", "flevel"}) {
    EXPECT_EQ(company_layout(t), template_layout(t)) << t;
    EXPECT_FALSE(company_has(std::string(t) + ".dbt")) << t;
  }
  // The first table has no place in the current set and is dropped with its memo file; the others
  // are working names of the rebuild.
  for (const char* gone : {"modtetel.dbf", "modtetel.dbt", "regi.dbf", "regi.dbt"}) EXPECT_FALSE(company_has(gone));
  // The booking date carried the kind of entry in impossible days: 20230100 becomes 20230101 with
  // type N, and 20231232 becomes 20231231 with type Z, while ordinary dates get S. Numbers are
  // filled to six places, also in the columns that refer to other entries, so "1" in ST_TT still
  // finds 000001. Codes and reference numbers turn to upper case, an empty currency becomes HUF,
  // and the record without a number is left out.
  EXPECT_EQ(rows("tetel", {"TAZON", "KONYVELES", "KONYVTIPUS", "KOD", "DNEM", "HIVSZAM", "AFAMOD", "AFASOR1", "AFASOR2",
                           "ST_TT", "ARFTAZON", "BIZTIP", "NOTESZ"}),
            R({{"000001", "20230101", "N", "ABC", "HUF", "SZ-1", "EE", "EKK", "EAP", "", "", "", "első jegyzet"},
               {"000002", "20231231", "Z", "ABC", "EUR", "", "EB", "ES", "", "000001", "", "J", ""},
               {"000003", "20230315", "S", "ABC", "HUF", "SZ-1", "", "", "", "", "", "-", ""},
               {"000004", "20230320", "S", "", "HUF", "", "BB", "B", "", "", "000012", "-", ""},
               // a bank entry paying the purchase of its reference into the cash account
               {"000005", "20230401", "S", "", "HUF", "SZ-2", "", "", "", "", "", "-", ""},
               {"000006", "20230401", "S", "", "HUF", "SZ-2", "BB", "B", "", "", "", "", ""},
               // a sale's money on the debit side of the cash account is the normal way round
               {"000007", "20230401", "S", "", "HUF", "", "EE", "EKK", "", "", "", "", ""}}));
  // The numbers are widened in the same way as in tetel, so the lines still belong to their
  // entries.
  EXPECT_EQ(rows("tart", {"TAZON", "SZAMLA"}),
            R({{"000003", "311"}, {"000004", "4671"}, {"000005", "381"}, {"000007", "381"}}));
  // The letters start again from the template.
  EXPECT_EQ(rows("flevel", {"KOD"}), R({{"*"}}));
  EXPECT_EQ(company_layout("flevel"), template_layout("flevel"));
  EXPECT_GE(reindexes_, 1);

  // The converted tables must count as current: a second run that found work to do would change
  // bytes or ask for a re-index.
  const auto after = snapshot();
  reindexes_ = 0;
  meglet();
  EXPECT_EQ(reindexes_, 0);
  EXPECT_EQ(snapshot(), after);
}

//! Entries of the DBT era with a VAT category of their own ("XY"), and one that no entry uses.
constexpr const char* kOwnCategory = R"(
t = dbf.Table(os.path.join(d, 'tetel'), 'TAZON C(5); NAPLO C(3); KONYVELES C(8); AFAMOD C(2); NOTESZ M', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('1', 'V01', '20230105', 'XY', 'memo'))
t.close()
rm('tetel.cdx')
rm('tetel.fpt')
t = dbf.Table(os.path.join(d, 'afakat'), 'KOD C(2); NEV C(30)', dbf_type='db3', codepage='cp852')
t.open(dbf.READ_WRITE)
t.append(('XY', 'Saját kategória'))
t.append(('ZZ', 'Nem használt'))
t.close()
)";

TEST_F(MegletTest, OwnVatCategoriesWithoutReturnRowsAreRefusedAndNothingChanges) {
  python(kOwnCategory);
  const auto before = snapshot();
  // One Enter closes the refusal; the run gets no list of return rows, so there is no choice to
  // offer.
  backend().keys({rt::term::K_ENTER});
  meglet(true);
  EXPECT_TRUE(backend().ever_showed("nincs ÁFA bevallás sor"));
  // The old table with its DBT memo is still there, so the conversion had not begun when the
  // category was refused.
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(reindexes_, 0);
}

TEST_F(MegletTest, OwnVatCategoryIsAssignedToTheOneMarkedReturnRow) {
  python(kOwnCategory);
  // Fills the row by position. The two remaining columns get the same blank values every time, as
  // no case here depends on them.
  auto row = [](const char* line, const char* number, const char* name, const char* kind, const char* rate) {
    return AfaSor{cp852_text(line).as_text(), cp852_text(number).as_text(), cp852_text(name).as_text(), cp852_text(kind).as_text(), " ", "",
                  cp852_text(rate).as_text(), ""};
  };
  // A heading of kind F and two item rows of kind K: enough to try marking a heading, marking
  // none, and marking too many.
  std::vector<AfaSor> list = {row("F1", "01", "Fejléc sor", "F", ""), row("B27", "02", "Beszerzés 27%", "K", "27"),
                             row("B5", "03", "Beszerzés 5%", "K", "5")};
  using namespace rt::term;
  // The script has to fit the dialogues key by key, since one message more or fewer would shift
  // all that follows. Down and Enter twice mark B27 and B5; the Enter after the warning takes B5
  // back, where the cursor still stands, and Esc then accepts B27 alone.
  backend().keys({K_ENTER,                      // the note on own categories
                  K_ENTER, K_ENTER,             // a heading row cannot be marked
                  K_ESC, K_ENTER,               // none marked yet
                  K_DOWN, K_ENTER, K_DOWN, K_ENTER,
                  K_ESC, K_ENTER,               // two marked
                  K_ENTER, K_ESC,               // the second taken back: one left
                  K_ENTER, K_ENTER, K_ENTER});  // the account-type reminders
  meglet(true, list);
  EXPECT_TRUE(backend().ever_showed("Saját felvételű ÁFA kategóriákkal dolgozik,"));
  EXPECT_TRUE(backend().ever_showed("*65 bevallás sorok"));
  EXPECT_TRUE(backend().ever_showed("ÁFA kategória: XY Saját kategória"));
  EXPECT_TRUE(backend().ever_showed("Beszerzés 27%"));
  EXPECT_TRUE(backend().ever_showed("[ÁFA bevallás sorhoz hozzárendel/levesz(Enter)]"));
  EXPECT_TRUE(backend().ever_showed("Nem választható, nem tételsor."));
  EXPECT_TRUE(backend().ever_showed("Min. egy bevallás sort ki kell jelölni."));
  EXPECT_TRUE(backend().ever_showed("Itt csak egy bevallás sor választható."));
  // The entry's own category XY is replaced by II, and the chosen return row is written into the
  // entry itself.
  EXPECT_EQ(rows("tetel", {"TAZON", "AFAMOD", "AFASOR1"}), R({{"000001", "II", "B27"}}));
}

TEST_F(MegletTest, ReindexRequestIsCarriedOutOnceAndConsumed) {
  // An empty file of this name is the whole request; the check goes by its being there.
  std::ofstream(company_ / "indexel") << "";
  meglet();
  EXPECT_EQ(reindexes_, 1);
  EXPECT_EQ(checks_, 1);
  EXPECT_FALSE(company_has("indexel"));
  // The counters are left as they are: both staying at 1 shows that deleting the file ended the
  // request.
  meglet();
  EXPECT_EQ(reindexes_, 1);
  EXPECT_EQ(checks_, 1);
}

TEST_F(MegletTest, DamagedTableStopsTheRunBeforeAnythingIsWritten) {
  // An old layout that would be rebuilt, and a table whose header is garbage.
  old_table("evek", {"EV:C:4:0", "NYITAS:C:8:0", "ZARAS:C:8:0"}, {{cp852_text("2023"), cp852_text("20230101"), cp852_text("")}});
  // Forty bytes of the same value, too short and too regular to be a table.
  std::ofstream(company_ / "naplo.dbf", std::ios::binary | std::ios::trunc) << std::string(40, '\x7f');
  // Taken after the damage was done, so it holds the bad file and the old layout of evek as they
  // must remain.
  const auto before = snapshot();
  try {
    meglet();
    // Reached only when nothing was thrown. It leaves the test by a return, so the handler below
    // does not see it.
    FAIL() << "a damaged table went unnoticed";
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, rt::core::ErrorCode::corruption);
  }
  // The old evek is unchanged too, which shows that all tables are looked at before the first one
  // is rebuilt.
  EXPECT_EQ(snapshot(), before);
}

// An index that the engine could not read, damaged at its top: the opening finds it before
// anything is written. The company's re-index rebuilds it, and the run goes on; where the
// re-index cannot mend it, the run stops with the engine's error and the company unchanged.
TEST_F(MegletTest, ADamagedIndexIsRebuiltBeforeAnythingIsWrittenOrStopsTheRun) {
  // The company settings' index, which the fixture builds as the program does.
  const fs::path cdx = company_ / "ceginfo.cdx";
  // Kept in memory as the source of each damaged copy and as what the re-index puts back.
  const std::string sound = [&] {
    std::ifstream in(cdx, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const std::uint32_t first_root = [&] {
    // The engine is asked where the first tag's header lies, so the test does not depend on a
    // fixed place in the file.
    const std::uint32_t header = rt::dbf::CdxFile::open(cdx, true)->tags().at(0).header;
    std::uint32_t root = 0;
    // A tag header begins with the four-byte offset of its root page, and that page is what the
    // second damage overwrites.
    std::memcpy(&root, sound.data() + header, 4);
    return root;
  }();
  const struct {
    const char* what;
    std::size_t offset;
    std::string bytes;
  } damages[] = {
      {"the tag directory's root sent past the end", 0, std::string(4, '\x7f')},
      {"the first tag's root page overwritten", first_root, std::string(512, '\xff')},
  };
  for (const auto& d : damages) {
    for (const bool mendable : {true, false}) {
      SCOPED_TRACE(std::string(d.what) + (mendable ? ", mended by the re-index" : ", not mended"));
      // Starts from the good bytes each time, so the damages do not add up over the rounds.
      std::string bad = sound;
      // As many bytes are put in as are taken out, so the file keeps its length and only its
      // contents are wrong.
      bad.replace(d.offset, d.bytes.size(), d.bytes);
      std::ofstream(cdx, std::ios::binary | std::ios::trunc) << bad;
      const auto before = snapshot();
      int rebuilt = 0;
      const auto reindex = [&] {
        ++rebuilt;
        // Stands in for a re-index: it either restores the good index or leaves the bad one, as if
        // the rebuild had not helped.
        if (mendable) std::ofstream(cdx, std::ios::binary | std::ios::trunc) << sound;
      };
      try {
        // Called directly, because the fixture's own helper would pass a callback that only
        // counts.
        MEGLET({.reindex = reindex}, false);
        // Coming back without an error is right only in the round where the index was mended.
        EXPECT_TRUE(mendable) << "the damaged index went unnoticed";
      } catch (const rt::core::RuntimeError& e) {
        EXPECT_FALSE(mendable) << e.what();
        EXPECT_EQ(e.error().code, rt::core::ErrorCode::corruption);
        // The message has to name the file, so that the user can tell which index is damaged.
        EXPECT_NE(std::string(e.what()).find("ceginfo.cdx"), std::string::npos) << e.what();
        EXPECT_EQ(snapshot(), before);
      }
      // Once in both rounds: a re-index that did not help is not tried again.
      EXPECT_EQ(rebuilt, 1);
    }
  }
}

TEST_F(MegletTest, ATableAnotherWorkstationHoldsIsWaitedFor) {
  old_table("evek", {"EV:C:4:0", "NYITAS:C:8:0", "ZARAS:C:8:0"}, {{cp852_text("2023"), cp852_text("20230101"), cp852_text("")}});
  // The other workstation lets go only once the check shows that it waits for the table.
  const pid_t other = other_workstation(
      [&](const framework::testing::OtherWorkstation& peer) {
        // Held until the lambda returns; the open in the check cannot succeed before that.
        auto held = rt::dbf::Table::open(company_ / "evek.dbf", {rt::dbf::OpenMode::exclusive});
        // Tells the test that the table is now held; without this the check could open it first
        // and never have to wait.
        if (!peer.ready()) return 1;
        peer.until_waited_for();
        return 0;
      },
      "A program file nyitásra várakozik.");
  ASSERT_GT(other, 0);
  // Blocks on the held table, shows the waiting message, and goes on once the other process has
  // let go.
  meglet();
  expect_ended_well(other);
  EXPECT_TRUE(backend().ever_showed("A program file nyitásra várakozik."));
  EXPECT_EQ(company_layout("evek"), template_layout("evek"));
  EXPECT_EQ(rows("evek", {"EV", "NYITAS"}), R({{"2023", "20230101"}}));
}

//! A rebuild killed at each of its stages: the next run finishes it or undoes it, and the
//! table ends in the current layout with every record and memo.
TEST_F(MegletTest, RebuildKilledAtAnyStageIsFinishedOrUndoneByTheNextRun) {
  // These names must match those that the rebuild reports to its hook. A name that never comes up
  // would let the child end with 0, which the check of its exit code turns into a failure.
  for (const char* stage : {"appending", "built", "old moved", "memo moved", "swapped"}) {
    SCOPED_TRACE(stage);
    std::vector<std::vector<Value>> entries;
    for (int i = 1; i <= 3; ++i) {
      std::vector<Value> row = blank_row(template_without("tetel", {"PFORG", "T_AFAKULCS"}));
      row[0] = cp852_text(rt::core::strzero(i, 6));
      row[2] = cp852_text("S");
      // The memo is the last field of this layout, and it is the part that a half-moved pair of
      // files would lose first.
      row.back() = cp852_text("jegyzet " + std::to_string(i));
      entries.push_back(row);
    }
    // The table is made anew for each stage, so no round starts from the result of the one before.
    old_table("tetel", template_without("tetel", {"PFORG", "T_AFAKULCS"}), entries);
    // The run to be killed happens in a child process, so the test itself survives and can look at
    // the files left behind.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      set_rebuild_stage_hook([stage](std::string_view at, std::string_view table) {
        // Ends the process on the spot: no destructor runs and no file is tidied, which leaves the
        // folder as a real kill would. It also keeps the child from clearing away the test folder
        // that the parent still needs. The code 3 tells this end from an exception, which gives 2,
        // and from a run that never met the stage, which gives 0.
        if (at == stage && table == "tetel") ::_exit(3);
      });
      try {
        meglet();
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Must hold before the exit code is read, since a process ended by a signal has none.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 3);
    // Whatever the stage, the records are in a table of the company, never only in "regi".
    EXPECT_TRUE(company_has("tetel.dbf") || company_has("ujtabla.dbf"));

    // The hook was set in the child only, so this run goes through to the end and has to deal with
    // whatever it finds.
    meglet();
    EXPECT_EQ(company_layout("tetel"), template_layout("tetel"));
    // Exactly three rows in their order: a rebuild that appended again to a half-filled table
    // would show doubled records here.
    EXPECT_EQ(rows("tetel", {"TAZON", "NOTESZ"}),
              R({{"000001", "jegyzet 1"}, {"000002", "jegyzet 2"}, {"000003", "jegyzet 3"}}));
    // The marker file counts as well, for one left behind would make a later run believe that a
    // rebuild is still open.
    for (const char* leftover : {"regi.dbf", "regi.fpt", "ujtabla.dbf", "ujtabla.fpt", "atepit.jel"})
      EXPECT_FALSE(company_has(leftover)) << leftover;
  }
}

}  // namespace
}  // namespace services::testing
