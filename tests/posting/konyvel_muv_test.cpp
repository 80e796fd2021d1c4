// The line operations without keys of their own: the main-amount split by percentages and
// into net and VAT, the redistribution after a typed amount, the cost-object window and the
// VAT-account check, on the posting test company and its headless screen.
#include "posting/konyvel_muv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/browse_helpers.h"
#include "posting_company.h"
#include "runtime/core/codepage.h"
#include "runtime/term/keys.h"
#include "runtime/widgets/browse.h"

namespace posting::testing {
namespace {

namespace keys = rt::term;

//! A line of a case: side 'T' or 'K', account, percentage, decimals.
struct Sor {
  char oldal;
  std::string szamla;
  double szazalek = 0;
  // VAT cases leave this at 2, so a whole-forint result there comes from the split and not from
  // the line's own setting.
  int tizedes = 2;
};

//! KONTIR from lines given side by side as the editor packs them (debit and credit columns
//! each without a gap).
std::vector<KontirSor> kontir_of(const std::vector<Sor>& sorok) {
  // Debit and credit each keep their own next free row. A row is appended only when a side runs
  // past the end, so T 5211, T 466, K 454 gives two rows: 5211 beside 454, then 466 with an empty
  // credit half.
  std::vector<KontirSor> out;
  std::size_t t = 0, k = 0;
  for (const Sor& s : sorok) {
    // Taken by reference, so the increment below moves the counter of the chosen side. A side
    // other than 'T' counts as credit.
    std::size_t& n = s.oldal == 'T' ? t : k;
    if (n == out.size()) out.emplace_back();
    KontirSor& r = out[n++];
    if (s.oldal == 'T') {
      // Accounts are padded to ten characters, so the lines hold them at the same width as the
      // lines the other fixtures here build with padr.
      r.tart_szamla = rt::core::padr(s.szamla, 10);
      r.tart_szazalek = s.szazalek;
      r.tart_tizedes = s.tizedes;
    } else {
      r.kov_szamla = rt::core::padr(s.szamla, 10);
      r.kov_szazalek = s.szazalek;
      r.kov_tizedes = s.tizedes;
    }
  }
  return out;
}

//! The amounts of KONTIR in the view, debit column first then credit, as "account amount".
std::vector<std::string> amounts(const std::vector<KontirSor>& kontir, bool huf = true) {
  std::vector<std::string> out;
  // A blank account is skipped, which drops the empty half of an uneven row. A line with an
  // account but no amount still appears, as "811 0.00".
  const auto put = [&](const std::string& szamla, double ft, double dev) {
    if (!rt::core::alltrim(szamla).empty())
      out.push_back(rt::core::alltrim(szamla) + " " + rt::core::alltrim(rt::core::str(huf ? ft : dev, 15, 2)));
  };
  for (const KontirSor& r : kontir) put(r.tart_szamla, r.tart_ft, r.tart_dev);
  for (const KontirSor& r : kontir) put(r.kov_szamla, r.kov_ft, r.kov_dev);
  return out;
}

// Calls the split with the amount passed in and no browse, so the cases need neither keys nor a
// drawn screen. KONTIR must be filled and the entry stood on before split() is called.
class MainAmountTest : public PostingCompanyTest {
 protected:
  //! Runs the split without a screen; the messages it gave (UTF-8).
  std::vector<std::string> split(std::string_view currency, double amount, bool* result = nullptr, char oldal = 'T') {
    std::vector<std::string> messages;
    // Row 0 and a null browse are enough here. The messages arrive in code page 852 and are
    // converted, so that they compare equal to the UTF-8 literals of this file.
    const bool ok = FOOSSZEG(KontirHely{0, oldal, nullptr}, currency, amount, false,
                             [&](const std::string& m) { messages.push_back(rt::core::cp852_to_utf8(m)); });
    if (result) *result = ok;
    return messages;
  }
};

// One text serves six refusals: exempt, not subject, zero rate, no rate, import category and no
// VAT line. The case name in the failure output is what tells them apart.
constexpr const char* kNemLehet = "Nem lehet a fő összeget szétosztani!";
// Accompanies a split that succeeds: the lines are written and the result is true, but their sum
// differs from the main amount.
constexpr const char* kKerekites =
    "Szétosztás eredménye és megadott főösszeg között kerekítésbeli eltérés kezeléséről;Önnek kell gondoskodnia.";

// VAT is gross * 27 / 127, cut to the deductible part, then rounded, and the net is what remains.
// For 1000 with BT: 212.60 becomes 148.82, rounds to 149 and leaves 851, so the two lines add up
// to the gross again.
TEST_F(MainAmountTest, VatSplitCutsTheDeductiblePartBeforeRoundingAndGivesTheRestToTheNet) {
  struct Case {
    std::string name, afamod, afakulcs, currency;
    std::vector<Sor> sorok;
    double amount;
    std::vector<std::string> expected;
  };
  const std::vector<Sor> purchase = {{'T', "5211"}, {'T', "466"}, {'K', "454"}};
  const std::vector<Case> cases = {
      {"purchase", "BB", "27", "HUF", purchase, 12700, {"5211 10000.00", "466 2700.00", "454 12700.00"}},
      {"partly deductible", "BT", "27", "HUF", purchase, 12700, {"5211 10810.00", "466 1890.00", "454 12700.00"}},
      {"small gross", "BT", "27", "HUF", purchase, 1000, {"5211 851.00", "466 149.00", "454 1000.00"}},
      // 10.63 cut to 7.44 rounds to 7; rounded first it would be 11 and then 8.
      {"cut, then rounded", "BT", "27", "HUF", purchase, 50, {"5211 43.00", "466 7.00", "454 50.00"}},
      {"half deductible", "BG", "27", "HUF", purchase, 50, {"5211 45.00", "466 5.00", "454 50.00"}},
      {"currency view", "BB", "27", "EUR", purchase, 100, {"5211 78.74", "466 21.26", "454 100.00"}},
      {"sale", "EE", "27", "HUF", {{'T', "311"}, {'K', "911"}, {'K', "467"}}, 12700,
       {"311 12700.00", "911 10000.00", "467 2700.00"}},
      // Three debit lines: only the VAT line takes its share; the others are the user's.
      {"three debit lines", "BB", "27", "HUF", {{'T', "5211"}, {'T', "811"}, {'T', "466"}, {'K', "454"}}, 12700,
       {"5211 0.00", "811 0.00", "466 2700.00", "454 12700.00"}},
      // Reverse charge: each side carries its own VAT line.
      {"both sides", "BF", "27", "HUF", {{'T', "5211"}, {'T', "466"}, {'K', "454"}, {'K', "467"}}, 12700,
       {"5211 10000.00", "466 2700.00", "454 10000.00", "467 2700.00"}},
  };
  for (const Case& c : cases) {
    // The index comes from the element's address, so the loop variable has to stay a reference.
    // The nine cases get entries 000110 to 000118.
    const std::string id = "0001" + std::to_string(10 + (&c - cases.data()));
    entry(id, "S00", {{"AFAMOD", c.afamod}, {"AFAKULCS", c.afakulcs}, {"DNEM", c.currency}});
    stand_on(id);
    state().KONTIR = kontir_of(c.sorok);
    bool ok = false;
    EXPECT_EQ(split(c.currency, c.amount, &ok), std::vector<std::string>{}) << c.name;
    EXPECT_TRUE(ok) << c.name;
    // The last argument picks the amount column to read: forint for HUF, the currency column for
    // EUR.
    EXPECT_EQ(amounts(state().KONTIR, c.currency == "HUF"), c.expected) << c.name;
    // The area is closed so that the next case can write its entry and stand on it afresh.
    framework::DBCLOSE("TEST");
  }
}

TEST_F(MainAmountTest, VatLinesTakeTheDecimalsOfTheView) {
  entry("000120", "S00", {{"AFAMOD", "BB"}, {"AFAKULCS", "27"}, {"DNEM", "EUR"}});
  stand_on("000120");
  for (const auto& [currency, decimals] : std::vector<std::pair<std::string, int>>{{"HUF", 0}, {"EUR", 2}}) {
    state().KONTIR = kontir_of({{'T', "5211", 0, 1}, {'T', "466", 0, 1}, {'K', "454", 0, 1}});
    split(currency, 12700);
    EXPECT_EQ(state().KONTIR[1].tart_tizedes, decimals) << currency;
    EXPECT_EQ(state().KONTIR[0].tart_tizedes, 1) << currency;
    EXPECT_EQ(state().KONTIR[0].kov_tizedes, 1) << currency;
  }
}

TEST_F(MainAmountTest, WithoutAnAmountTheCursorSideTotalIsSplit) {
  entry("000121", "S00", {{"AFAMOD", "BB"}, {"AFAKULCS", "27"}});
  stand_on("000121");
  state().KONTIR = kontir_of({{'T', "5211"}, {'T', "466"}, {'K', "454"}});
  // The only amount stands on the credit side, and the call names 'K' with amount 0. The credit
  // total of 12700 becomes the main amount and is split on the debit side as if it had been typed.
  state().KONTIR[0].kov_ft = 12700;
  split("HUF", 0, nullptr, 'K');
  EXPECT_EQ(amounts(state().KONTIR), (std::vector<std::string>{"5211 10000.00", "466 2700.00", "454 12700.00"}));
}

// Each refusal must give its message, return false and leave the amounts untouched. The purchase
// lines used with the rate and category cases are the same ones that split without trouble under
// BB and 27.
TEST_F(MainAmountTest, RefusalsLeaveTheLinesAsTheyWere) {
  struct Case {
    std::string name, afamod, afakulcs;
    std::vector<Sor> sorok;
    std::string message;
  };
  const std::vector<Sor> purchase = {{'T', "5211"}, {'T', "466"}, {'K', "454"}};
  const std::vector<Case> cases = {
      {"exempt", "BB", "AM", purchase, kNemLehet},
      {"not subject", "BB", "AN", purchase, kNemLehet},
      {"zero rate", "BB", "0", purchase, kNemLehet},
      {"no rate", "BB", "", purchase, kNemLehet},
      {"import category", "IK", "27", purchase, kNemLehet},
      {"no VAT line", "BB", "27", {{'T', "5211"}, {'T', "811"}, {'K', "454"}}, kNemLehet},
      {"account with a star", "BB", "27", {{'T', "52*"}, {'T', "466"}, {'K', "454"}},
       "Főkönyvi számlaszám * -ot tartalmaz, nem lehet fő összeget megadni."},
      {"subdivided debit", "BB", "27", {{'T', "521"}, {'T', "466"}, {'K', "454"}},
       "A T oldal alábontott számlát tartalmaz, nem lehet fő összeget megadni."},
      {"subdivided credit", "BB", "27", {{'T', "311"}, {'K', "5"}, {'K', "467"}},
       "A K oldal alábontott számlát tartalma, nem lehet fő összeget megadni."},
      {"empty array", "BB", "27", {}, "Hiányzó kontirozás."},
  };
  for (const Case& c : cases) {
    const std::string id = "0001" + std::to_string(30 + (&c - cases.data()));
    entry(id, "S00", {{"AFAMOD", c.afamod}, {"AFAKULCS", c.afakulcs}});
    stand_on(id);
    state().KONTIR = kontir_of(c.sorok);
    // A mark on the first line: a refusal that had already cleared or rewritten amounts would show
    // up against the copy taken next. The empty array has no line to mark.
    if (!state().KONTIR.empty()) state().KONTIR[0].tart_ft = 5;
    const std::vector<KontirSor> before = state().KONTIR;
    // Starts as true, so the false checked below can only come from the call.
    bool ok = true;
    EXPECT_EQ(split("HUF", 12700, &ok), std::vector<std::string>{c.message}) << c.name;
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(amounts(state().KONTIR), amounts(before)) << c.name;
    // Without a sink the same refusal is silent.
    EXPECT_FALSE(FOOSSZEG(KontirHely{}, "HUF", 12700, false, Uzenet{})) << c.name;
    framework::DBCLOSE("TEST");
  }
}

TEST_F(MainAmountTest, ADeclaredEntryKeepsItsMainAmount) {
  entry("000150", "S00", {{"AFAMOD", "BB"}, {"AFAKULCS", "27"}});
  // The afaan row with a month filled in is the only thing that sets this entry apart from the
  // plain purchase case, which splits 12700 with the same lines, category and rate.
  add("afaan", {{{"TAZON", "000150"}, {"AFAHONAP", "202501"}}});
  stand_on("000150");
  state().KONTIR = kontir_of({{'T', "5211"}, {'T', "466"}, {'K', "454"}});
  bool ok = true;
  EXPECT_EQ(split("HUF", 12700, &ok),
            std::vector<std::string>{"Nem módosítható, lezárt időszakú ÁFA nyilvántartást érintene."});
  EXPECT_FALSE(ok);
  EXPECT_EQ(state().KONTIR[0].tart_ft, 0);
}

// For 333.33 the debit shares are 199.998 and 133.332, which round to 200 and 133 at 0 decimals.
// They add up to 333 against a credit of 333.33, so the rounding message comes, yet the split
// stands and returns true.
TEST_F(MainAmountTest, PercentageSplitRoundsEachLineToItsOwnDecimals) {
  struct Case {
    double amount;
    std::vector<std::string> expected, messages;
  };
  const std::vector<Case> cases = {
      {1000, {"5211 600.00", "811 400.00", "454 1000.00"}, {}},
      {333.33, {"5211 200.00", "811 133.00", "454 333.33"}, {kKerekites}},
  };
  // No VAT category or rate is passed here, and the lines are divided by their percentages. One
  // entry serves the whole test, as only KONTIR is rebuilt between splits.
  entry("000160", "S00");
  stand_on("000160");
  for (const Case& c : cases) {
    state().KONTIR = kontir_of({{'T', "5211", 60, 0}, {'T', "811", 40, 0}, {'K', "454", 100, 2}});
    bool ok = false;
    EXPECT_EQ(split("HUF", c.amount, &ok), c.messages) << c.amount;
    EXPECT_TRUE(ok);
    EXPECT_EQ(amounts(state().KONTIR), c.expected) << c.amount;
  }
  // One line on each side: both take the amount, whatever their percentages.
  state().KONTIR = kontir_of({{'T', "5211"}, {'K', "454"}});
  EXPECT_EQ(split("EUR", 12.5), std::vector<std::string>{});
  EXPECT_EQ(amounts(state().KONTIR, false), (std::vector<std::string>{"5211 12.50", "454 12.50"}));
}

// The typed amount is divided by its line's percentage to get the main amount, which is then
// shared out over the other lines: 600 at 60% means 1000, so 811 gets 400 and 454 gets 1000.
TEST_F(MainAmountTest, ATypedShareSetsTheMainAmount) {
  entry("000170", "S00");
  stand_on("000170");
  // Kept as a template and copied into KONTIR, so amounts from one step cannot leak into the next.
  const std::vector<KontirSor> sablon =
      kontir_of({{'T', "5211", 60, 0}, {'T', "811", 40, 0}, {'K', "454", 100, 2}});

  state().KONTIR = sablon;
  state().KONTIR[0].tart_ft = 600;
  SZAZALEKSZETOSZTAS(KontirHely{0, 'T', nullptr}, "HUF");
  EXPECT_EQ(amounts(state().KONTIR), (std::vector<std::string>{"5211 600.00", "811 400.00", "454 1000.00"}));

  // A second amount already there: the lines are the user's own.
  state().KONTIR = sablon;
  state().KONTIR[0].tart_ft = 600;
  state().KONTIR[0].kov_ft = 50;
  SZAZALEKSZETOSZTAS(KontirHely{0, 'T', nullptr}, "HUF");
  EXPECT_EQ(amounts(state().KONTIR), (std::vector<std::string>{"5211 600.00", "811 0.00", "454 50.00"}));

  // A typed amount the share cannot reach after rounding stays as typed.
  state().KONTIR = kontir_of({{'T', "5211", 70, 0}, {'T', "811", 30, 0}, {'K', "454", 100, 2}});
  // 0.5 at 30% gives a main amount of 1.67. The 70% line gets 1.17, rounded to 1, and the typed
  // line's own share would round to 1 as well, but its 0.50 is kept.
  state().KONTIR[1].tart_ft = 0.5;
  SZAZALEKSZETOSZTAS(KontirHely{1, 'T', nullptr}, "HUF");
  EXPECT_EQ(amounts(state().KONTIR), (std::vector<std::string>{"5211 1.00", "811 0.50", "454 1.67"}));
}

// ---- On the screen ------------------------------------------------------------------------------

class LineOperationScreenTest : public PostingCompanyTest {
 protected:
  // Lays out the five columns of the line editor over KONTIR. The browse is stabilized before a
  // test body runs, because the tests ask it for its bottom row and column positions.
  LineOperationScreenTest() : browse_(23, 5, 32, 67) {
    for (int column = 1; column <= 5; ++column) {
      rt::widgets::BrowseColumn c;
      c.width = kWidths[column - 1];
      // The column number is captured by value, since the loop variable is gone when the browse
      // calls this. The captured fixture outlives the browse, which is its member.
      c.value = [this, column] { return rt::core::Value(KONTIR_SHOWBLOCK(browse_, column, "HUF")); };
      browse_.add_column(std::move(c));
    }
    browse_.cargo = framework::BrowseCargo::for_array(1);
    framework::attach_array(browse_);
    browse_.stabilize();
  }

