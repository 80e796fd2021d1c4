// The invoice import's review values and write on the posting test company: groups and lines
// by template, sign and currency, partners, posting dates, marks and the stops of F10; and its
// screens driven by keys: the rows of the import menu, the review's F1, Enter and F10.
#include "currency/szlaimport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "../posting/posting_company.h"
#include "../support/program_run.h"
#include "docout/entry_points.h"
#include "framework/kvtables.h"
#include "runtime/widgets/file_chooser.h"
#include "services/ujfokpr_jog.h"
#include "shell/menu.h"
#include "shell/wiring.h"
#include "szlaimport_fixture.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "framework/helpers.h"
#include "framework/window.h"
#include "posting/konyvel.h"
#include "posting/konyvel_naplo.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace currency {
namespace {

using posting::testing::Line;
using currency::testing::szlaimport_sablonok;
using rt::core::literals::operator""_852;

class SzlaimportTest : public posting::testing::PostingCompanyTest {
 protected:
  SzlaimportTest() {
    program_folder_and_company_record();
    szlaimport_sablonok([this](const std::string& table, const std::vector<posting::testing::Row>& rows) { add(table, rows); });
  }

  static ImportTetel item(double net, const std::string& rate, double vat) {
    ImportTetel t;
    t.nev = "Tétel"_852;
    t.netto = net, t.afa = vat, t.brutto = net + vat, t.kulcs = rate;
    t.elojel = net < 0 ? '-' : ' ';
    return t;
  }
  static ImportSzamla invoice(const std::string& number, std::vector<ImportTetel> items, const std::string& dnem = "HUF") {
    ImportSzamla s;
    s.bizszam = number, s.kelte = "20250110", s.teljdat = "20250110", s.fizhat = "20250120";
    s.fizmod = "Átutalás"_852, s.dnem = dnem, s.vevonev = "Adószámos Kft."_852, s.adoig = "12345676-2-41";
    s.tetelek = std::move(items);
    return s;
  }
  //! The review as a user who accepts every default, with code `kkod` on every row, and the write.
  Lekonyveles post(const ImportSzamla& s, const std::string& kkod = "001", double arf = -1) {
    const ImportBeallitas b = beallitas("E00");
    Attekintes a = ATTEKINT(s, b);
    a.jel = KONYVELT(s);
    VSZ_AZONOSITAS(a);
    for (TetelSor& r : a.sorok) r.kkod = kkod;
    if (arf >= 0) a.arf = arf;
    return LEKONYVEL(a, b);
  }
  std::string field(const std::string& table, const std::string& id, const std::string& name) {
    for (const auto& r : rows(table))
      if (r.at(table == "v_szlafej" || table == "v_szlatet" ? "SZAZON" : "TAZON") == id) return r.at(name);
    return "<none>";
  }
};

TEST_F(SzlaimportTest, TheJournalsImportTemplateGivesTheDefaults) {
  const ImportBeallitas b = beallitas("E00");
  EXPECT_EQ(b.kkod, "001");
  EXPECT_EQ(b.afamod, "EB");
  EXPECT_FALSE(b.mnb);
  EXPECT_EQ(beallitas("S00").kkod, "") << "a journal without an import template has blanks";
}

TEST_F(SzlaimportTest, GroupsAndLinesFollowTemplateSignAndCurrency) {
  struct Case {
    std::string what;
    ImportSzamla s;
    std::string kkod;
    double arf;
    std::vector<std::vector<Line>> tart, kov;  // per entry
    std::vector<std::string> biztip;
  };
  const std::vector<Case> cases = {
      {"27 % and 5 % under one code: two entries", invoice("F-1", {item(1000, "0.27", 270), item(100, "5", 5)}), "001", -1,
       {{{"311", 1270}}, {{"311", 105}}}, {{{"911", 1000}, {"467", 270}}, {{"911", 100}, {"467", 5}}}, {"", ""}},
      {"one group takes the sum row", invoice("F-2", {item(500, "27", 135), item(500, "27", 135)}), "001", -1,
       {{{"311", 1270}}}, {{{"911", 1000}, {"467", 270}}}, {""}},
      {"a credit note: positive amounts, sides swapped", invoice("F-3", {item(-1000, "27", -270)}), "001", -1,
       {{{"911", 1000}, {"467", 270}}}, {{{"311", 1270}}}, {"-"}},
      {"one split each side: both the gross", invoice("F-4", {item(1000, "27", 270)}), "003", -1, {{{"311", 1270}}},
       {{{"911", 1270}}}, {""}},
      {"three splits without VAT line balance, a further split 0", invoice("F-5", {item(1000, "27", 270)}), "002", -1,
       {{{"311", 1270}}}, {{{"911", 1270}, {"912", 0}}}, {""}},
      {"EUR 100 at 390 posts 39,000 forints", invoice("F-6", {item(100, "0", 0)}, "EUR"), "003", 390,
       {{{"311", 39000, 100}}}, {{{"911", 39000, 100}}}, {""}},
      {"EUR: VAT and gross to whole forints, the net between", invoice("F-7", {item(100, "27", 27)}, "EUR"), "001", 390.5,
       {{{"311", 49594, 127}}}, {{{"911", 39050, 100}, {"467", 10544, 27}}}, {""}},
      {"items without code: an entry without lines each", invoice("F-8", {item(10, "27", 2.7), item(20, "27", 5.4)}), "", -1,
       {{}, {}}, {{}, {}}, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Lekonyveles l = post(c.s, c.kkod, c.arf);
    ASSERT_EQ(l.uzenet, "") << rt::core::cp852_to_utf8(l.uzenet);
    ASSERT_EQ(l.tetelek.size(), c.tart.size());
    for (std::size_t i = 0; i < l.tetelek.size(); ++i) {
      const std::string id = l.tetelek[i].tazon;
      EXPECT_EQ(lines("tart", id), c.tart[i]);
      EXPECT_EQ(lines("kov", id), c.kov[i]);
      EXPECT_EQ(field("tetel", id, "BIZTIP"), c.biztip[i]);
      EXPECT_EQ(field("tetel", id, "SZAZON"), l.szazon);
      EXPECT_EQ(field("tetel", id, "BIZSZAM"), c.s.bizszam);
      EXPECT_EQ(field("tetel", id, "KOD"), "ADOS");
      EXPECT_EQ(l.tetelek[i].jel, "?");
    }
    EXPECT_EQ(field("v_szlafej", l.szazon, "BIZSZAM"), c.s.bizszam);
    EXPECT_EQ(count("v_szlatet", "SZAZON", l.szazon), static_cast<int>(c.s.tetelek.size()));
  }
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
}

TEST_F(SzlaimportTest, TheTextRateRowsAndCostObjectRowsOfAnEntry) {
  ImportSzamla s = invoice("EUR-1", {item(100, "27", 27)}, "EUR");
  s.eredeti = "EUR-0";
  // The booking rate of the daily list valid at the performance date.
  EXPECT_DOUBLE_EQ(ATTEKINT(s, beallitas("E00")).arf, 410.25);
  const Lekonyveles l = post(s, "001", 390);
  ASSERT_EQ(l.tetelek.size(), 1u);
  const std::string id = l.tetelek[0].tazon;
  EXPECT_EQ(rt::core::cp852_to_utf8(field("tetel", id, "SZOVEG")), "Tétel") << "a lone item's name";
  EXPECT_EQ(field("tetel", id, "HIVSZAM"), "EUR-1");
  EXPECT_EQ(field("tetel", id, "AFAKULCS"), "27");
  EXPECT_EQ(field("tetel", id, "AFAMOD"), "EB");
  EXPECT_EQ(field("tetel", id, "FIZMOD"), "A");
  EXPECT_EQ(rt::core::cp852_to_utf8(field("tetel", id, "NOTESZ")),
            "Import számla állományban eredeti számlára hivatkozás: EUR-0");
  int rates = 0;
  for (const auto& r : rows("arfolyam"))
    if (r.at("TAZON") == id) {
      ++rates;
      EXPECT_EQ(r.at("FORMA"), "1");
      EXPECT_EQ(r.at("DATUM"), "20250110");
      EXPECT_EQ(std::stod(r.at("ARF")), 390);
    }
  EXPECT_EQ(rates, 1) << "no central-bank rate row while the company keeps none";
  std::vector<std::string> tema;
  for (const auto& r : rows("tema"))
    if (r.at("TAZON") == id) tema.push_back(r.at("TEMASZAM") + " " + r.at("SZAMLA") + " " + r.at("T_K") + " " + r.at("ERTEK"));
  EXPECT_EQ(tema, std::vector<std::string>{"Y 911 K 39000.00"});
  EXPECT_DOUBLE_EQ(l.tetelek[0].osszeg_ft, 49530);
  EXPECT_DOUBLE_EQ(l.tetelek[0].osszeg_dev, 127);
}

TEST_F(SzlaimportTest, WithTheCentralBankRateRecordedTheLinesCarryItEvened) {
  parameter("ARFALKALM", "I");
  const Lekonyveles l = post(invoice("MNB-1", {item(100, "27", 27)}, "EUR"), "001", 390);
  ASSERT_EQ(l.uzenet, "");
  const std::string id = l.tetelek[0].tazon;
  double t = 0, k = 0;
  for (const auto& r : rows("tart"))
    if (r.at("TAZON") == id) t += std::stod(r.at("MNB_FT"));
  for (const auto& r : rows("kov"))
    if (r.at("TAZON") == id) k += std::stod(r.at("MNB_FT"));
  EXPECT_NEAR(t, 127 * 411, 0.001) << "the recorded central-bank rate of the performance date";
  EXPECT_NEAR(t, k, 0.001);
}

TEST_F(SzlaimportTest, PartnersAreFoundByNumberOrExactNameElseMadeNew) {
  add("vsz", {{{"KOD", "HOSSZU"}, {"NEV", "Delta Kft. és társa"}, {"ORSZAGKOD", "HU"}},
              {{"KOD", "BETA"}, {"NEV", "Beta Kft."}, {"ORSZAGKOD", "HU"}, {"IRSZ", "1111"}},
              {{"KOD", "CSOP"}, {"NEV", "Csoport Zrt."}, {"CS_ADOIG", "17781234-5-44"}, {"ORSZAGKOD", "HU"}},
              {{"KOD", "ALFABETAKF"}, {"NEV", "Más"}}});
  struct Case {
    std::string what, nev, adoig, csop, kod;
    bool nezni;
  };
  const std::vector<Case> cases = {
      {"the 8 digits of a Hungarian number", "Bárki", "12345676-2-42", "", "ADOS", true},
      {"a foreign number whole, not found", "Ausland", "ATU12345678", "", "AUSLAND", true},
      {"a group id", "Csoport", "", "17781234-5-44", "CSOP", false},
      {"an exact name", "beta kft.", "", "", "BETA", false},
      {"never a longer name", "Delta Kft.", "", "", "DELTAKFT", true},
      {"a new buyer", "Alfa Béta Kft.", "", "", "ALFABETA01", true},
      {"found again by its name, still without country", "Alfa Béta Kft.", "", "", "ALFABETA01", true},
      {"no name", "", "", "", "VEVO", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Attekintes a;
    a.vevonev = rt::core::utf8_to_cp852(c.nev), a.adoig = c.adoig, a.cs_adoig = c.csop;
    VSZ_AZONOSITAS(a);
    EXPECT_EQ(a.kod, c.kod);
    EXPECT_EQ(a.partner_nezni, c.nezni);
  }
  // An empty invoice value never blanks a stored one; the number found by its digits is taken.
  for (const auto& r : rows("vsz")) {
    if (r.at("KOD") == "BETA") {
      EXPECT_EQ(r.at("IRSZ"), "1111");
    }
    if (r.at("KOD") == "ADOS") {
      EXPECT_EQ(r.at("ADOIG"), "12345676-2-42");
    }
  }
  // Past "99": the first 7 characters and three digits.
  for (int n = 1; n <= 99; ++n)
    add("vsz", {{{"KOD", "GAMMAGAM" + std::string(n < 10 ? "0" : "") + std::to_string(n)}, {"NEV", "x"}}});
  add("vsz", {{{"KOD", "GAMMAGAMMA"}, {"NEV", "x"}}});
  Attekintes a;
  a.vevonev = "Gamma Gamma";
  VSZ_AZONOSITAS(a);
  EXPECT_EQ(a.kod, "GAMMAGA100");
}

TEST_F(SzlaimportTest, ThePostingDateIsTheDefaultOnlyWhereTheHeaderFormWouldKeepIt) {
  struct Case {
    std::string alap, kelte, expected;
  };
  const std::vector<Case> cases = {{"", "20250110", "20250110"},
                                   {"20250120", "20250110", "20250110"},
                                   {"20250105", "20250110", "20250110"},
                                   {"20250110", "20250110", "20250110"},
                                   {"20241231", "20250110", "20241231"}};
  for (const Case& c : cases) EXPECT_EQ(konyvelesi_datum(c.alap, c.kelte), c.expected) << c.alap;
  // The balance day of the company decides.
  rt::dbf::WorkArea* partner = rt::dbf::workspace().find("partner");
  ASSERT_NE(partner, nullptr);
  partner->lock_record();
  partner->put("FORDNAP", rt::core::Value(std::string("0630")));
  partner->unlock();
  EXPECT_EQ(konyvelesi_datum("20241231", "20250110"), "20250110");
}

TEST_F(SzlaimportTest, MarksFollowWhatTheBooksHold) {
  const ImportSzamla s = invoice("M-1", {item(1000, "27", 270)});
  EXPECT_EQ(KONYVELT(s), " ");
  const Lekonyveles first = post(s);
  ASSERT_EQ(first.uzenet, "");
  EXPECT_EQ(KONYVELT(s), "*");
  EXPECT_EQ(konyvelt_tetelek(s, "*"), std::vector<std::string>{first.tetelek[0].tazon});
  // Posted again only when the review was opened on the mark: another workstation's import is refused.
  ImportSzamla stale = s;
  stale.jel = " ";
  const ImportBeallitas b = beallitas("E00");
  Attekintes a = ATTEKINT(stale, b);
  a.kod = "ADOS";
  const auto before = posting::testing::file_bytes(dir());
  const Lekonyveles refused = LEKONYVEL(a, b);
  EXPECT_EQ(rt::core::cp852_to_utf8(refused.uzenet), "A számla már le van könyvelve (tétel: " + first.tetelek[0].tazon + ").");
  EXPECT_EQ(posting::testing::file_bytes(dir()), before);
  const Lekonyveles again = post(s);
  ASSERT_EQ(again.uzenet, "");
  EXPECT_EQ(count("v_szlafej", "BIZSZAM", "M-1"), 2);

  // An import cut after its first entry: entries without the invoice's row.
  entry("000900", "E00", {{"BIZSZAM", "M-2"}, {"KELTE", "20250110"}, {"SZAZON", "000900"}});
  const ImportSzamla cut = invoice("M-2", {item(1000, "27", 270)});
  EXPECT_EQ(KONYVELT(cut), "!");
  EXPECT_EQ(konyvelt_tetelek(cut, "!"), std::vector<std::string>{"000900"});
}

// The deletion of an imported invoice's only entry blanks its v_szlafej row, whose record the
// next invoice's row takes back: that row is written under the file lock the write holds.
TEST_F(SzlaimportTest, TheNextInvoiceAfterADeletedOneIsWrittenWhole) {
  const Lekonyveles first = post(invoice("D-1", {item(1000, "27", 270)}));
  ASSERT_EQ(first.uzenet, "");
  stand_on(first.tetelek.at(0).tazon);
  ASSERT_TRUE(posting::BIZTORL());
  framework::DBCLOSE("TEST");
  ASSERT_EQ(count("v_szlafej", "BIZSZAM", "D-1"), 0);
  const ImportSzamla next = invoice("D-2", {item(1000, "27", 270)});
  const Lekonyveles l = post(next);
  EXPECT_EQ(l.uzenet, "");
  EXPECT_EQ(count("v_szlafej", "BIZSZAM", "D-2"), 1);
  EXPECT_EQ(KONYVELT(next), "*");
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
}

// One Jelek held over a run answers from the books as they stand at each question, whatever
// order the areas were left in by what ran between (the review and the write use the same areas).
TEST_F(SzlaimportTest, MarksHeldForARunReadTheBooksAsTheyStand) {
  const ImportSzamla s = invoice("H-1", {item(1000, "27", 270)});
  const ImportSzamla cut = invoice("H-2", {item(1000, "27", 270)});
  Jelek jelek;
  std::vector<std::string> posted;
  struct Step {
    std::string what;
    std::function<void()> before;
    const ImportSzamla* szamla;
    std::string jel;
    std::function<std::vector<std::string>()> ids;
  };
  const auto none = [] { return std::vector<std::string>{}; };
  const std::vector<Step> steps = {
      {"never imported", [] {}, &s, " ", none},
      {"posted while held", [&] { posted = {post(s).tetelek.at(0).tazon}; }, &s, "*", [&] { return posted; }},
      {"the areas left in other orders", [] {
         framework::area_index("SI_TETEL").set_order("tazon");
         framework::area_index("SI_V_SZLAFEJ").set_order(0u);
       }, &s, "*", [&] { return posted; }},
      {"an import cut short", [] { }, &cut, " ", none},
      {"its first entry written", [this] {
         entry("000901", "E00", {{"BIZSZAM", "H-2"}, {"KELTE", "20250110"}, {"SZAZON", "000901"}});
       }, &cut, "!", [] { return std::vector<std::string>{"000901"}; }},
      {"the posted one asked after the cut one", [] {}, &s, "*", [&] { return posted; }},
  };
  for (const Step& step : steps) {
    step.before();
    const std::string jel = jelek.jel(*step.szamla);
    EXPECT_EQ(jel, step.jel) << step.what;
    if (jel != " ") {
      EXPECT_EQ(jelek.tetelek(*step.szamla, jel), step.ids()) << step.what;
    }
    EXPECT_EQ(KONYVELT(*step.szamla), step.jel) << step.what << ": the same as the tables opened for one question";
  }
}

TEST_F(SzlaimportTest, EveryStopOfF10LeavesTheTablesAsTheyWere) {
  struct Case {
    std::string what;
    std::function<void(Attekintes&)> change;
    std::string kkod, message;
  };
  const std::vector<Case> cases = {
      {"no issue date", [](Attekintes& a) { a.kelte.clear(); }, "001", "A bizonylat fej adatai hiányosak."},
      {"no invoice number", [](Attekintes& a) { a.bizszam.clear(); }, "001", "A bizonylat fej adatai hiányosak."},
      {"a currency not of three letters", [](Attekintes& a) { a.dnem = "EURO"; }, "001",
       "Érvénytelen devizanem a számlában: EURO"},
      {"no rate", [](Attekintes& a) { a.dnem = "EUR", a.arf = 0; }, "001", "Hiányzó árfolyam."},
      {"no payment method", [](Attekintes& a) { a.fizmod = "?"; }, "001", "Hiányzó fizetési mód."},
      {"no item", [](Attekintes& a) { a.sorok.clear(); }, "001", "A számlának nincs tételsora, nem könyvelhető."},
      {"a subdivided account", [](Attekintes&) {}, "004",
       "A(z) 004 kontirkód 3 főkönyvi számlája nem könyvelhető.;A számla nem került lekönyvelésre."},
      {"an amount too wide", [](Attekintes& a) { a.sorok[0].brutto = a.osszesen.brutto = 1e15; }, "001",
       "A számla összege nem fér el a könyvelési mezőkben: 1000000000000000.00"},
  };
  const ImportBeallitas b = beallitas("E00");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Attekintes a = ATTEKINT(invoice("S-1", {item(1000, "27", 270)}), b);
    a.kod = "ADOS";
    for (TetelSor& r : a.sorok) r.kkod = c.kkod;
    c.change(a);
    const auto before = posting::testing::file_bytes(dir());
    const Lekonyveles l = LEKONYVEL(a, b);
    EXPECT_EQ(rt::core::cp852_to_utf8(l.uzenet), c.message);
    EXPECT_EQ(posting::testing::file_bytes(dir()), before);
  }
}

}  // namespace
}  // namespace currency

