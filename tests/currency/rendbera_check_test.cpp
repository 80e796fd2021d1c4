// The database check over one table of damages: each case breaks the posting test company the
// way a kill, a dead workstation or an older data version leaves it, runs the check, and
// compares the report rows and the repaired tables. Then a second run must list only what needs
// the user and leave every file byte for byte as the first run left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../posting/posting_company.h"
#include "currency/rendbera.h"
#include "framework/kvtables.h"
#include "runtime/core/codepage.h"
#include "services/ujfokpr_fajl.h"
#include "../support/whole_file.h"

namespace currency {
namespace {

using posting::testing::Row;

//! A report row in UTF-8, as the tests write them.
struct Expected {
  std::string a, b, c;
  bool operator==(const Expected&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Expected& r) { return out << "{" << r.a << " | " << r.b << " | " << r.c << "}"; }

//! The rows that ask the user to look: a second run lists these again and nothing else.
bool needs_the_user(const Expected& r) {
  for (const char* text : {"T és K oldal öszege nem egyezik.", "Hiányzó kontirozás.", "A stornó hivatkozások nem egymásra mutatnak",
                           "Az MNB értékek T és K összege eltér, nincs",
                           "A számla importja megszakadt"})
    if (r.b.starts_with(text)) return true;
  return false;
}

class CheckCompanyTest : public posting::testing::PostingCompanyTest {
 public:
  // What the cases use to damage the company and to look at the repair.
  using PostingCompanyTest::add;
  using PostingCompanyTest::clear;
  using PostingCompanyTest::count;
  using PostingCompanyTest::entry;
  using PostingCompanyTest::line;
  using PostingCompanyTest::lines;
  using PostingCompanyTest::rows;
  using PostingCompanyTest::turnover;
  using PostingCompanyTest::turnover_mismatches;
  using PostingCompanyTest::dir;

  CheckCompanyTest() {
    // The re-index needs the program's register; the menu and posttool tests run it, here the
    // check works on the fixture's indexes (another test of this program may have installed it).
    services::INDEXEK.uninstall();
    // A company whose version step has run, unless a case empties the key again.
    framework::CEGINFOKEZEL("ver_3.2", "20240101");
    framework::DBCLOSE();
    // Sound books around every damage: a sale and its payment.
    balanced("000001", "E00", "311", "911", 1000, {{"TELJDAT", "20250110"}});
    balanced("000002", "B00", "384", "311", 1000);
  }