  // The screen is refreshed first so that pending output reaches the backend. The cut is made on
  // the raw line, where one byte is one cell; after conversion accented letters take two bytes and
  // would shift the offsets.
  std::string text(int row, int col, int n) {
    rt::term::screen().refresh();
    return rt::core::cp852_to_utf8(
        backend().raw_line(row).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n)));
  }

  // Indexed from 0, while the columns handed to KONTIR_SHOWBLOCK count from 1. The two 17-wide
  // entries are the amounts of each side.
  static constexpr int kWidths[] = {10, 17, 5, 10, 17};
  rt::widgets::Browse browse_;
};

TEST_F(LineOperationScreenTest, TheMainAmountIsAskedInTheTotalsRowOfTheCursorSide) {
  entry("000200", "S00", {{"AFAMOD", "BB"}, {"AFAKULCS", "27"}});
  stand_on("000200");
  for (char oldal : {'T', 'K'}) {
    state().KONTIR = kontir_of({{'T', "5211"}, {'T', "466"}, {'K', "454"}});
    // Keys are queued before the call, because the call itself reads them and returns only when
    // the input is finished.
    backend().type("12700");
    backend().keys({keys::K_ENTER});
    EXPECT_TRUE(FOOSSZEG(KontirHely{0, oldal, &browse_}, "HUF"));
    EXPECT_EQ(amounts(state().KONTIR), (std::vector<std::string>{"5211 10000.00", "466 2700.00", "454 12700.00"}));
    // The second and fifth columns hold the amounts, so 1 and 4 are their indexes from 0. The
    // figure is right-aligned: eight spaces and nine characters fill the 17 cells.
    EXPECT_EQ(text(browse_.bottom() + 2, browse_.column_screen_col(oldal == 'T' ? 1 : 4), 17), "        12,700.00")
        << oldal;
  }

  // Esc with nothing to split refuses; Esc over a total splits that total.
  state().KONTIR = kontir_of({{'T', "5211"}, {'T', "466"}, {'K', "454"}});
  // The typed 500 is dropped by Esc, and with no amount on the debit side there is nothing to fall
  // back on, so the lines stay at zero.
  backend().type("500");
  backend().keys({keys::K_ESC});
  EXPECT_FALSE(FOOSSZEG(KontirHely{0, 'T', &browse_}, "HUF"));
  EXPECT_EQ(amounts(state().KONTIR), (std::vector<std::string>{"5211 0.00", "466 0.00", "454 0.00"}));
  // Now the cursor side has a total, and Esc alone splits it: 1270 gives 1000 net and 270 VAT.
  state().KONTIR[0].kov_ft = 1270;
  backend().keys({keys::K_ESC});
  EXPECT_TRUE(FOOSSZEG(KontirHely{0, 'K', &browse_}, "HUF"));
  EXPECT_EQ(amounts(state().KONTIR), (std::vector<std::string>{"5211 1000.00", "466 270.00", "454 1270.00"}));
}