namespace currency {
namespace {

namespace stdfs = std::filesystem;
using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F1;
using rt::term::K_F10;
using rt::term::K_UP;

TEST_F(SzlaimportTest, TheSampleIsImportedByKeysFromTheImportMenu) {
  const std::string sample = std::string(VORN_SOURCE_DIR) + "/tests/currency/data/szamla_import_minta.xml";
  framework::GETOPENFILENAME.install([&](const framework::OpenFileRequest&) -> std::optional<std::string> { return sample; });
  konyveles().naplo = "E00";
  konyveles().jog = '1';
  backend().keys({K_ENTER,  // "Könyvelésre file-t választ"
                  K_ENTER,  // the note of the missing schema
                  'I',      // "Indítja a feldolgozást?"
                  K_ENTER,  // the default posting date: empty
                  K_ENTER,  // the first invoice
                  K_F10});  // posted: the review of its entries waits for the user, where the script ends
  // The entries stand written before their review opens (the invoice's lock is let go by then).
  EXPECT_THROW(SZLAIMP(), rt::term::ScriptExhausted);
  EXPECT_TRUE(backend().ever_showed("? 000001 2025.01.10 2025.01.10 Belföldi értékesítés MINTA-2025-001"));
  EXPECT_TRUE(backend().ever_showed("? 000002 2025.01.10 2025.01.10 Belföldi értékesítés MINTA-2025-001"));
  framework::GETOPENFILENAME.uninstall();
  EXPECT_TRUE(backend().ever_showed("Hiányzó xml validálási séma (xsd file), az xml file ellenőrzése elmarad."));
  EXPECT_TRUE(backend().ever_showed("Cég neve                   :Őrség Űrtechnika Kft."));
  EXPECT_TRUE(backend().ever_showed("MINTA-2025-004                 2025.02.20 Tűzoltó Őrs Közhasznú Nonprofit Kft módosító"));
  EXPECT_TRUE(backend().ever_showed("Számla végösszesen:         12,000.00        14,800.00              2,800.00"));
  ASSERT_EQ(count("v_szlafej", "BIZSZAM", "MINTA-2025-001"), 1);
  const auto tetelek = rows("tetel");
  std::vector<std::string> ids;
  for (const auto& r : tetelek)
    if (r.at("BIZSZAM") == "MINTA-2025-001") ids.push_back(r.at("TAZON") + " " + r.at("AFAKULCS") + " " + r.at("KOD"));
  EXPECT_EQ(ids, (std::vector<std::string>{"000001 27 ADOS", "000002 05 ADOS"}));
  EXPECT_EQ(lines("tart", "000001"), (std::vector<Line>{{"311", 12700}}));
  EXPECT_EQ(lines("kov", "000002"), (std::vector<Line>{{"911", 2000}, {"467", 100}}));
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
}


//! The import menu of "E00" as its user meets it: the real chooser (paths typed into it), the
//! import folder stored for the company, a home folder of the test's own, the help texts of the
//! program folder.
class SzlaimportScreenTest : public SzlaimportTest {
 protected:
  SzlaimportScreenTest() {
    docout::install_entry_points();
    if (const char* h = std::getenv("HOME")) saved_home_ = h;
    stdfs::create_directories(home() / "szamlak");
    stdfs::create_directories(folder());
    ::setenv("HOME", home().c_str(), 1);
    const stdfs::path etalon = stdfs::path(VORN_ETALON_OUT) / "etalon";
    for (const char* ext : {".dbf", ".fpt", ".cdx"})
      if (stdfs::exists(etalon / (std::string("demo") + ext)))
        stdfs::copy_file(etalon / (std::string("demo") + ext), dir() / "etalon" / (std::string("demo") + ext));
    framework::CEGINFOKEZEL("szla_path", rt::core::utf8_to_cp852(folder().string()));
    konyveles().naplo = "E00";
    konyveles().jog = '1';
  }
  ~SzlaimportScreenTest() override {
    framework::GETOPENFILENAME.uninstall();
    rt::widgets::install_file_chooser({});
    if (saved_home_)
      ::setenv("HOME", saved_home_->c_str(), 1);
    else
      ::unsetenv("HOME");
  }
  stdfs::path home() const { return dir() / "home"; }
  stdfs::path folder() const { return dir() / "import"; }