  std::vector<Expected> check(bool full_run) {
    std::vector<Expected> out;
    for (const CheckRow& r : check_company(full_run))
      out.push_back({rt::core::cp852_to_utf8(r.a), rt::core::cp852_to_utf8(r.b), rt::core::cp852_to_utf8(r.c)});
    framework::DBCLOSE();
    return out;
  }
  //! Every table and memo file of the company, byte for byte.
  std::map<std::string, std::string> files() {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir())) {
      const std::string ext = e.path().extension().string();
      if (ext != ".dbf" && ext != ".fpt") continue;
      out[e.path().filename().string()] = support::testing::whole_file(e.path());
    }
    return out;
  }
  //! One field (UTF-8) of the live rows of `table` whose `key` field is `value`, in record order.
  std::vector<std::string> field_of(const std::string& table, const std::string& key, const std::string& value,
                                    const std::string& field) {
    std::vector<std::string> out;
    for (const auto& r : rows(table))
      if (r.at(key) == rt::core::utf8_to_cp852(value)) out.push_back(rt::core::cp852_to_utf8(r.at(field)));
    return out;
  }
  std::string header(const std::string& id, const std::string& field) {
    const auto v = field_of("tetel", "TAZON", id, field);
    return v.empty() ? "(none)" : v.at(0);
  }
  void set_years(const std::string& last_zaras) {
    clear("evek");
    add("evek", {{{"EV", "2024"}, {"NYITAS", "20240101"}, {"ZARAS", "20250131"}},
                 {{"EV", "2025"}, {"NYITAS", "20250101"}, {"ZARAS", last_zaras}}});
  }
  //! A balanced forint entry of two lines; a cost or revenue line (classes 5, 8, 9) with its
  //! project share, as the line editor makes it, unless `shares` is false.
  void balanced(const std::string& id, const std::string& naplo, const std::string& t, const std::string& k, double v,
                Row fields = {}, bool shares = true) {
    entry(id, naplo, fields);
    line("tart", id, t, v);
    line("kov", id, k, v);
    if (shares) {
      share(id, t, "T", v);
      share(id, k, "K", v);
    }
  }
  //! The share of project "T001" of a cost or revenue line; nothing on another account.
  void share(const std::string& id, const std::string& account, const std::string& side, double v) {
    if (!posting::is_cost_account(account)) return;
    add("tema", {{{"TAZON", id}, {"SZAMLA", account}, {"T_K", side}, {"TEMASZAM", "T001"}, {"ERTEK", rt::core::str(v, 15, 2)}}});
  }
  //! An EUR invoice of 1,000 forints whose lines carry these central-bank forints.
  void euro_invoice(const std::string& id, double debit_mnb, const std::vector<double>& credit_mnb) {
    entry(id, "E00", {{"DNEM", "EUR"}, {"TELJDAT", "20250110"}});
    const auto n = static_cast<double>(credit_mnb.size());
    add("tart", {{{"TAZON", id}, {"SZAMLA", "311"}, {"ERTEK", "1000"}, {"DERTEK", "2.5"},
                  {"MNB_FT", rt::core::str(debit_mnb, 15, 2)}}});
    share(id, "911", "K", 1000);
    for (double mnb : credit_mnb)
      add("kov", {{{"TAZON", id}, {"SZAMLA", "911"}, {"ERTEK", rt::core::str(1000 / n, 15, 2)},
                   {"DERTEK", rt::core::str(2.5 / n, 15, 2)}, {"MNB_FT", rt::core::str(mnb, 15, 2)}}});
  }
  std::vector<std::string> mnb(const std::string& table, const std::string& id) { return field_of(table, "TAZON", id, "MNB_FT"); }
};

using Fix = CheckCompanyTest;
using Strings = std::vector<std::string>;

struct Case {
  std::string name;
  bool full_run = true;
  std::function<void(Fix&)> damage;
  std::vector<Expected> rows;
  std::function<void(Fix&)> repaired;
};
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class RendberaCheckTest : public CheckCompanyTest, public ::testing::WithParamInterface<Case> {};

const std::string kOrphan = "Hiányzó tétel rekord. Számlaszám : ";
const std::string kUnbalanced = "T és K oldal öszege nem egyezik.";
const std::string kLinesMissing = "Hiányzó kontirozás.";
const std::string kShare = "Témaszám hozzárendelés(Y függőben levő témaszámra lett helyezve a különbözet)";
const std::string kBank = "Ezt a banki tételt ellenőrizze (bizonylat típus, esemény)";
const std::string kDifferenceNote = " azonosítójú könyvelési tétel árfolyam különbözete";

const std::vector<Case> kCases = {
    {"ASubdivisionCutShortIsFinishedAndTheTurnoversFollowTheLines", true,
     [](Fix& f) {
       // 911 subdivided into 9111: the turnovers and one sale's lines had moved, the first sale's
       // line and its project share had not, when the workstation died.
       f.add("szamla", {{{"KOD", "9111"}, {"NEV", "Árbevétel belföld"}}});
       f.balanced("000003", "E00", "311", "9111", 500, {{"TELJDAT", "20250110"}});
       std::ofstream(f.dir() / "alabontas") << "911\n9111\n";
     },
     {{"9111", "Megszakadt főkönyvi számla alábontás befejezve, a tételek átkerültek: 911 -> 9111", ""}},
     [](Fix& f) {
       EXPECT_TRUE(f.field_of("kov", "SZAMLA", "911", "TAZON").empty());
       EXPECT_TRUE(f.field_of("tema", "SZAMLA", "911", "TAZON").empty());
       EXPECT_EQ(f.field_of("kov", "SZAMLA", "9111", "TAZON"), (Strings{"000001", "000003"}));
       EXPECT_EQ(f.field_of("tema", "SZAMLA", "9111", "TAZON"), (Strings{"000001", "000003"}));
       EXPECT_EQ(f.turnover("911").second, 0);
       EXPECT_EQ(f.turnover("9111").second, 1500);
       EXPECT_TRUE(f.turnover_mismatches().empty());
       EXPECT_FALSE(std::filesystem::exists(f.dir() / "alabontas"));
     }},
    {"LinesWithoutAHeaderGoWithOneRowEach", true,
     [](Fix& f) {
       f.line("tart", "000009", "311", 1000);
       f.line("tart", "000009", "5211", 12.5);
       f.line("kov", "000009", "911", 1012.5);
     },
     {{"000009", "2025.03.15", kOrphan + "T -311       1,000.00"},
      {"000009", "2025.03.15", kOrphan + "T -5211          12.50"},
      {"000009", kOrphan + "K -911       1,012.50", ""}},
     [](Fix& f) {
       EXPECT_TRUE(f.lines("tart", "000009").empty());
       EXPECT_TRUE(f.lines("kov", "000009").empty());
     }},
    {"BlankRecordsOfAnInterruptedWriteNeverCountAsAPosting", true,
     [](Fix& f) {
       f.add("tetel", {{{"NAPLO", "V00"}}});              // ADD_REC taken, never filled
       f.add("tart", {{{"SZAMLA", "311"}, {"ERTEK", "0"}}});  // a line whose id never came
     },
     {{"", "2025.03.15", kOrphan + "T -311           0.00"}},
     [](Fix& f) {
       EXPECT_EQ(f.count("tetel", "TAZON", ""), 0);
       EXPECT_EQ(f.count("tart", "TAZON", ""), 0);
     }},
    {"UnbalancedPostingsAreOnlyListedInForintsAndInTheirCurrency", true,
     [](Fix& f) {
       f.entry("000003", "V00");
       f.line("tart", "000003", "384", 1000);
       f.line("kov", "000003", "311", 999.99);
       f.entry("000004", "E00", {{"DNEM", "EUR"}});
       f.line("tart", "000004", "311", 1000, 2.5);
       f.line("kov", "000004", "467", 1000, 2.51);
       f.entry("000005", "E00", {{"DNEM", "HUF"}});  // a forint posting's currency column is not compared
       f.line("tart", "000005", "311", 500, 1);
       f.line("kov", "000005", "467", 500, 2);
     },
     {{"000003", kUnbalanced, ""}, {"000004", kUnbalanced, ""}},
     [](Fix& f) { EXPECT_EQ(f.lines("kov", "000003").at(0).ertek, 999.99); }},
    {"AnUndatedPostingWithoutLinesGoesSilentlyADatedOneIsListed", true,
     [](Fix& f) {
       f.entry("000003", "V00", {{"KONYVELES", ""}});
       f.entry("000004", "V00");
     },
     {{"000004", kLinesMissing, ""}},
     [](Fix& f) {
       EXPECT_EQ(f.header("000003", "TAZON"), "(none)");
       EXPECT_EQ(f.header("000004", "TAZON"), "000004");
     }},
    {"AnUnlockedClosingLosesItsPostingsAndLines", true,
     [](Fix& f) {
       f.set_years("????????");
       f.add("ev_azon", {{{"EV", "2025"}, {"JEL", "2"}, {"TAZON", "000003"}}});
       f.balanced("000003", "V00", "911", "493", 1000, {{"KONYVTIPUS", "Z"}, {"KELTE", "20251231"}});
     },
     {{"", "Megszakított évzárás törlésre került. Év: 2025", ""}},
     [](Fix& f) {
       EXPECT_EQ(f.header("000003", "TAZON"), "(none)");
       EXPECT_TRUE(f.lines("tart", "000003").empty());
       EXPECT_TRUE(f.rows("ev_azon").empty());
     }},
    {"ALockedClosingKeepsItsPostings", true,
     [](Fix& f) {
       f.set_years("20260131");
       f.add("ev_azon", {{{"EV", "2025"}, {"JEL", "2"}, {"TAZON", "000003"}}});
       f.balanced("000003", "V00", "911", "493", 1000, {{"KONYVTIPUS", "Z"}, {"KELTE", "20251231"}});
     },
     {},
     [](Fix& f) { EXPECT_EQ(f.lines("tart", "000003").size(), 1u); }},
    {"ACostLineShortOfItsSharesGetsTheRestOnProjectY", true,
     [](Fix& f) {
       f.balanced("000003", "S00", "5211", "454", 1000, {}, false);
       f.add("tema", {{{"TAZON", "000003"}, {"SZAMLA", "5211"}, {"T_K", "T"}, {"TEMASZAM", "T001"}, {"ERTEK", "900"}}});
     },
     {{"000003", kShare, ""}},
     [](Fix& f) {
       EXPECT_EQ(f.field_of("tema", "TEMASZAM", "Y", "ERTEK"), Strings{"100.00"});
       EXPECT_EQ(f.field_of("tema", "TEMASZAM", "Y", "T_K"), Strings{"T"});
     }},
    {"SharesAreComparedOncePerAccountAndSide", true,
     [](Fix& f) {
       // Two lines of 100 and 200 on one account whose shares make 300, and a credit cost line
       // whose "Y" share already stands but is short.
       f.entry("000003", "S00");
       f.line("tart", "000003", "5211", 100);
       f.line("tart", "000003", "5211", 200);
       f.line("kov", "000003", "454", 300);
       f.add("tema", {{{"TAZON", "000003"}, {"SZAMLA", "5211"}, {"T_K", "T"}, {"TEMASZAM", "T001"}, {"ERTEK", "300"}}});
       f.balanced("000004", "V00", "454", "5212", 50, {}, false);
       f.add("tema", {{{"TAZON", "000004"}, {"SZAMLA", "5212"}, {"T_K", "K"}, {"TEMASZAM", "Y"}, {"ERTEK", "20"}}});
     },
     {{"000004", kShare, ""}},
     [](Fix& f) {
       EXPECT_EQ(f.field_of("tema", "TAZON", "000003", "ERTEK"), Strings{"300.00"});
       EXPECT_EQ(f.field_of("tema", "TAZON", "000004", "ERTEK"), Strings{"50.00"});
     }},
    {"OfTwoEqualAccountsTheUnmarkedOneGoesAndEveryTurnoverFollowsItsLines", true,
     [](Fix& f) {
       f.clear("szamla");  // a chart whose turnovers drifted from the lines
       f.add("szamla", {{{"KOD", "311"}, {"NEV", "Vevők"}, {"T_FT", "5"}},
                        {{"KOD", "384"}, {"NEV", "Bank"}},
                        {{"KOD", "911"}, {"NEV", "Árbevétel"}, {"K_FT", "1"}},
                        {{"KOD", "493"}, {"NEV", "Eredmény"}, {"EREDETI", "493"}},
                        {{"KOD", "493"}, {"NEV", "Másolat"}, {"K_FT", "77"}},
                        {{"KOD", "59"}, {"NEV", "Költségnem átvezetés"}}});
     },
     {},
     [](Fix& f) {
       EXPECT_EQ(f.field_of("szamla", "KOD", "493", "NEV"), Strings{"Eredmény"});
       EXPECT_EQ(f.field_of("szamla", "KOD", "493", "TORLES"), Strings{"T"});
       EXPECT_EQ(f.field_of("szamla", "KOD", "59", "TORLES"), Strings{"T"});
       EXPECT_EQ(f.turnover("311"), std::make_pair(1000.0, 1000.0));
       EXPECT_TRUE(f.turnover_mismatches().empty());
     }},
    {"RateRowsGetTheirPostingsDateOrGo", true,
     [](Fix& f) {
       f.balanced("000003", "B01", "385", "311", 410, {{"DNEM", "EUR"}, {"KELTE", "20250120"}, {"TELJDAT", "20250119"}});
       f.add("arfolyam", {{{"TAZON", "000001"}, {"FORMA", "2"}, {"DNEM", "EUR"}, {"ARF", "400"}},
                          {{"TAZON", "000003"}, {"FORMA", "2"}, {"DNEM", "EUR"}, {"ARF", "410"}},
                          {{"TAZON", "000008"}, {"FORMA", "2"}, {"DNEM", "EUR"}, {"ARF", "999"}}});
     },
     {},
     [](Fix& f) {
       EXPECT_EQ(f.field_of("arfolyam", "TAZON", "000001", "DATUM"), Strings{"20250110"});  // performance date
       EXPECT_EQ(f.field_of("arfolyam", "TAZON", "000003", "DATUM"), Strings{"20250120"});  // a bank's document date
       EXPECT_TRUE(f.field_of("arfolyam", "TAZON", "000008", "DATUM").empty());
     }},
    {"VatRowsOfAPeriodNeverCollectedOrOfNothingGo", true,
     [](Fix& f) {
       f.add("afazar", {{{"AFAHONAP", "202501"}, {"ZARAS", "20250215"}}});
       f.add("anal_fej", {{{"NY_FEJAZON", "000100"}, {"V_SZ", "E"}}});
       f.add("afabev", {{{"AFAHONAP", "202501"}, {"AFASOR", "0001"}}, {{"AFAHONAP", "202502"}, {"AFASOR", "0002"}}});
       f.add("afaan", {{{"AFAHONAP", "202501"}, {"TAZON", "000001"}, {"ERTEK", "1"}},
                       {{"AFAHONAP", "202502"}, {"TAZON", "000001"}, {"ERTEK", "2"}},
                       {{"AFAHONAP", "202501"}, {"TAZON", "000077"}, {"ERTEK", "3"}},
                       {{"AFAHONAP", "202501"}, {"NY_FEJAZON", "000100"}, {"ERTEK", "4"}},
                       {{"AFAHONAP", "202501"}, {"NY_FEJAZON", "000101"}, {"ERTEK", "5"}}});
     },
     {},
     [](Fix& f) {
       EXPECT_EQ(f.field_of("afabev", "AFAHONAP", "202501", "AFASOR"), Strings{"0001"});
       EXPECT_EQ(f.rows("afabev").size(), 1u);
       EXPECT_EQ(f.field_of("afaan", "AFAHONAP", "202501", "ERTEK"), (Strings{"1.00", "4.00"}));
       EXPECT_EQ(f.rows("afaan").size(), 2u);
     }},
    {"ImportedInvoicesAndTemplatesOfNothingGo", true,
     [](Fix& f) {
       f.balanced("000003", "E00", "311", "911", 10, {{"SZAZON", "000050"}});
       f.add("v_szlafej", {{{"SZAZON", "000050"}}, {{"SZAZON", "000051"}}});
       f.add("v_szlatet", {{{"SZAZON", "000050"}, {"NEV", "Megmarad"}}, {{"SZAZON", "000051"}, {"NEV", "Elmegy"}}});
       f.add("gazdesem", {{{"NAPLO", "E00"}, {"KOD", "001"}}, {{"NAPLO", "X99"}, {"KOD", "001"}}});
       f.add("g_tart", {{{"KOD", "E00001"}, {"SZAMLA", "311"}}, {{"KOD", "X99001"}, {"SZAMLA", "311"}}});
       f.add("g_kov", {{{"KOD", "E00001"}, {"SZAMLA", "911"}}, {{"KOD", "E00002"}, {"SZAMLA", "911"}}});
     },
     {},
     [](Fix& f) {
       EXPECT_EQ(f.field_of("v_szlatet", "SZAZON", "000050", "NEV"), Strings{"Megmarad"});
       EXPECT_EQ(f.rows("v_szlafej").size() + f.rows("v_szlatet").size(), 2u);
       EXPECT_EQ(f.field_of("gazdesem", "KOD", "001", "NAPLO"), Strings{"E00"});
       EXPECT_EQ(f.field_of("g_tart", "SZAMLA", "311", "KOD"), Strings{"E00001"});
       EXPECT_EQ(f.field_of("g_kov", "SZAMLA", "911", "KOD"), Strings{"E00001"});
     }},
    {"AnImportCutShortIsListedAndItsEntriesKept", true,
     [](Fix& f) {
       // 000003 and 000004 came from one invoice whose v_szlafej row, the import's last
       // write, never came; 000005's invoice was imported whole.
       f.balanced("000005", "E00", "311", "911", 10, {{"SZAZON", "000050"}, {"BIZSZAM", "EGESZ-1"}});
       f.balanced("000003", "E00", "311", "911", 10, {{"SZAZON", "000060"}, {"BIZSZAM", "FEL-1"}});
       f.balanced("000004", "E00", "311", "911", 20, {{"SZAZON", "000060"}, {"BIZSZAM", "FEL-1"}});
       f.add("v_szlafej", {{{"SZAZON", "000050"}}});
       f.add("v_szlatet", {{{"SZAZON", "000060"}, {"NEV", "Tétel"}}});
     },
     {{"000003", "A számla importja megszakadt, törölje a tételt, majd importálja újra a számlát: FEL-1", ""},
      {"000004", "A számla importja megszakadt, törölje a tételt, majd importálja újra a számlát: FEL-1", ""}},
     [](Fix& f) {
       EXPECT_EQ(f.field_of("tetel", "SZAZON", "000060", "TAZON"), (Strings{"000003", "000004"}));
       EXPECT_EQ(f.rows("v_szlafej").size(), 1u);
     }},
    {"AReversalCutShortLeavesAMarkToABareHeader", true,
     [](Fix& f) {
       // The reversed entry was marked, then the kill: its correcting entry is a header with
       // an id only, which the check deletes before it clears the mark that names it.
       f.clear("tetel");
       f.entry("000001", "E00", {{"TELJDAT", "20250110"}, {"STORNO", "000003"},
                                 {"NOTESZ", "Helyesbítő tétel azonosítója: 000003"}});
       f.entry("000002", "B00", {{"STORNO", "000004"}, {"NOTESZ", "Saját megjegyzés"}});
       f.entry("000003", "E00", {{"KONYVELES", ""}, {"ST_TT", "000001"}});
     },
     {{"000001", "Nem létező helyesbítő tételre mutató stornó jelzés törölve: 000003", ""},
      {"000002", "Nem létező helyesbítő tételre mutató stornó jelzés törölve: 000004", ""}},
     [](Fix& f) {
       EXPECT_EQ(f.header("000003", "TAZON"), "(none)");
       EXPECT_EQ(f.header("000001", "STORNO") + "/" + f.header("000001", "NOTESZ"), "/");
       EXPECT_EQ(f.header("000002", "STORNO") + "/" + f.header("000002", "NOTESZ"), "/Saját megjegyzés");
     }},
    {"LinksThatDoNotAnswerEachOtherAreOnlyListed", true,
     [](Fix& f) {
       // 000003 reverses 000001, whose mark a deletion cut short already cleared; 000002 names
       // 000004 as its correcting entry, which reverses nothing; 000005 reverses an entry that
       // lives only in an archive: sound.
       f.balanced("000003", "E00", "911", "311", 1000, {{"ST_TT", "000001"}});
       f.clear("tetel");
       f.entry("000001", "E00", {{"TELJDAT", "20250110"}});
       f.entry("000002", "B00", {{"STORNO", "000004"}});
       f.entry("000003", "E00", {{"ST_TT", "000001"}});
       f.balanced("000004", "B00", "311", "384", 1000);
       f.balanced("000005", "B00", "311", "384", 1, {{"ST_TT", "000099"}});
     },
     {{"000003", "A stornó hivatkozások nem egymásra mutatnak: 000001 - 000003", ""},
      {"000002", "A stornó hivatkozások nem egymásra mutatnak: 000002 - 000004", ""}},
     [](Fix& f) {
       EXPECT_EQ(f.header("000002", "STORNO"), "000004");
       EXPECT_EQ(f.header("000003", "ST_TT"), "000001");
     }},
    {"UnequalCentralBankSumsAreEvenedOnTheFirstLineOfTheSmallerSide", true,
     [](Fix& f) {
       f.euro_invoice("000003", 1000.00, {499.99, 500.00});
       f.euro_invoice("000004", 999.99, {1000.00});
       f.entry("000005", "E00", {{"DNEM", "EUR"}});
       // A forint-balanced entry whose only central-bank amount has no credit line to even it.
       f.add("tart", {{{"TAZON", "000005"}, {"SZAMLA", "311"}, {"ERTEK", "0"}, {"MNB_FT", "5"}}});
     },
     {{"000003", "Az MNB értékek T és K összege eltért, a különbözet kiegyenlítésre került: 0.01", ""},
      {"000004", "Az MNB értékek T és K összege eltért, a különbözet kiegyenlítésre került: 0.01", ""},
      {"000005", "Az MNB értékek T és K összege eltér, nincs sor a kiegyenlítésre: 5.00", ""}},
     [](Fix& f) {
       EXPECT_EQ(f.mnb("kov", "000003"), (Strings{"500.00", "500.00"}));
       EXPECT_EQ(f.mnb("tart", "000004"), Strings{"1000.00"});
       EXPECT_EQ(f.mnb("tart", "000005"), Strings{"5.00"});
     }},
    {"TheVersionStepListsBankDifferencesAndLinksTheirBankPostings", false,
     [](Fix& f) {
       framework::CEGINFOKEZEL("ver_3.2", "");
       framework::DBCLOSE();
       f.entry("000003", "B00", {{"BIZTIP", "N"}, {"NOTESZ", "000001" + kDifferenceNote}});
       f.entry("000004", "B00", {{"BIZTIP", "X"}, {"NOTESZ", "Kézi megjegyzés"}});
       f.entry("000005", "B00");  // the bank posting a purchase difference names
       f.entry("000006", "S00", {{"BIZTIP", "V"}, {"NOTESZ", "000005" + kDifferenceNote}});
       f.entry("000007", "E00", {{"BIZTIP", "Y"}, {"NOTESZ", "000001" + kDifferenceNote}});  // names a sale
       f.entry("000008", "E00", {{"BIZTIP", "N"}, {"NOTESZ", "000000" + kDifferenceNote}});
       f.entry("000009", "S00", {{"BIZTIP", "N"}, {"NOTESZ", "000005" + kDifferenceNote}});
       f.entry("000010", "B00", {{"ARFTAZON", "000009"}});  // already linked: 000009 is left alone
       // Lines do not matter to the version run: "Hiányzó kontirozás." is the full run's.
     },
     {{"000003", kBank, ""}, {"000004", kBank, ""}, {"000001", "Ehhez a tételhez több árf. kül. tétel tartozik? 000007", ""}},
     [](Fix& f) {
       EXPECT_EQ(f.header("000003", "NOTESZ"), "");
       EXPECT_EQ(f.header("000004", "NOTESZ"), "Kézi megjegyzés");
       EXPECT_EQ(f.header("000005", "ARFTAZON"), "000006");
       EXPECT_EQ(f.header("000001", "ARFTAZON"), "");
       EXPECT_EQ(rt::core::cp852_to_utf8(framework::CEGINFOKEZEL("ver_3.2")), "20250315");
       framework::DBCLOSE();
     }},
    {"AVersionRunOnACompanyThatHadItChangesNothing", false,
     [](Fix& f) { f.entry("000003", "B00", {{"BIZTIP", "N"}, {"NOTESZ", "000001" + kDifferenceNote}}); },
     {},
     [](Fix& f) { EXPECT_EQ(f.header("000003", "NOTESZ"), "000001" + kDifferenceNote); }},
};

TEST_P(RendberaCheckTest, RepairsAndListsWhatItFound) {
  const Case& c = GetParam();
  c.damage(*this);
  framework::DBCLOSE();
  EXPECT_EQ(check(c.full_run), c.rows);
  c.repaired(*this);
  if (c.full_run) {
    EXPECT_TRUE(turnover_mismatches().empty());
  }

  // A second run lists only what needs the user and writes nothing.
  const auto before = files();
  std::vector<Expected> again;
  for (const Expected& r : c.rows)
    if (needs_the_user(r)) again.push_back(r);
  EXPECT_EQ(check(c.full_run), again);
  const auto after = files();
  for (const auto& [name, bytes] : before) EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
}

INSTANTIATE_TEST_SUITE_P(Damages, RendberaCheckTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The rows the check gives project "Y": one per posting, account and side whose shares fall
// short of its lines, written on the deleted rows of `tema` in record order and then appended,
// in the order of posting, account and side. Each case lists `tema` whole, record by record,
// and every live row must be found through its tag, which the check wrote (no re-index here).
class ProjectShareRowsTest : public CheckCompanyTest {
 public:
  //! Every record of `tema` in record order, deleted ones too.
  std::vector<std::string> tema_records() {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(dir() / "tema", false, "FIXTURE_");
    std::vector<std::string> out;
    for (std::uint32_t r = 1; r <= area.record_count(); ++r) {
      area.go_to(r);
      if (area.deleted()) {
        out.push_back("deleted");
        continue;
      }
      std::string record;
      for (const char* field : {"TAZON", "SZAMLA", "T_K", "TEMASZAM"}) record += rt::core::alltrim(area.get(field).as_text()) + " ";
      out.push_back(record + rt::core::alltrim(rt::core::str(area.get("ERTEK").as_number(), 15, 2)));
    }
    framework::close_area(area.number());
    return out;
  }
  //! Deletes record `recno` of `tema`: blanked, as the program deletes, or only flagged.
  void delete_share(std::uint32_t recno, bool blank) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(dir() / "tema", false, "FIXTURE_");
    area.go_to(recno);
    area.lock_record();
    if (blank) area.blank_and_delete();
    else area.delete_record();
    area.unlock();
    framework::close_area(area.number());
  }
  //! A share row of a posting that has no lines: the check passes over it.
  void stray_share(const std::string& id) {
    add("tema", {{{"TAZON", id}, {"SZAMLA", "5999"}, {"T_K", "T"}, {"TEMASZAM", "T001"}, {"ERTEK", "1"}}});
  }
};

struct ShareCase {
  std::string name;
  std::function<void(ProjectShareRowsTest&)> books;
  std::vector<std::string> listed;  // the postings the report names, in order
  std::vector<std::string> tema;    // every record: TAZON SZAMLA T_K TEMASZAM ERTEK, or "deleted"
};
std::ostream& operator<<(std::ostream& out, const ShareCase& c) { return out << c.name; }

class ProjectShareRows : public ProjectShareRowsTest, public ::testing::WithParamInterface<ShareCase> {};

const std::vector<ShareCase> kShareCases = {
    {"LinesWithoutSharesGetRowsAppendedInPostingAccountAndSideOrder",
     [](ProjectShareRowsTest& f) {
       f.balanced("000004", "V00", "454", "911", 40, {}, false);
       f.balanced("000003", "S00", "5211", "454", 100, {}, false);
       f.balanced("000005", "S00", "5212", "454", 70);  // its share stands: nothing to do
     },
     {"000003", "000004"},
     {"000001 911 K T001 1000.00", "000005 5212 T T001 70.00", "000003 5211 T Y 100.00", "000004 911 K Y 40.00"}},
    {"DeletedRowsAreTakenBackInRecordOrderBeforeAnyAppend",
     [](ProjectShareRowsTest& f) {
       for (const char* id : {"000091", "000092", "000093", "000094"}) f.stray_share(id);  // records 2 to 5
       f.delete_share(4, false);  // flagged only: its fields give way to the new row's
       f.delete_share(2, true);
       f.entry("000003", "S00");
       f.line("tart", "000003", "5211", 100);
       f.line("tart", "000003", "5212", 20);
       f.line("kov", "000003", "454", 120);
       f.balanced("000004", "V00", "454", "911", 40, {}, false);
     },
     {"000003", "000003", "000004"},
     {"000001 911 K T001 1000.00", "000003 5211 T Y 100.00", "000092 5999 T T001 1.00", "000003 5212 T Y 20.00",
      "000094 5999 T T001 1.00", "000004 911 K Y 40.00"}},
    {"DeletedRowsLeftOverStayDeleted",
     [](ProjectShareRowsTest& f) {
       for (const char* id : {"000091", "000092", "000093"}) f.stray_share(id);
       f.delete_share(3, true);
       f.delete_share(2, true);
       f.delete_share(4, false);
       f.balanced("000003", "S00", "5211", "454", 100, {}, false);
     },
     {"000003"},
     {"000001 911 K T001 1000.00", "000003 5211 T Y 100.00", "deleted", "deleted"}},
    {"SeveralLinesOfOneAccountMakeOneRowAndAStandingYRowTakesTheRest",
     [](ProjectShareRowsTest& f) {
       f.stray_share("000091");
       f.delete_share(2, true);
       f.entry("000003", "S00");
       f.line("tart", "000003", "5211", 100);
       f.line("tart", "000003", "5211", 50);
       f.line("kov", "000003", "454", 150);
       f.add("tema", {{{"TAZON", "000003"}, {"SZAMLA", "5211"}, {"T_K", "T"}, {"TEMASZAM", "Y"}, {"ERTEK", "30"}}});
       f.entry("000004", "S00");
       f.line("tart", "000004", "5212", 60);
       f.line("tart", "000004", "5212", 15);
       f.line("kov", "000004", "454", 75);
       f.add("tema", {{{"TAZON", "000004"}, {"SZAMLA", "5212"}, {"T_K", "T"}, {"TEMASZAM", "T001"}, {"ERTEK", "70"}}});
     },
     {"000003", "000004"},
     {"000001 911 K T001 1000.00", "000004 5212 T Y 5.00", "000003 5211 T Y 150.00", "000004 5212 T T001 70.00"}},
};

TEST_P(ProjectShareRows, GoOnDeletedRowsFirstAndAreFoundByTheirTags) {
  const ShareCase& c = GetParam();
  c.books(*this);
  framework::DBCLOSE();
  std::vector<std::string> listed;
  for (const Expected& r : check(true)) {
    EXPECT_EQ(r.b, kShare) << r.a;
    listed.push_back(r.a);
  }
  EXPECT_EQ(listed, c.listed);
  const std::vector<std::string> records = tema_records();
  EXPECT_EQ(records, c.tema);
  // Each tag holds every live record once: a key left behind by a record taken back, or one
  // never written, shows.
  std::vector<std::uint32_t> live;
  for (std::uint32_t r = 1; r <= records.size(); ++r)
    if (records[r - 1] != "deleted") live.push_back(r);
  framework::DBOPEN("TEST", "tema");
  rt::dbf::WorkArea& tema = framework::current_area();
  rt::dbf::AreaIndex& index = framework::area_index(tema);
  for (const char* tag : {"tema1", "szamla", "temaszam", "temaszamla"}) {
    index.set_order(tag);
    std::vector<std::uint32_t> keyed;
    for (tema.go_top(); !tema.eof(); tema.skip()) keyed.push_back(tema.recno());
    std::sort(keyed.begin(), keyed.end());
    EXPECT_EQ(keyed, live) << tag;
  }
  for (std::uint32_t r : live) {
    tema.go_to(r);
    const std::string key = tema.get("TAZON").as_text() + tema.get("SZAMLA").as_text() + tema.get("T_K").as_text() +
                            tema.get("TEMASZAM").as_text();
    index.set_order("tema1");
    EXPECT_TRUE(index.seek(key, true)) << records[r - 1];
    EXPECT_EQ(tema.recno(), r) << records[r - 1];
  }
  framework::DBCLOSE();
}

INSTANTIATE_TEST_SUITE_P(Books, ProjectShareRows, ::testing::ValuesIn(kShareCases),
                         [](const ::testing::TestParamInfo<ShareCase>& info) { return info.param.name; });

}  // namespace
}  // namespace currency