// Stands on entry 000300 with a ready line, so a test only queues keys and calls TEMAREND. Project
// T001 is used without being added here; the base fixture has to supply it.
class CostObjectTest : public LineOperationScreenTest {
 protected:
  CostObjectTest() {
    add("temaszam", {{{"KOD", "T002"}, {"NEV", "Irodaház felújítás"}}});
    entry("000300", "S00");
    stand_on("000300");
    // Both sides carry 100000, the ceiling for the shares of a line: 30000 and 50000 together fit,
    // 120000 does not.
    state().KONTIR = {KontirSor{rt::core::padr("5211", 10), 100000, 0, 0, 2, rt::core::padr("454", 10), 100000, 0, 0, 2}};
  }
  //! Ins in the window, a project code and an amount.
  void ins(const std::string& kod, const std::string& ertek) {
    // This only queues keys, so it has to come before the TEMAREND call that reads them, in the
    // order in which the window will ask.
    backend().keys({keys::K_INS});
    backend().type(kod);
    backend().keys({keys::K_ENTER});
    backend().type(ertek);
    backend().keys({keys::K_ENTER});
  }
  //! The `tema` rows as "entry account side project amount".
  std::vector<std::string> tema() {
    std::vector<std::string> out;
    for (const auto& r : rows("tema"))
      out.push_back(r.at("TAZON") + " " + r.at("SZAMLA") + " " + r.at("T_K") + " " + r.at("TEMASZAM") + " " +
                    r.at("ERTEK"));
    std::sort(out.begin(), out.end());  // a freed record is taken back: the order is not the writes'
    return out;
  }
};