  //! The paths below the test's folder whose bytes a run changed, made or removed.
  static std::set<std::string> changed(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& after) {
    std::set<std::string> out;
    for (const auto& [path, bytes] : before)
      if (!after.count(path) || after.at(path) != bytes) out.insert(path);
    for (const auto& [path, bytes] : after)
      if (!before.count(path)) out.insert(path);
    return out;
  }
  //! The keys from the import menu to the invoice list of `file`: its path typed into the
  //! chooser, the note of the missing schema read, the run started, no default posting date.
  void to_the_list(const stdfs::path& file) {
    backend().keys({K_ENTER});
    backend().type(file.string());
    backend().keys({K_ENTER, K_ENTER, 'I', K_ENTER});
  }

 private:
  std::optional<std::string> saved_home_;
};

TEST_F(SzlaimportScreenTest, TheRowsOfTheImportMenuByKeys) {
  const stdfs::path old = folder() / "regi.xml", outside = dir() / "kint.xml", text = folder() / "szamla.txt",
                    link = folder() / "link.xml";
  struct Case {
    std::string what;
    std::function<void()> keys;
    std::string shown;                 // on some screen of the run (UTF-8)
    std::set<std::string> changed;     // the paths below the test's folder the run changed
    std::string stored;                // the import folder stored after it
  };
  const std::string import = rt::core::utf8_to_cp852(folder().string());
  const auto deletes = [this](const stdfs::path& file, int answer) {
    return [=, this] {
      backend().keys({K_DOWN, K_ENTER});
      backend().type(file.string());
      backend().keys({K_ENTER, answer, K_ESC});
    };
  };
  const auto refused = [this](const stdfs::path& file) {
    return [=, this] {
      backend().keys({K_DOWN, K_ENTER});
      backend().type(file.string());
      backend().keys({K_ENTER, K_ENTER, K_ESC});
    };
  };
  const std::vector<Case> cases = {
      {"a file of the import folder deleted on I", deletes(old, 'I'), "Kéri a file törlését?",
       {"import/regi.xml"}, import},
      {"kept on N", deletes(old, 'N'), "Kéri a file törlését?", {}, import},
      {"a file outside the folder refused", refused(outside), "Csak az import mappa .xml állománya törölhető.", {}, import},
      {"a file of the folder not .xml refused", refused(text), "Csak az import mappa .xml állománya törölhető.", {},
       import},
      {"a link in the folder to a file outside refused", refused(link), "Csak az import mappa .xml állománya törölhető.",
       {}, import},
      {"a folder chosen in the chooser and stored",
       [this] {
         framework::CEGINFOKEZEL("szla_path", "");
         backend().keys({K_DOWN, K_DOWN, K_ENTER, K_ENTER});
         backend().type("szamlak");
         backend().keys({K_ENTER, rt::term::K_F10, K_ESC});
       },
       "Válassza ki a .xml állományok tárolási helyét.", {"ceginfo.dbf"},
       rt::core::utf8_to_cp852((home() / "szamlak").string())},
      {"the help text of the default posting codes", [this] { backend().keys({K_DOWN, K_DOWN, K_DOWN, K_ENTER, K_ESC, K_ESC}); },
       "Az importált számlák tételeinek alapértelmezett", {}, import},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const stdfs::path& p : {old, outside, text}) std::ofstream(p) << "<szamlak/>";
    stdfs::remove(link);
    stdfs::create_symlink(outside, link);
    framework::CEGINFOKEZEL("szla_path", import);
    const std::size_t from = backend().frame_count();
    const auto before = posting::testing::file_bytes(dir());
    c.keys();
    SZLAIMP();
    EXPECT_EQ(backend().remaining(), 0u) << backend().unread();
    EXPECT_TRUE(backend().showed_since(from, c.shown)) << c.shown;
    EXPECT_EQ(changed(before, posting::testing::file_bytes(dir())), c.changed);
    EXPECT_EQ(framework::CEGINFOKEZEL("szla_path"), c.stored);
    EXPECT_TRUE(stdfs::exists(outside));
  }
}


//! One invoice of an export to "Adószámos Kft." (found by its tax number, no partner form):
//! its items {name, net, rate, VAT, gross}; a number, date or payment left empty is left out.
struct Minta {
  std::string szam, kelte, fizmod, penznem, tipus;
  std::vector<std::array<std::string, 5>> tetelek;
};

std::string export_of(const std::vector<Minta>& szamlak) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<szamlak><export_datuma>2025-03-14</export_datuma><export_szla_db>" +
                    std::to_string(szamlak.size()) + "</export_szla_db>";
  for (const Minta& m : szamlak) {
    xml += "<szamla><szamlakibocsato><nev>Kibocsátó Kft.</nev></szamlakibocsato><szlasorszam>" + m.szam +
           "</szlasorszam><szlatipus>" + m.tipus + "</szlatipus><szladatum>" + m.kelte + "</szladatum><teljdatum>" +
           (m.kelte.empty() ? "2025-03-01" : m.kelte) + "</teljdatum><fiz_mod>" + m.fizmod + "</fiz_mod><penznem>" +
           m.penznem + "</penznem><vevo><nev>Adószámos Kft.</nev><adoszam>12345676-2-41</adoszam></vevo>";
    if (m.tipus == "4") xml += "<modosito_szla><eredeti_sorszam>R-1</eredeti_sorszam></modosito_szla>";
    for (const auto& t : m.tetelek)
      xml += "<termek_szolgaltatas_tetelek><termeknev>" + t[0] + "</termeknev><nettoar>" + t[1] + "</nettoar><adokulcs>" +
             t[2] + "</adokulcs><adoertek>" + t[3] + "</adoertek><bruttoar>" + t[4] + "</bruttoar></termek_szolgaltatas_tetelek>";
    xml += "</szamla>";
  }
  return xml + "</szamlak>\n";
}

