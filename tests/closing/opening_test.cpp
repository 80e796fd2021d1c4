// The next year's opening on the posting test company: the opening postings mirrored from one
// table of closing postings, the refusals before any write, the proposed date by the balance
// day, the currency cash balances carried forward, and an opening made from a real closing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "closing/zaras.h"
#include "closing/zaras_nyit.h"
#include "closing/zaras_zar.h"
#include "runtime/core/codepage.h"
#include "year_end_fixture.h"

namespace closing {
namespace {

using posting::testing::Line;

//! One posting as the tests compare them: its lines, debit and credit, in record order.
struct Posted {
  std::vector<Line> tart, kov;
  bool operator==(const Posted&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Posted& p) {
  out << "T";
  for (const Line& l : p.tart) out << " " << l;
  out << " K";
  for (const Line& l : p.kov) out << " " << l;
  return out;
}

class OpeningTest : public testing::YearEndTest {
 protected:
  OpeningTest() {
    program_folder_and_company_record();  // the balance day
    add("szamla", {{{"KOD", "113"}, {"NEV", "Gépek"}},
                   {{"KOD", "413"}, {"NEV", "Lekötött tartalék"}},
                   {{"KOD", "812"}, {"NEV", "Anyagjellegű ráfordítás"}}});
    years({{"2023", "20230101", "20240430"}, {"2024", "20240101", "20250131"}});
    parameter("TAZON", "000100");  // the opening's ids follow the test's own
    ev_vege() = {"V00", "20240101", "20241231"};
  }
  //! A posting of the closing of `year`, listed in "ev_azon" with JEL 2.
  void closing_posting(const std::string& id, const std::vector<std::pair<std::string, double>>& debit,
                       const std::vector<std::pair<std::string, double>>& credit, const std::string& year = "2024") {
    add("ev_azon", {{{"EV", year}, {"JEL", "2"}, {"TAZON", id}}});
    posted(id, debit, credit, {{"KONYVTIPUS", "Z"}, {"KELTE", "20250115"}, {"KONYVELES", year + "1231"}});
  }
  void posted(const std::string& id, const std::vector<std::pair<std::string, double>>& debit,
              const std::vector<std::pair<std::string, double>>& credit, posting::testing::Row header) {
    entry(id, "V00", header);
    for (const auto& [account, amount] : debit) line("tart", id, account, amount);
    for (const auto& [account, amount] : credit) line("kov", id, account, amount);
  }
  //! The entries of type `type`, in record order, with their lines.
  std::vector<Posted> postings_of(const std::string& type) {
    std::vector<Posted> out;
    for (const auto& r : rows("tetel"))
      if (r.at("KONYVTIPUS") == type) out.push_back({lines("tart", r.at("TAZON")), lines("kov", r.at("TAZON"))});
    return out;
  }
  void mark(const std::string& code, const std::string& value) { account_field(code, "EREDETI", value); }
  std::map<std::string, std::string> year_row(const std::string& year) {
    for (const auto& r : rows("evek"))
      if (r.at("EV") == year) return r;
    return {};
  }
};

// Each closing posting touching 492 gives one opening posting: its lines with the sides swapped
// and 491 for 492. Transfers, other years' closings, a row naming no entry and an id listed
// twice give nothing more.
TEST_F(OpeningTest, MirrorsEveryClosingPostingOnTheClosingBalanceAccount) {
  closing_posting("000001", {{"812", 1300}}, {{"493", 1300}});                    // a transfer
  closing_posting("000002", {{"492", 7000}}, {{"113", 2000}, {"311", 5000}});    // assets
  closing_posting("000003", {{"384", 350}}, {{"492", 350}});                     // a credit balance
  closing_posting("000004", {{"413", 100}, {"491", 1900}, {"493", 3850}}, {{"492", 5850}});
  closing_posting("000005", {{"492", 40}}, {{"454", 40}}, "2023");               // another year's
  add("ev_azon", {{{"EV", "2024"}, {"JEL", "2"}, {"TAZON", "000002"}},          // listed twice
                  {{"EV", "2024"}, {"JEL", "2"}, {"TAZON", "000077"}},          // no such entry
                  {{"EV", "2024"}, {"JEL", "1"}, {"TAZON", "000005"}}});        // an opening row
  const std::vector<std::string> ids = run_opening(2025, "20250120");

  const std::vector<Posted> want = {
      {{{"113", 2000}, {"311", 5000}}, {{"491", 7000}}},
      {{{"491", 350}}, {{"384", 350}}},
      {{{"491", 5850}}, {{"413", 100}, {"491", 1900}, {"493", 3850}}},
  };
  EXPECT_EQ(postings_of("N"), want);
  ASSERT_EQ(ids, (std::vector<std::string>{"000101", "000102", "000103"}));
  for (const auto& r : rows("tetel")) {
    if (r.at("KONYVTIPUS") != "N") continue;
    EXPECT_EQ(rt::core::cp852_to_utf8(r.at("SZOVEG")), "Nyitó mérleg (automatikus)");
    EXPECT_EQ(r.at("NAPLO"), "V00");
    EXPECT_EQ(r.at("KELTE"), "20250120");
    EXPECT_EQ(r.at("KONYVELES"), "20250101");
    EXPECT_EQ(r.at("DNEM"), "HUF");
  }
  std::vector<std::string> listed;
  for (const auto& r : rows("ev_azon"))
    if (r.at("EV") == "2025") listed.push_back(r.at("JEL") + "/" + r.at("TAZON"));
  EXPECT_EQ(listed, (std::vector<std::string>{"1/000101", "1/000102", "1/000103"}));
  EXPECT_EQ(year_row("2025")["NYITAS"], "20250120");
  EXPECT_EQ(year_row("2025")["ZARAS"], "");
  EXPECT_TRUE(turnover_mismatches().empty());
  EXPECT_TRUE(has_opening_postings("2025"));
}

TEST_F(OpeningTest, RefusalsComeBeforeAnyWrite) {
  struct Case {
    int year;
    std::string kelte, drop, refusal;
  };
  // Today is 2025-03-15; 2024 is the closed year.
  const std::vector<Case> cases = {
      {2026, "20260101", "", "Csak aktuális vagy elmúlt évet lehet nyitni !"},
      {2025, "20231231", "", "A nyitómérleg dátuma nem lehet korábbi a lezárt évnél."},
      {2025, "20250230", "", "Hibás dátum: 20250230"},
      {2025, "20250101", "491", "Hiányzik a(z) 491 jelölésű főkönyvi számla, a művelet nem indítható."},
      {2025, "20250101", "492", "Hiányzik a(z) 492 jelölésű főkönyvi számla, a művelet nem indítható."},
      {2025, "20250101", "493", ""},  // the opening does not post to the result account
      {2025, "20240105", "", ""},     // a date of the closed year
  };
  for (const Case& c : cases) {
    if (!c.drop.empty()) mark(c.drop, "");
    EXPECT_EQ(rt::core::cp852_to_utf8(opening_refusal(c.year, c.kelte)), c.refusal) << c.year << " " << c.kelte;
    if (!c.drop.empty()) mark(c.drop, c.drop);
  }
}

TEST_F(OpeningTest, AMissingClosingBalanceAccountOrATooWideAmountWritesNothing) {
  closing_posting("000002", {{"492", 7000}}, {{"113", 7000}});
  const auto unchanged = [this] {
    EXPECT_EQ(year_row("2025").size(), 0u);
    EXPECT_TRUE(postings_of("N").empty());
    EXPECT_TRUE(rows("devnyito").empty());
  };
  mark("492", "");
  EXPECT_ANY_THROW(run_opening(2025, "20250101"));
  unchanged();
  mark("492", "492");
  // A currency balance that outgrows its field: the previous year's amount and a year's receipts.
  entry("000003", "B01", {{"DNEM", "EUR"}, {"KELTE", "20240310"}});
  line("tart", "000003", "385", 1000, 900000000000);
  line("kov", "000003", "311", 1000);
  add("devnyito", {{{"EV", "2024"}, {"SZAMLA", "385"}, {"OSSZEG", "900000000000"}}});
  EXPECT_ANY_THROW(run_opening(2025, "20250101"));
  EXPECT_EQ(year_row("2025").size(), 0u);
  EXPECT_TRUE(postings_of("N").empty());
  EXPECT_EQ(rows("devnyito").size(), 1u);
}

// The proposed date is the first day of the new business year, the day after the balance day.
class OpeningDateTest : public posting::testing::PostingCompanyTest {
 protected:
  OpeningDateTest() { program_folder_and_company_record(); }
};

TEST_F(OpeningDateTest, IsTheDayAfterTheBalanceDay) {
  const std::vector<std::vector<std::string>> cases = {
      {"1231", "2025", "20250101"}, {"0630", "2025", "20250701"}, {"0331", "2024", "20240401"}};
  for (const auto& c : cases) {
    rt::dbf::WorkArea* partner = rt::dbf::workspace().find("PARTNER");
    ASSERT_NE(partner, nullptr);
    partner->lock_record();
    partner->put("FORDNAP", rt::core::Value(c[0]));
    partner->unlock();
    ev_vege() = {"V00", "x", "y"};
    EXPECT_EQ(first_day_of(std::stoi(c[1])), c[2]) << c[0];
    EXPECT_EQ(ev_vege().elso, "x") << "the year in hand stays";
  }
}

// The currency cash balances: bank and cash accounts kept in a currency, from the previous
// year's balance and the year's lines in that currency, signs by the code's first digit, at
// the booking rate of the new year's first day; an account with a row for the year keeps it.
TEST_F(OpeningTest, CurrencyCashIsCarriedForward) {
  add("szamla", {{{"KOD", "387"}, {"NEV", "Valutapénztár"}, {"TIPUS", "P"}, {"DNEM", "EUR"}},
                 {{"KOD", "388"}, {"NEV", "Devizaszámla JPY"}, {"TIPUS", "B"}, {"DNEM", "JPY"}},
                 {{"KOD", "4611"}, {"NEV", "Devizahitel"}, {"TIPUS", "B"}, {"DNEM", "EUR"}},
                 {{"KOD", "9111"}, {"NEV", "Export árbevétel"}, {"TIPUS", "P"}, {"DNEM", "EUR"}},
                 {{"KOD", "3111"}, {"NEV", "Deviza vevők"}, {"TIPUS", "V"}, {"DNEM", "EUR"}}});
  add("devnyito", {{{"EV", "2024"}, {"SZAMLA", "385"}, {"OSSZEG", "100"}, {"ARF", "380"}},
                   {{"EV", "2025"}, {"SZAMLA", "388"}, {"OSSZEG", "777"}, {"ARF", "2.5"}}});
  const auto eur = [this](const std::string& id, const std::string& day, const std::string& debit,
                          const std::string& credit, double amount, const std::string& dnem = "EUR") {
    entry(id, "B01", {{"DNEM", dnem}, {"KELTE", day}});
    line("tart", id, debit, amount * 400, amount);
    line("kov", id, credit, amount * 400, amount);
  };
  eur("000001", "20240310", "385", "3111", 50);         // in: +50
  eur("000002", "20240611", "4611", "385", 20);         // out: -20; the loan repaid: -20
  eur("000003", "20241231", "387", "9111", 15);         // cash in; revenue credited: +15
  eur("000004", "20240101", "385", "4611", 60);         // a loan drawn: +60, +60
  eur("000005", "20231231", "385", "3111", 1000);       // the year before
  eur("000006", "20250101", "385", "3111", 1000);       // the new year
  eur("000007", "20240701", "385", "3111", 1000, "JPY");  // another currency
  eur("000008", "20240702", "388", "3111", 1000, "JPY");  // a row for 2025 stands

  DEVNYITOPENZ("2025");
  std::vector<std::string> got;
  for (const auto& r : rows("devnyito"))
    if (r.at("EV") == "2025") got.push_back(r.at("SZAMLA") + " " + r.at("OSSZEG") + " " + r.at("ARF"));
  // The EUR rate of 2025-01-01 is the latest on or before it: 380.5 of 2024-01-02.
  EXPECT_EQ(got, (std::vector<std::string>{"388 777.00 2.5000", "385 190.00 380.5000", "387 15.00 380.5000",
                                           "4611 40.00 380.5000", "9111 15.00 380.5000"}));
  DEVNYITOPENZ("2025");
  EXPECT_EQ(rows("devnyito").size(), 6u) << "run again, every row stands";
}

// An opening made from a real closing: every balance-sheet account but 491 and 492 opens with
// its closing balance, and 491 balances them.
TEST_F(OpeningTest, OpensTheBalancesTheClosingLeft) {
  years({{"2024", "20240101", ""}});
  set_closing_method("2024", "1");
  add("szamla", {{{"KOD", "5211"}}, {{"KOD", "5212"}}});
  posted("000001", {{"311", 5000}}, {{"911", 5000}}, {{"KELTE", "20240615"}});
  posted("000002", {{"113", 2000}}, {{"454", 2000}}, {{"KELTE", "20240616"}});
  posted("000003", {{"454", 500}}, {{"384", 500}}, {{"KELTE", "20240617"}});
  ASSERT_FALSE(run_closing("2024", "20250110", {}).empty());
  years({{"2024", "20240101", "20250111"}});
  ASSERT_EQ(run_opening(2025, "20250112").size(), 3u);
  std::map<std::string, double> opened;
  for (const auto& r : rows("tetel")) {
    if (r.at("KONYVTIPUS") != "N") continue;
    for (const Line& l : lines("tart", r.at("TAZON"))) opened[l.szamla] += l.ertek;
    for (const Line& l : lines("kov", r.at("TAZON"))) opened[l.szamla] -= l.ertek;
  }
  EXPECT_EQ(opened, (std::map<std::string, double>{
                        {"113", 2000}, {"311", 5000}, {"384", -500}, {"454", -1500}, {"493", -5000}, {"491", 0}}));
  EXPECT_TRUE(turnover_mismatches().empty());
}

}  // namespace
}  // namespace closing