constexpr const char* kTulNagy = "A témaszám(ok)hoz rendelt összérték nagyobb mint a számlára könyvelt érték.";

TEST_F(CostObjectTest, SharesAreStoredAsOneRowEachWhenTheWindowIsLeft) {
  ins("T001", "30000");
  ins("T002", "50000");
  backend().keys({keys::K_ESC});
  EXPECT_TRUE(TEMAREND(KontirHely{0, 'T', &browse_}));
  EXPECT_EQ(tema(), (std::vector<std::string>{"000300 5211 T T001 30000.00", "000300 5211 T T002 50000.00"}));
  EXPECT_TRUE(backend().ever_showed("Témaszám hozzárendelés -> 5211"));
  EXPECT_TRUE(backend().ever_showed("Raktárépítés"));
  EXPECT_TRUE(backend().ever_showed("80,000.00"));

  // Opened again: the stored shares are listed; a changed amount and a deleted share replace them.
  backend().keys({keys::K_ENTER});
  backend().type("40000");
  // Enter closes the amount of T001, then Down moves to T002 and Del removes it, so one pass
  // covers both a changed and a deleted share.
  backend().keys({keys::K_ENTER, keys::K_DOWN, keys::K_DEL});
  backend().type("I");
  backend().keys({keys::K_ESC});
  EXPECT_TRUE(TEMAREND(KontirHely{0, 'T', &browse_}));
  EXPECT_EQ(tema(), (std::vector<std::string>{"000300 5211 T T001 40000.00"}));
}

