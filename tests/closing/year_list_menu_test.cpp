// "7 - Éves nyitás és zárás" from the company menu by keys: the year list's refusals, locking
// and unlocking a closing, deleting an opening, the views' refusals and the leaving rule, each
// checked on the screens and in the tables the program leaves.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "../reports/report_reading_backend.h"
#include "reports/foktablakez.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/strfn.h"
#include "services/ujfokpr_lista.h"
#include "shell_fixture.h"

namespace closing {
namespace {

using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F2;
using rt::term::K_F3;
using rt::term::K_F4;
using rt::term::K_F6;
using rt::term::K_F8;
using rt::term::K_F9;
using rt::term::K_F10;
using rt::term::K_UP;

using Row = std::map<std::string, std::string>;

class YearListMenuTest : public shell::testing::ShellTest {
 protected:
  explicit YearListMenuTest(std::string rights = std::string(30, '1')) {
    log_in_without_window(rights);
    add_company("EVV", "Évvége Kft.");
    add_company_rows("EVV", "szamla", {{{"KOD", "911"}, {"NEV", "Belföldi értékesítés"}},
                                       {{"KOD", "491"}, {"NEV", "Nyitó mérleg"}, {"EREDETI", "491"}},
                                       {{"KOD", "492"}, {"NEV", "Záró mérleg"}, {"EREDETI", "492"}},
                                       {{"KOD", "493"}, {"NEV", "Eredmény"}, {"EREDETI", "493"}}});
  }
  void years(const std::vector<std::vector<std::string>>& rows) {
    std::vector<Row> out;
    for (const auto& r : rows) out.push_back({{"EV", r[0]}, {"NYITAS", r[1]}, {"ZARAS", r[2]}});
    add_company_rows("EVV", "evek", out);
  }
  //! An opening (jel 1) or closing (jel 2) posting of `year`, listed as the year end lists it,
  //! with its turnovers on the accounts.
  void listed(const std::string& id, const std::string& year, int jel, const std::string& debit,
              const std::string& credit, const std::string& amount) {
    add_company_rows("EVV", "ev_azon", {{{"EV", year}, {"JEL", std::to_string(jel)}, {"TAZON", id}}});
    add_company_rows("EVV", "tetel", {{{"TAZON", id}, {"NAPLO", "V00"}, {"KONYVTIPUS", jel == 1 ? "N" : "Z"},
                                       {"KELTE", year + (jel == 1 ? "0101" : "1231")},
                                       {"KONYVELES", year + (jel == 1 ? "0101" : "1231")}, {"DNEM", "HUF"},
                                       {"SZOVEG", jel == 1 ? "Nyitó mérleg" : "Záró mérleg"}}});
    add_company_rows("EVV", "tart", {{{"TAZON", id}, {"SZAMLA", debit}, {"ERTEK", amount}}});
    add_company_rows("EVV", "kov", {{{"TAZON", id}, {"SZAMLA", credit}, {"ERTEK", amount}}});
  }
  //! From the company menu into the year list, the keys, then out of the program.
  void year_list(const std::vector<int>& inside, bool list_opens = true) {
    enter_list();
    keys(inside);
    leave_list(list_opens);
  }
  void enter_list() {
    open_company("EVV");
    type("7");
    keys({K_ENTER});
  }
  void leave_list(bool list_opens = true) {
    if (list_opens) keys({K_ESC});  // the year list
    keys({K_ESC});                  // the company menu
    leave();
  }
  std::vector<Row> live(const std::string& table) {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir() / "EVV" / (table + ".dbf"), "LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    std::vector<Row> out;
    for (area.go_top(); !area.eof(); area.skip()) {
      if (area.deleted()) continue;
      Row r;
      for (const char* f : {"EV", "NYITAS", "ZARAS", "TAZON", "SZAMLA", "T_FT", "K_FT", "KOD"}) {
        if (area.field_pos(f) < 0) continue;
        const rt::core::Value v = area.get(f);
        r[f] = v.is_number() ? std::to_string(v.as_number()) : rt::core::alltrim(v.as_text());
      }
      out.push_back(r);
    }
    ws.close(ws.current_number());
    return out;
  }
  std::string zaras(const std::string& year) {
    for (const Row& r : live("evek"))
      if (r.at("EV") == year) return r.at("ZARAS");
    return "(no row)";
  }
  std::vector<std::string> ids(const std::string& table) {
    std::vector<std::string> out;
    for (const Row& r : live(table)) out.push_back(r.at("TAZON"));
    return out;
  }
  double turnover(const std::string& account, const std::string& field) {
    for (const Row& r : live("szamla"))
      if (r.at("KOD") == account) return std::stod(r.at(field).empty() ? "0" : r.at(field));
    return -1;
  }
};

TEST_F(YearListMenuTest, EmptyYearsAreRefused) {
  year_list({K_ENTER}, false);
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Üres állomány."));
  EXPECT_TRUE(ever_showed("Könyveléshez először min. az induló évet meg kell határozni (Szerviz feladatok)"));
}

// A half-made year end blocks the list until the database check has mended it: a closing
// listed while the last year is not locked, and a last year without its opening day after a
// locked year.
struct InterruptedCase {
  std::vector<std::vector<std::string>> years;
  int jel;
  std::string year;
  std::string message;
};
class InterruptedYearEndTest : public YearListMenuTest, public ::testing::WithParamInterface<InterruptedCase> {};

TEST_P(InterruptedYearEndTest, IsRefused) {
  const InterruptedCase& c = GetParam();
  years(c.years);
  listed("000007", c.year, c.jel, c.jel == 2 ? "911" : "384", c.jel == 2 ? "493" : "491", "500");
  year_list({K_ENTER}, false);
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed(c.message)) << c.message;
  EXPECT_TRUE(ever_showed("Kérem futtassa le az adatbázis ellenőrzése programot!"));
  EXPECT_TRUE(ever_showed("Addig nem tudja a menüpontot indítani."));
  EXPECT_EQ(ids("tetel"), std::vector<std::string>{"000007"}) << "the refusal changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Markers, InterruptedYearEndTest,
    ::testing::Values(
        InterruptedCase{{{"2024", "20240101", ""}}, 2, "2024", "Az évvégi zárás folyamata nem futott le teljesen."},
        InterruptedCase{{{"2024", "20240101", "????????"}}, 2, "2024", "Az évvégi zárás folyamata nem futott le teljesen."},
        InterruptedCase{{{"2024", "20240101", "20250110"}, {"2025", "", ""}}, 1, "2025",
                        "A nyitó mérleg készítése nem futott le teljesen."}));

// A closing with nothing to post leaves "????????" without listed postings: the list opens on
// it, and leaving it without a lock opens the year again.
TEST_F(YearListMenuTest, TheListShowsTheYearsTheBoxAndAClosedYearsQuestionMarks) {
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", "????????"}});
  listed("000007", "2023", 2, "911", "493", "500");
  year_list({});
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::size_t n = first_wait_showing("F6 - Zárás lezárása / feloldása");
  if (n >= wait_count())
    for (std::size_t i = 0; i < wait_count(); ++i)
      for (const auto& r : wait(i)) std::cerr << i << "|" << rt::core::cp852_to_utf8(r) << "\n";
  ASSERT_LT(n, wait_count());
  EXPECT_TRUE(shows(n, "Üzleti év"));
  EXPECT_TRUE(shows(n, "2023.01.01"));
  EXPECT_TRUE(shows(n, "2024.01.15"));
  EXPECT_TRUE(shows(n, "????.??.??"));
  EXPECT_TRUE(shows(n, "[Kiválaszt(Enter)]"));
  EXPECT_TRUE(shows(n, "F10- Táblázatok nyomtatása"));
  EXPECT_TRUE(shows(n, "F8 - Eredmény  és zárás megtekintése"));
  EXPECT_EQ(zaras("2024"), "");
  EXPECT_EQ(zaras("2023"), "20240115");
  EXPECT_EQ(ids("tetel"), std::vector<std::string>{"000007"}) << "a locked year's closing stays";
}

// 2023 locked, 2024 open; the cursor starts on 2023.
struct RefusedKey {
  std::vector<int> keys;
  std::string message;
};
class RefusedKeyTest : public YearListMenuTest, public ::testing::WithParamInterface<RefusedKey> {};

TEST_P(RefusedKeyTest, ShowsItsTextAndChangesNothing) {
  const RefusedKey& c = GetParam();
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
  year_list(c.keys);
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed(c.message.substr(0, c.message.find(';')))) << c.message;
  EXPECT_EQ(zaras("2023"), "20240115");
  EXPECT_EQ(zaras("2024"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RefusedKeyTest,
    ::testing::Values(RefusedKey{{K_F3, K_ENTER}, "Záró mérleg készült az adott évre, a  nyitó mérleg nem törölhető."},
                      RefusedKey{{K_DOWN, K_F4, K_ENTER}, "Nincs felvéve könyvelési tétel."},
                      RefusedKey{{K_DOWN, K_F8, K_ENTER}, "Az adott üzleti évnek nem készült zárás."},
                      RefusedKey{{K_DOWN, K_F6, K_ENTER}, "Az adott évre nem készült záró mérleg."},
                      RefusedKey{{K_F8, K_ENTER}, "Nincs felvéve könyvelési tétel."},
                      RefusedKey{{K_DOWN, K_F2, K_ENTER}, "Nem lehet nyitó mérleget készíteni."}));

TEST_F(YearListMenuTest, F4WithoutAnOpeningDayIsRefused) {
  years({{"2024", "", ""}});
  year_list({K_F4, K_ENTER});
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Nincs elkészítve a nyitó mérleg."));
}

TEST_F(YearListMenuTest, F9OffersTheOpeningAnalyticsUntilEsc) {
  years({{"2024", "20240101", ""}});
  // Each row opens its kind's opening invoices; the pick list comes back after them.
  year_list({K_F9, K_ENTER, K_ESC, K_DOWN, K_ENTER, K_ESC, K_ESC});
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Vevő nyitó analitika"));
  EXPECT_TRUE(ever_showed("Szállító nyitó analitika"));
  EXPECT_TRUE(ever_showed("Nyitó analitika rögzítése - VEVŐ"));
  EXPECT_TRUE(ever_showed("Nyitó analitika rögzítése - SZÁLLÍTÓ"));
}

TEST_F(YearListMenuTest, F6LocksAClosingThatThenSurvivesLeaving) {
  years({{"2024", "20240101", "????????"}});
  enter_list();
  keys({K_F6});
  type("20250110");
  keys({K_ENTER});
  leave_list();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Lezárás dátuma:"));
  EXPECT_EQ(zaras("2024"), "20250110");
}

TEST_F(YearListMenuTest, ALockDateBeforeTheBusinessYearIsRefusedByTheField) {
  years({{"2024", "20240101", "????????"}});
  enter_list();
  keys({K_F6});
  type("20230110");
  keys({K_ENTER, K_ESC});
  leave_list();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_EQ(zaras("2024"), "") << "not locked, so leaving opened the year again";
}

TEST_F(YearListMenuTest, UnlockIsRefusedWhenTheNextYearIsClosed) {
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", "20250110"}});
  listed("000007", "2024", 1, "384", "491", "300");
  listed("000008", "2024", 2, "911", "493", "500");
  year_list({K_F6, K_ENTER});
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Nem oldható fel a zárás a kért évre, mert a következő év lezárt."));
  EXPECT_EQ(zaras("2023"), "20240115");
  EXPECT_EQ(zaras("2024"), "20250110");
}

TEST_F(YearListMenuTest, UnlockRemovesAnOpenNextYearWithItsOpeningAndCurrencyBalances) {
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
  listed("000007", "2024", 1, "384", "491", "300");
  add_company_rows("EVV", "devnyito", {{{"EV", "2024"}, {"SZAMLA", "384"}}});
  // Unlocked, then locked again before leaving, so that the closing of 2023 stays.
  enter_list();
  keys({K_F6});
  type("I");
  keys({K_ENTER});  // the currency balances' notice
  keys({K_UP, K_F6});
  type("20240120");
  keys({K_ENTER});
  leave_list();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Ha kéri a zárás feloldását a következő év nyitó mérlegét törölnöm kell."));
  EXPECT_TRUE(ever_showed("A nyitó mérleg törlésével párhuzamosan, a deviza nyitó pénzkészlet is törlésre kerül."));
  EXPECT_EQ(zaras("2023"), "20240120");
  EXPECT_EQ(zaras("2024"), "(no row)");
  EXPECT_TRUE(ids("tetel").empty());
  EXPECT_TRUE(ids("tart").empty());
  EXPECT_TRUE(live("devnyito").empty());
  EXPECT_TRUE(ids("ev_azon").empty());
  // The fixture leaves the turnovers at zero: a removed line shows as its amount taken off.
  EXPECT_EQ(turnover("384", "T_FT"), -300);
  EXPECT_EQ(turnover("491", "K_FT"), -300);
}

TEST_F(YearListMenuTest, UnlockAnsweredNoChangesNothing) {
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
  listed("000007", "2024", 1, "384", "491", "300");
  enter_list();
  keys({K_F6});
  type("N");
  leave_list();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_EQ(zaras("2023"), "20240115");
  EXPECT_EQ(zaras("2024"), "");
  EXPECT_EQ(ids("tetel"), std::vector<std::string>{"000007"});
}

TEST_F(YearListMenuTest, F3RemovesAnOpenYearsOpeningAndRow) {
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
  listed("000007", "2024", 1, "384", "491", "300");
  listed("000009", "2023", 1, "384", "491", "100");
  enter_list();
  keys({K_DOWN, K_F3, K_ENTER});
  type("I");
  leave_list();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Amennyiben az előző évet már archiválta,"));
  EXPECT_TRUE(ever_showed("Kéri a nyitó mérleg törlését?"));
  EXPECT_EQ(zaras("2024"), "(no row)");
  EXPECT_EQ(ids("tetel"), std::vector<std::string>{"000009"});
  EXPECT_EQ(ids("ev_azon"), std::vector<std::string>{"000009"});
  EXPECT_EQ(turnover("384", "T_FT"), -300) << "only the removed year's line is taken off";
}

TEST_F(YearListMenuTest, F4ShowsTheOpeningPostings) {
  years({{"2024", "20240101", ""}});
  listed("000007", "2024", 1, "384", "491", "300");
  year_list({K_F4, K_ESC});
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_FALSE(ever_showed("Nincs felvéve könyvelési tétel."));
  const std::size_t n = first_wait_showing("Nyitó mérleg megtekintése]");
  ASSERT_LT(n, wait_count());
  EXPECT_TRUE(shows(n, "000007"));
  EXPECT_TRUE(shows(n, "2024.01.01"));
  EXPECT_TRUE(shows(n, "[Kontirozás megtekint(Enter)]"));
  EXPECT_TRUE(shows(n, "[Notesz(F11)]"));
  EXPECT_TRUE(shows(n, "Év : 2024"));
  EXPECT_TRUE(shows(n, "Bizonylat szám"));
  EXPECT_TRUE(shows(n, "491"));
  EXPECT_FALSE(shows(n, "[Új sor(Ins)]")) << "the line display draws only";
}

class YearListWithoutRightTest : public YearListMenuTest {
 protected:
  YearListWithoutRightTest() : YearListMenuTest(std::string(11, '1') + "2" + std::string(18, '1')) {}
};

TEST_F(YearListWithoutRightTest, F6NeedsTheFullYearEndRight) {
  years({{"2024", "20240101", "????????"}});
  year_list({K_F6, K_ENTER});
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Hiányzó jogosultság a programrész használatára."));
  EXPECT_EQ(zaras("2024"), "");
}

// F2 opens the year after the last, locked one: the window proposes its first day, Enter
// accepts it, and each closing posting on 492 comes back as an opening posting.
TEST_F(YearListMenuTest, F2OpensTheNextYearFromTheLockedClosing) {
  years({{"2024", "20240101", "20250110"}});
  listed("000007", "2024", 2, "492", "384", "500");
  listed("000008", "2024", 2, "911", "493", "300");
  year_list({K_F2, K_ENTER});
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::size_t n = first_wait_showing("Nyitómérleg dátuma:");
  ASSERT_LT(n, wait_count());
  EXPECT_TRUE(shows(n, "2025.01.01")) << "the first day of the new business year";
  EXPECT_TRUE(shows(n, "2025"));
  bool opened = false;
  for (const Row& r : live("evek"))
    if (r.at("EV") == "2025") opened = r.at("NYITAS") == "20250101" && r.at("ZARAS").empty();
  EXPECT_TRUE(opened);
  const std::vector<std::string> entries = ids("tetel");
  ASSERT_EQ(entries.size(), 3u) << "one opening posting, none for the transfer";
  EXPECT_EQ(ids("ev_azon"), (std::vector<std::string>{"000007", "000008", entries[2]}));
  // The closing credited 384 against 492: the opening debits it against 491.
  EXPECT_EQ(turnover("384", "T_FT"), 500);
  EXPECT_EQ(turnover("491", "K_FT"), 500);
}

TEST_F(YearListMenuTest, F2RefusesAYearAfterTheCurrentOneAtRow24) {
  const rt::core::FixedToday today(rt::core::stod("20250601"));
  years({{"2025", "20250101", "20260110"}});
  listed("000007", "2025", 2, "492", "384", "500");
  year_list({K_F2, K_ENTER});
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::size_t n = first_wait_showing("Csak aktuális vagy elmúlt évet lehet nyitni !");
  ASSERT_LT(n, wait_count());
  // The message box opens at row 24: its frame there, the text inside below it.
  const std::string text = rt::core::utf8_to_cp852("Csak aktuális vagy elmúlt évet lehet nyitni !");
  EXPECT_NE(wait(n)[25].find(text), std::string::npos);
  EXPECT_NE(wait(n)[24].find(rt::core::utf8_to_cp852("╔═══")), std::string::npos);
  EXPECT_FALSE(ever_showed("Nyitómérleg dátuma:"));
  EXPECT_EQ(zaras("2026"), "(no row)");
}

// Esc in the window, or a date before the closed year that the field refuses, opens nothing.
class F2WindowTest : public YearListMenuTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(F2WindowTest, LeftWithoutADateOpensNothing) {
  years({{"2024", "20240101", "20250110"}});
  listed("000007", "2024", 2, "492", "384", "500");
  enter_list();
  keys({K_F2});
  if (!GetParam().empty()) {
    type(GetParam());
    keys({K_ENTER});
  }
  keys({K_ESC});
  leave_list();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Nyitómérleg dátuma:"));
  EXPECT_EQ(zaras("2025"), "(no row)");
  EXPECT_EQ(ids("tetel"), std::vector<std::string>{"000007"});
}

INSTANTIATE_TEST_SUITE_P(Keys, F2WindowTest, ::testing::Values("", "20231231"),
                         [](const auto& info) { return info.param.empty() ? "Esc" : "DateBeforeTheClosedYear"; });

// ---- Printing the opening and the closing postings (F10 of the views) ----------------------

using reports::testing::ReportReadingBackend;
using reports::testing::ShownReport;

class YearPostingsPrintTest : public YearListMenuTest {
 protected:
  YearPostingsPrintTest() {
    add_company_rows("EVV", "szamla", {{{"KOD", "912"}, {"NEV", "Export értékesítés"}}});
    // 2024 locked, 2025 opened from it.
    years({{"2024", "20240101", "20250110"}, {"2025", "20250101", ""}});
    // A closing posting of three lines in two pairs, with a document number and a long text.
    add_company_rows("EVV", "ev_azon", {{{"EV", "2024"}, {"JEL", "2"}, {"TAZON", "000011"}},
                                        {{"EV", "2024"}, {"JEL", "2"}, {"TAZON", "000099"}}});
    add_company_rows("EVV", "tetel", {{{"TAZON", "000011"}, {"NAPLO", "V00"}, {"KONYVTIPUS", "Z"},
                                       {"KELTE", "20250105"}, {"KONYVELES", "20241231"}, {"DNEM", "HUF"},
                                       {"BIZSZAM", "Z-1"}, {"SZOVEG", "Értékesítés árbevételének zárása"}}});
    add_company_rows("EVV", "tart", {{{"TAZON", "000011"}, {"SZAMLA", "911"}, {"ERTEK", "1000"}},
                                     {{"TAZON", "000011"}, {"SZAMLA", "912"}, {"ERTEK", "500.25"}}});
    add_company_rows("EVV", "kov", {{{"TAZON", "000011"}, {"SZAMLA", "493"}, {"ERTEK", "1500.25"}}});
    // A second closing posting, and the first listed again: shown once.
    listed("000012", "2024", 2, "493", "492", "1500.25");
    add_company_rows("EVV", "ev_azon", {{{"EV", "2024"}, {"JEL", "2"}, {"TAZON", "000011"}}});
    listed("000021", "2025", 1, "381", "491", "300");
  }
  //! Into the year list, `to_view` there, F10 in the view, then out of the viewer, the view and
  //! the program; the report the viewer showed lands in `shown_`.
  void print(const std::vector<int>& to_view) {
    adopt(new ReportReadingBackend(shown_, {.last = 'K', .cell_info = true, .borders = true}));
    enter_list();
    keys(to_view);
    keys({K_F10, K_ESC, K_ESC});
    leave_list();
  }
  ShownReport shown_;
};

// One posting's rows: a rule row before every posting but the first, its header row with the
// first line pair under the frames of the line columns, a row per further pair with the rule
// between the halves, and the totals in the heading style. The entry listed without its
// posting is left out, the one listed twice printed once.
TEST_F(YearPostingsPrintTest, F10OfTheClosingViewPrintsEachPostingWithItsLinePairsAndTotals) {
  print({K_F8});
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::string head = "CDDCCCCZCCZ 0  [               TF1TF12F11F1TF1TF1]";
  const std::string pair = "CDDCCCCZCCZ 0  [                     RF1LF1]";
  const std::string total = "CDDCCCCZCCZ 0 55555555555555 []";
  EXPECT_EQ(reports::testing::joined(shown_.rows),
            reports::testing::joined({
                head + "|000011|2025.01.05|2024.12.31|Értékesítés árbevételének zárása|Z-1|911|Belföldi értékesítés|1000|493|Adózott eredmény elszámolási számla|1500.25",
                pair + "||||||912|Export értékesítés|500.25",
                total + "|||||||Összesen:|1500.25|||1500.25",
                "-",
                head + "|000012|2024.12.31|2024.12.31|Záró mérleg||493|Adózott eredmény elszámolási számla|1500.25|492|"
                "Zárómérleg számla|1500.25",
                total + "|||||||Összesen:|1500.25|||1500.25",
            }));
  EXPECT_EQ(shown_.title, "Zárás tételei");
  EXPECT_EQ(shown_.header2, "Üzleti év: 2024");
  EXPECT_TRUE(ever_showed("Zárás tételei")) << "the viewer shows the list's title";
  EXPECT_EQ(ids("tetel"), (std::vector<std::string>{"000011", "000012", "000021"})) << "printing changes nothing";
}

TEST_F(YearPostingsPrintTest, F10OfTheOpeningViewPrintsTheOpeningUnderItsOwnTitle) {
  print({K_DOWN, K_F4});
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_EQ(reports::testing::joined(shown_.rows),
            reports::testing::joined({
                "CDDCCCCZCCZ 0  [               TF1TF12F11F1TF1TF1]|000021|2025.01.01|2025.01.01|Nyitó mérleg||381|"
                "Pénztár|300|491|Nyitómérleg számla|300",
                "CDDCCCCZCCZ 0 55555555555555 []|||||||Összesen:|300|||300",
            }));
  EXPECT_EQ(shown_.title, "Nyitó mérleg tételei");
  EXPECT_EQ(shown_.header2, "Üzleti év: 2025");
}

}  // namespace
}  // namespace closing