// The review of an invoice by keys: F1 sets the header's values, Enter the posting code of a row
// or of every row from the sum row, F10 stops with its message and writes nothing, or posts.
TEST_F(SzlaimportScreenTest, TheReviewByKeys) {
  const std::array<std::string, 5> tetel = {"Áru", "1000", "0.27", "270", "1270"}, otos = {"Könyv", "100", "0.05", "5", "105"};
  const std::vector<Minta> szamlak = {
      {"K-FIZ", "2025-03-01", "Csekk", "HUF", "1", {tetel}},
      {"K-FEJ", "", "Átutalás", "HUF", "1", {tetel}},
      {"K-DEV", "2025-03-01", "Átutalás", "EURO", "1", {tetel}},
      {"K-ARF", "2025-03-01", "Átutalás", "EUR", "1", {tetel}},
      {"K-NINCS", "2025-03-01", "Átutalás", "HUF", "1", {}},
      {"K-NAGY", "2025-03-01", "Átutalás", "HUF", "1",
       {{"Sok", "999999999999", "0", "0", "999999999999"}, {"Még", "999999999999", "0", "0", "999999999999"}}},
      {"K-LEZART", "2023-06-01", "Átutalás", "HUF", "1", {tetel}},
      {"K-JOVO", "2025-04-01", "Átutalás", "HUF", "1", {tetel}},
      {"K-ALSZ", "2025-03-01", "Átutalás", "HUF", "1", {tetel}},
      {"K-STORNO", "2025-03-01", "Átutalás", "HUF", "4", {tetel}},
      {"K-KORAI", "2022-06-01", "Átutalás", "HUF", "1", {tetel}},
      {"K-SOR", "2025-03-01", "Átutalás", "HUF", "1", {tetel, otos}},
      {"K-OSSZ", "2025-03-01", "Átutalás", "HUF", "1", {tetel, otos}},
      {"K-ELLEN", "2025-03-01", "Átutalás", "HUF", "1", {tetel, {"Visszáru", "-100", "0.27", "-27", "-127"}}},
  };
  const stdfs::path file = folder() / "szamlak.xml";
  std::ofstream(file) << export_of(szamlak);
  // The entries of invoice `szam`, each its rate code, payment method and lines: "27 A T 311 1270 K 911 1000 K 467 270".
  const auto entries = [this](const std::string& szam) {
    std::vector<std::string> out;
    for (const auto& r : rows("tetel")) {
      if (r.at("BIZSZAM") != szam) continue;
      std::string e = r.at("AFAKULCS") + " " + r.at("FIZMOD");
      for (const char* side : {"tart", "kov"})
        for (const posting::testing::Line& l : lines(side, r.at("TAZON")))
          e += std::string(" ") + (side[0] == 't' ? "T " : "K ") + l.szamla + " " + rt::core::alltrim(rt::core::str(l.ertek, 15, 0));
      out.push_back(e);
    }
    return out;
  };
  struct Case {
    std::string what;
    std::size_t at;            // the invoice's position in the list
    std::vector<int> keys;     // in the review
    std::string shown;         // a row of some screen of the review (UTF-8)
    std::vector<std::string> posted;  // its entries (entries()); none: every file as it was
  };
  const std::string ures = "Hiányzó fizetési mód.";
  const std::vector<Case> cases = {
      {"no payment method", 1, {K_F10, K_ENTER}, ures, {}},
      {"no issue date", 2, {K_F10, K_ENTER}, "A bizonylat fej adatai hiányosak.", {}},
      {"a currency not of three letters", 3, {K_F10, K_ENTER}, "Érvénytelen devizanem a számlában: EURO", {}},
      {"the rate emptied by F1", 4, {K_F1, K_ENTER, K_ENTER, K_ENTER, '0', K_ENTER, K_ENTER, K_ENTER, K_F10, K_ENTER},
       "Hiányzó árfolyam.", {}},
      {"no item", 5, {K_F10, K_ENTER}, "A számlának nincs tételsora, nem könyvelhető.", {}},
      {"an amount too wide for the lines", 6, {K_F10, K_ENTER},
       "A számla összege nem fér el a könyvelési mezőkben: 1999999999998.00", {}},
      {"a posting date in a closed year", 7, {K_F10, K_ENTER}, "Lezárt üzleti év, nem adható.", {}},
      {"a posting date after today", 8, {K_F10, K_ENTER}, "A megadott dátum nagyobb, mint a napi dátum.", {}},
      {"a code on a subdivided account from the sum row", 9, {K_ENTER, '0', '0', '4', K_ENTER, K_ENTER, K_F10, K_ENTER},
       "A(z) 004 kontirkód 3 főkönyvi számlája nem könyvelhető.", {}},
      {"a cancelling invoice not posted on N", 10, {K_F10, 'N'},
       "Érvénytelenítő számla, kontirozáskor az eredeti számlára a Storno funckiót kellene hívni.", {}},
      {"a posting date before the first year", 11, {K_F10, K_ENTER},
       "Ez a dátum nem fogadható el, kisebb mint a rendszerben kezelt legkorábbi év.", {}},
      {"F1 sets the payment method, then F10 posts", 1, {K_F10, K_ENTER, K_F1, K_ENTER, K_ENTER, K_ENTER, K_ENTER, 'A', K_ENTER, K_F10},
       ures, {"27 A T 311 1270 K 911 1000 K 467 270"}},
      {"Enter on an item row: its code alone", 12, {K_UP, K_ENTER, '0', '0', '3', K_ENTER, K_ENTER, K_F10}, "Kkód",
       {"27 A T 311 1270 K 911 1000 K 467 270", "05 A T 311 105 K 911 105"}},
      {"Enter on the sum row: the code of every row", 13, {K_ENTER, '0', '0', '2', K_ENTER, K_ENTER, K_F10}, "Tételsor összesen:",
       {"27 A T 311 1270 K 911 1270 K 912 0", "05 A T 311 105 K 911 105 K 912 0"}},
      {"items of opposite sign under one code: the warning read, then posted as one", 14, {K_F10, K_ENTER},
       "Ellenkező előjelű számla tételsorhoz azonos kontirkód került meghatározásra,", {"27 A T 311 1143 K 911 900 K 467 243"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t from = backend().frame_count();
    const auto before = posting::testing::file_bytes(dir());
    to_the_list(file);
    for (std::size_t i = 1; i < c.at; ++i) backend().keys({K_DOWN});
    backend().keys({K_ENTER});
    backend().keys(c.keys);
    if (c.posted.empty()) {
      // Out of the review, the list (its last invoice's note), the menu.
      backend().keys({K_ESC});
      if (c.at == szamlak.size()) backend().keys({K_ENTER});
      backend().keys({K_ESC, 'I', K_ESC});
      SZLAIMP();
      EXPECT_EQ(backend().remaining(), 0u) << backend().unread();
      EXPECT_EQ(changed(before, posting::testing::file_bytes(dir())), std::set<std::string>{});
    } else {
      // Posted: the review of its entries waits for the user, where the script ends.
      EXPECT_THROW(SZLAIMP(), rt::term::ScriptExhausted);
    }
    EXPECT_TRUE(backend().showed_since(from, c.shown)) << c.shown;
    EXPECT_EQ(entries(szamlak[c.at - 1].szam), c.posted);
  }
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
}

// The hand-written sample posted whole by keys, one invoice a run (each run ends where the review
// of its entries waits for the user); its v_szlafej and v_szlatet rows as an independent reader
// (python3-dbfread) sees them equal what python's own XML reader takes from the file.
TEST_F(SzlaimportScreenTest, TheSampleImportedByKeysIsStoredAsPythonReadsTheFile) {
  const stdfs::path sample = stdfs::path(VORN_SOURCE_DIR) / "tests/currency/data/szamla_import_minta.xml";
  struct Invoice {
    std::string szam;
    std::vector<int> keys;  // from Enter on it in the list
  };
  const std::vector<Invoice> invoices = {
      {"MINTA-2025-001", {K_ENTER, K_F10}},
      {"MINTA-2025-002", {K_ENTER, K_ESC, K_F10}},       // a new buyer: the partner form left as shown
      {"MINTA-2025-003", {K_ENTER, K_F10, 'I'}},         // cancelling: posted on I
      {"MINTA-2025-004", {K_ENTER, K_ESC, K_F10}},
  };
  for (std::size_t at = 0; at < invoices.size(); ++at) {
    SCOPED_TRACE(invoices[at].szam);
    to_the_list(sample);
    for (std::size_t i = 0; i < at; ++i) backend().keys({K_DOWN});
    backend().keys(invoices[at].keys);
    EXPECT_THROW(SZLAIMP(), rt::term::ScriptExhausted);
    ASSERT_EQ(count("v_szlafej", "BIZSZAM", invoices[at].szam), 1);
  }
  framework::DBCLOSE();
  std::string out;
  EXPECT_TRUE(support::shell_output("/usr/bin/python3 " + std::string(VORN_SOURCE_DIR) + "/tests/currency/szlaimport_minta.py " +
                                        sample.string() + " " + dir().string() + " 2>&1",
                                    &out))
      << out;
  EXPECT_EQ(out, "");
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
}
// The mark of an imported invoice in the list after what the books did to it since, and
// whether Enter on it asks before the review: a reversal leaves its v_szlafej row ("*") but no
// live entry to name, so the review opens at once; the deletion of its only entry takes the row
// along (blank); the deletion of one of two entries keeps "*" and the question names the other.
TEST_F(SzlaimportScreenTest, TheMarkAndTheQuestionAfterAReversalOrADeletion) {
  const std::array<std::string, 5> tetel = {"Áru", "1000", "0.27", "270", "1270"}, otos = {"Könyv", "100", "0.05", "5", "105"};
  const auto reverse = [this](const std::string& id) {
    stand_on(id);
    posting::StornoAdat st = posting::storno_alap();
    st.kelte = st.konyveles = "20250305";
    ASSERT_TRUE(posting::storno_engedelyezett()) << id;
    ASSERT_TRUE(posting::storno_rogzit(st, [](const std::string&) {})) << id;
    framework::DBCLOSE("TEST");
  };
  const auto remove = [this](const std::string& id) {
    stand_on(id);
    ASSERT_TRUE(posting::BIZTORL()) << id;
    framework::DBCLOSE("TEST");
  };
  struct Case {
    std::string what;
    Minta szamla;
    std::function<void(const std::vector<std::string>& ids)> since;  // on the invoice's entries
    std::string jel;                                                  // the mark in the list
    int asked;      // the entry the question names (its position among the invoice's entries), -1: none
    int v_szlafej;  // the invoice's v_szlafej rows then
  };
  const std::vector<Case> cases = {
      {"imported, nothing since", {"J-1", "2025-03-01", "Átutalás", "HUF", "1", {tetel}}, [](const auto&) {}, "*", 0, 1},
      {"its entry reversed", {"J-2", "2025-03-01", "Átutalás", "HUF", "1", {tetel}},
       [&](const auto& ids) { reverse(ids[0]); }, "*", -1, 1},
      {"its entry deleted", {"J-3", "2025-03-01", "Átutalás", "HUF", "1", {tetel}},
       [&](const auto& ids) { remove(ids[0]); }, " ", -1, 0},
      {"the first of its two entries deleted", {"J-4", "2025-03-01", "Átutalás", "HUF", "1", {tetel, otos}},
       [&](const auto& ids) { remove(ids[0]); }, "*", 1, 1},
      {"the second of its two entries reversed", {"J-5", "2025-03-01", "Átutalás", "HUF", "1", {tetel, otos}},
       [&](const auto& ids) { reverse(ids[1]); }, "*", 0, 1},
  };
  const auto entries = [this](const std::string& szam) {
    std::vector<std::string> out;
    for (const auto& r : rows("tetel"))
      if (r.at("BIZSZAM") == szam) out.push_back(r.at("TAZON"));
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const stdfs::path file = folder() / (c.szamla.szam + ".xml");
    std::ofstream(file) << export_of({c.szamla});
    to_the_list(file);
    backend().keys({K_ENTER, K_F10});
    EXPECT_THROW(SZLAIMP(), rt::term::ScriptExhausted);
    const std::vector<std::string> ids = entries(c.szamla.szam);
    ASSERT_EQ(ids.size(), c.szamla.tetelek.size());
    c.since(ids);

    // The list again: Enter on the invoice, "N" to the question or Esc out of the review, the
    // note of the list's end, then out of the list (a list not all "*" asks first) and the menu.
    const std::size_t from = backend().frame_count();
    to_the_list(file);
    backend().keys({K_ENTER, c.asked >= 0 ? 'N' : K_ESC, K_ENTER, K_ESC});
    if (c.jel != "*") backend().keys({'I'});
    backend().keys({K_ESC});
    SZLAIMP();
    EXPECT_EQ(backend().remaining(), 0u) << backend().unread();
    const std::string row = framework::KOZEP(c.jel, 9) + " " + c.szamla.szam + std::string(30 - c.szamla.szam.size(), ' ');
    EXPECT_TRUE(backend().showed_since(from, row)) << "the mark \"" << c.jel << "\"";
    const std::string question = "A számla már le van könyvelve (tétel: ";
    if (c.asked >= 0) {
      EXPECT_TRUE(backend().showed_since(from, question + ids[static_cast<std::size_t>(c.asked)] + ")."));
    } else {
      EXPECT_FALSE(backend().showed_since(from, question));
    }
    EXPECT_EQ(backend().showed_since(from, "Tételsor összesen:"), c.asked < 0) << "the review opened";
    EXPECT_EQ(count("v_szlafej", "BIZSZAM", c.szamla.szam), c.v_szlafej);
  }
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
}
//! A headless screen that keeps the screen at which the script ran out: where the program
//! stood when the user stopped typing.
class LastWaitScreen : public framework::testing::RecordingBackend {
 public:
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout.count() > 0 && remaining() == 0) at_end = lines();
    return RecordingBackend::read_event(timeout);
  }
  bool shown_at_end(const std::string& utf8) const {
    for (const std::string& row : at_end)
      if (row.find(utf8) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> at_end;
};

//! The import as its user reaches it: the company menu of the posting test company with the
//! program's wiring (shell/wiring.h: Alt-I of the journal browse, the entry review's real entry
//! run), a user holding every right, on a screen that keeps where the script ended.
class SzlaimportMenuTest : public SzlaimportScreenTest {
 protected:
  SzlaimportMenuTest()
      : screen_(new LastWaitScreen()),
        terminal_(std::unique_ptr<rt::term::Backend>(screen_)),
        terminal_scope_(terminal_),
        login_scope_(login_) {
    login_.DKOD = "01";
    login_.DJOG = std::string(30, '1');
    login_.kind = services::LoginKind::user;
    shell::install_all_entry_points();
    konyveles().naplo.clear();
  }
  void TearDown() override {
    SzlaimportScreenTest::TearDown();
    EXPECT_EQ(screen_->remaining(), 0u) << "script steps never read: " << screen_->unread();
  }
  LastWaitScreen& screen() { return *screen_; }

 private:
  LastWaitScreen* screen_;  // owned by the terminal
  rt::term::Terminal terminal_;
  rt::term::TerminalScope terminal_scope_;
  services::LoginState login_;
  services::LoginStateScope login_scope_;
};

// From the company menu: "1 - Könyvelés", the sales journal, Alt-I, the import menu, the sample
// chosen, the question and the date, Enter on its first invoice, the review and F10; then the
// review of its two entries through the real entry run, the invoice list, the import menu, and
// the journal browse, where the script ends.
TEST_F(SzlaimportMenuTest, TheSampleIsPostedFromTheCompanyMenuThroughTheEntryReview) {
  const stdfs::path sample = stdfs::path(VORN_SOURCE_DIR) / "tests/currency/data/szamla_import_minta.xml";
  const std::size_t before = rows("tetel").size();
  LastWaitScreen& s = screen();
  s.type("1");
  s.keys({K_ENTER});  // "1 - Könyvelés"
  s.type("E00");
  s.keys({K_ENTER});  // the sales journal's browse
  s.keys({rt::term::K_ALT_I, K_ENTER});  // the import menu: "Könyvelésre file-t választ"
  s.type(sample.string());
  s.keys({K_ENTER, K_ENTER, 'I', K_ENTER});  // the chooser, the schema's note, the question, the date
  s.keys({K_ENTER, K_F10});                   // the first invoice reviewed and posted
  // The first entry: its line editor left, the note of the missing return row, the return rows
  // (the proposed one kept); saved, it completes the other, whose editor is only left.
  s.keys({K_ENTER, K_ESC, K_ESC, K_ESC});
  s.keys({K_DOWN, K_ENTER, K_ESC});
  s.keys({K_ESC});       // the entries all reviewed: the invoice list
  s.keys({K_ESC, 'I'});  // out of it, three invoices left
  s.keys({K_ESC});       // out of the import menu: the journal browse
  EXPECT_THROW(shell::cegmenu::CEGMENU(), rt::term::ScriptExhausted);
  for (const char* shown : {"Számla import", "Kimenő számlák importja", "Kimenő számla import kontirozás",
                            "A könyvelési tételhez az ÁFA miatt min. egy áfa sort hozzá kell rendelni. (Fejrész)"})
    EXPECT_TRUE(s.ever_showed(shown)) << shown;

  std::vector<std::map<std::string, std::string>> made;
  for (const auto& r : rows("tetel"))
    if (r.at("BIZSZAM") == "MINTA-2025-001") made.push_back(r);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(rows("tetel").size(), before + 2);
  const std::string a = made[0].at("TAZON"), b = made[1].at("TAZON"), szazon = made[0].at("SZAZON");
  EXPECT_EQ(lines("tart", a), (std::vector<Line>{{"311", 12700}}));
  EXPECT_EQ(lines("kov", a), (std::vector<Line>{{"911", 10000}, {"467", 2700}}));
  EXPECT_EQ(lines("tart", b), (std::vector<Line>{{"311", 2100}}));
  EXPECT_EQ(lines("kov", b), (std::vector<Line>{{"911", 2000}, {"467", 100}}));
  for (const auto& r : made) {
    EXPECT_EQ(r.at("SZAZON"), szazon);
    EXPECT_EQ(r.at("AFAMOD"), "EB");
    EXPECT_NE(r.at("AFASOR1"), "") << r.at("TAZON") << ": the return row the review gave it";
  }
  EXPECT_EQ(count("v_szlafej", "BIZSZAM", "MINTA-2025-001"), 1);
  EXPECT_EQ(field("v_szlafej", szazon, "BIZSZAM"), "MINTA-2025-001");
  EXPECT_EQ(count("v_szlatet", "SZAZON", szazon), 2);
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
  // Where the script ended: the journal's browse with both entries, nothing of the import over it.
  EXPECT_TRUE(s.shown_at_end("Könyvelés Napló: Vevő számlák"));
  EXPECT_TRUE(s.shown_at_end("[Kimenő számlák importálása(Alt-I)]"));
  for (const std::string& id : {a, b})
    EXPECT_TRUE(s.shown_at_end(id + " │ 2025.01.10 │ 2025.01.10 │ Belföldi értékesítés │ MINTA-2025-001")) << id;
  EXPECT_FALSE(s.shown_at_end("Kimenő számla import kontirozás"));
  EXPECT_FALSE(s.shown_at_end("Kimenő számlák importja"));
}

}  // namespace
}  // namespace currency