TEST_F(CostObjectTest, MoreThanTheLineIsRefusedOnLeavingAndATakenCodeOnAdding) {
  add("tema", {{{"TAZON", "000300"}, {"SZAMLA", "5211"}, {"T_K", "T"}, {"TEMASZAM", "Y"}, {"ERTEK", "0"}},
               {{"TAZON", "000300"}, {"SZAMLA", "454"}, {"T_K", "K"}, {"TEMASZAM", "T001"}, {"ERTEK", "5"}}});
  // 120000 is accepted while adding, as the total is measured against the line's 100000 only on
  // leaving. After the refusal the window stays open with the share still listed.
  ins("T001", "120000");
  backend().keys({keys::K_ESC, keys::K_ENTER});  // refused; the message is read
  ins("T001", "1");
  backend().keys({keys::K_ENTER});  // the taken code's message
  // Enter on the listed T001 opens its amount; 90000 fits under the line's 100000, so the final
  // Esc can leave and store.
  backend().keys({keys::K_ENTER});
  backend().type("90000");
  backend().keys({keys::K_ENTER, keys::K_ESC});
  EXPECT_TRUE(TEMAREND(KontirHely{0, 'T', &browse_}));
  EXPECT_TRUE(backend().ever_showed(kTulNagy));
  EXPECT_TRUE(backend().ever_showed("A témaszámot már felvették a számlaszámhoz, nem került rögzítésre."));
  // The line's rows are replaced (its zero "Y" row with them); another line's rows stay.
  EXPECT_EQ(tema(), (std::vector<std::string>{"000300 454 K T001 5.00", "000300 5211 T T001 90000.00"}));
}

TEST_F(CostObjectTest, AnEntryDeletedMeanwhileGetsNoShares) {
  ins("T001", "30000");
  // Esc leaves the window and starts the storing; the Enter after it is for the message that the
  // entry is gone.
  backend().keys({keys::K_ESC, keys::K_ENTER});
  clear("tetel");  // another workstation deletes the entry the editor stands on
  EXPECT_FALSE(TEMAREND(KontirHely{0, 'T', &browse_}));
  EXPECT_TRUE(backend().ever_showed("A bizonylatot időközben egy másik munkaállomáson törölték"));
  EXPECT_EQ(tema(), std::vector<std::string>{});
}

TEST_F(CostObjectTest, LinesOutsideCostClassesAndCompaniesWithoutProjectsAreRefused) {
  struct Case {
    std::string szamla, message;
    bool projects = true;
  };
  // The order matters: the last case empties the project file for good. 52* lies in an allowed
  // class, so its refusal comes from the star, and 811 passes both account checks before the
  // missing projects stop it.
  const std::vector<Case> cases = {
      {"454", "Témaszámot csak 5,8,9-es számlaosztályhoz lehet hozzárendelni."},
      {"52*", "A főkönyvi számla *-ot tartalmaz."},
      {"811", "Nincs témaszám rendszer kialakítva (Törzsadatállományok)", false},
  };
  for (const Case& c : cases) {
    if (!c.projects) {
      // The area is closed before the project file is changed and the entry is stood on again
      // afterwards, so the call works with the new contents.
      framework::DBCLOSE("TEST");
      clear("temaszam");
      // A file holding only the "Y" row counts as having no projects.
      add("temaszam", {{{"KOD", "Y"}, {"NEV", "Nincs témaszám"}}});
      stand_on("000300");
    }
    state().KONTIR[0].tart_szamla = rt::core::padr(c.szamla, 10);
    backend().keys({keys::K_ENTER});
    EXPECT_FALSE(TEMAREND(KontirHely{0, 'T', &browse_})) << c.szamla;
    EXPECT_TRUE(backend().ever_showed(c.message)) << c.szamla;
  }
  EXPECT_EQ(tema(), std::vector<std::string>{});
}

TEST_F(CostObjectTest, VatAccountsOfADeclaredEntryAreRefused) {
  // Before the afaan row exists a VAT account is accepted. Once it does, 5211 still passes and
  // only the VAT account is turned down; 4671 shows that a longer account under 467 counts as one
  // too.
  EXPECT_TRUE(ELL3("466"));
  add("afaan", {{{"TAZON", "000300"}, {"AFAHONAP", "202501"}}});
  EXPECT_TRUE(ELL3("5211"));
  // Queued only before the refusing call, whose message waits for a key; the accepted accounts
  // need none.
  backend().keys({keys::K_ENTER});
  EXPECT_FALSE(ELL3("4671"));
  EXPECT_TRUE(backend().ever_showed("Lezárt időszakú ÁFA bevallás miatt a számlaszám nem vehető fel."));
}

}  // namespace
}  // namespace posting::testing
