// The line editor run by keys on the headless screen of the posting test company: its screen,
// its bar in every mode, view and right, the line keys, the keys that write into the stored
// entry at once, and leaving with or without writing the lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/procedfok.h"
#include "posting/konyvel_kontir.h"
#include "posting_company.h"
#include "runtime/core/literal.h"
#include "runtime/term/keys.h"

namespace posting::testing {
namespace {

using namespace rt::term;

// Where the editor of the posting screen stands: the rule at row 15, the name line at 17, the
// rows from 19, the columns of the five cells, the totals under the browse.
constexpr int kRule = 15;
constexpr int kNameRow = 17;
constexpr int kFirstRow = 19;
constexpr int kDebitAccount = 5;
constexpr int kDebitAmount = 16;
constexpr int kCreditAccount = 40;
constexpr int kCreditAmount = 51;
constexpr int kTotals = 29;

class LineEditorTest : public PostingCompanyTest {
 protected:
  LineEditorTest() {
    konyveles().naplo = "V00";
    konyveles().jog = '1';
    // The company record, open as the program holds it: calendar business years.
    std::filesystem::create_directories(dir() / "prog");
    make_table(dir() / "prog", "partner", {"KOD:C:8:0", "FORDNAP:C:4:0", "PFORG:C:1:0"},
               {{rt::core::Value(std::string("CEG")), rt::core::Value(std::string("1231")),
                 rt::core::Value(std::string("N"))}});
    framework::NET_USE(dir() / "prog" / "partner", false, "partner").go_top();
  }

  //! The text on the screen at (row, col), `width` cells (UTF-8).
  std::string at(int row, int col, int width) {
    rt::term::screen().refresh();
    const std::string line = backend().raw_line(row);
    return rt::core::cp852_to_utf8(line.substr(static_cast<std::size_t>(col), static_cast<std::size_t>(width)));
  }
  //! The bar as the user sees it: every label shown on the bottom rows.
  bool shows(const std::string& utf8) { return backend().shows(utf8); }

  //! An entry of journal `naplo` with its lines, the TETEL alias standing on it.
  void stored_entry(const std::string& id, const std::string& naplo, const std::vector<Line>& debit,
                    const std::vector<Line>& credit, Row fields = {}) {
    entry(id, naplo, std::move(fields));
    for (const Line& l : debit) line("tart", id, l.szamla, l.ertek, l.dertek);
    for (const Line& l : credit) line("kov", id, l.szamla, l.ertek, l.dertek);
    stand_on(id);
  }

  //! One field of every live row of `table`, in record order.
  std::vector<std::string> column_of(const std::string& table, const std::string& field) {
    std::vector<std::string> out;
    for (const auto& r : rows(table)) out.push_back(r.at(field));
    return out;
  }

  std::string run(const std::string& mode = "konyvel", const std::string& view = "HUF", int kind = 2) {
    return KONTIR_TBROWSE(kRule, mode, view, kind);
  }
};

TEST_F(LineEditorTest, ScreenShowsRuleRowsAccountNameAndTotals) {
  stored_entry("000100", "V00", {{"5211", 1000}, {"466", 270}}, {{"454", 1270}});
  backend().keys({K_RIGHT, K_RIGHT, K_ESC});
  EXPECT_EQ(run("lekerdezhet"), "");
  EXPECT_EQ(at(kRule, 3, 3), "───");
  EXPECT_EQ(at(kFirstRow, kDebitAccount, 10), "5211      ");
  EXPECT_EQ(at(kFirstRow, kDebitAmount, 17), "         1,000.00");
  EXPECT_EQ(at(kFirstRow + 1, kDebitAccount, 3), "466");
  EXPECT_EQ(at(kFirstRow, kCreditAccount, 10), "454       ");
  EXPECT_EQ(at(kFirstRow, kCreditAmount, 17), "         1,270.00");
  EXPECT_EQ(at(kTotals, kDebitAmount, 21), "         1,270.00 HUF");
  EXPECT_EQ(at(kTotals, kCreditAmount, 21), "         1,270.00 HUF");
  // Two moves to the right step over the middle column onto the credit account: its name shows.
  EXPECT_EQ(at(kNameRow, kCreditAccount, 18), "Belföldi szállítók");
  EXPECT_EQ(at(kNameRow, kDebitAccount, 10), "          ");
}

TEST_F(LineEditorTest, AnEntryWithoutLinesShowsOneBlankRowToStandOn) {
  stored_entry("000100", "V00", {}, {});
  backend().keys({K_DOWN, K_ESC});
  EXPECT_EQ(run("lekerdezhet"), "");
  ASSERT_EQ(state().KONTIR.size(), 1u);
  EXPECT_EQ(at(kFirstRow, kDebitAccount, 63), std::string(31, ' ') + "│" + std::string(31, ' '));
  EXPECT_EQ(at(kTotals, kDebitAmount, 21), "             0.00 HUF");
}

//! The bar as "key+" (active) and "key-" (inactive) in its order, the key as its label names it.
std::string bar_text(const framework::Menu& bar) {
  std::string out;
  for (const framework::MenuItem& m : bar) {
    const std::string label = rt::core::cp852_to_utf8(m.text);
    const auto open = label.rfind('(');
    out += (out.empty() ? "" : " ") + label.substr(open + 1, label.size() - open - 3) + (m.active ? "+" : "-");
  }
  return out;
}

TEST_F(LineEditorTest, BarItemsFollowModeViewRightAndJournal) {
  struct Case {
    const char* what;
    KontirSavAllapot allapot;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"posting a forint general entry",
       {.mode = "konyvel", .jog = '1', .kind = 2, .fajta = 'V'},
       "F1+ F2+ V- Alt-J+ F5+ Ins+ Enter+ Del+ Esc+ D- Alt-E+ Alt-I+ Alt-X+ F4+ F7+ F9+ F11+ Alt-N+"},
      {"viewing right in a purchase journal, currency entry",
       {.mode = "konyvel", .jog = '2', .kind = 2, .fajta = 'S', .deviza_tetel = true},
       "F1- F2+ V+ Alt-J- F5- Ins- Enter- Del- Esc+ D+ Alt-E+ Alt-K+ Alt-I+ Alt-X+ F4- F7+ F9+ F11+ Alt-N+"},
      {"no right",
       {.mode = "konyvel", .jog = '0', .kind = 2, .fajta = 'S'},
       "F1- F2- V- Alt-J- F5- Ins- Enter- Del- Esc+ D- Alt-E+ Alt-K+ Alt-I+ Alt-X+ F4- F7- F9+ F11- Alt-N+"},
      {"a reversed sales entry",
       {.mode = "stornozott", .jog = '1', .kind = 2, .fajta = 'E'},
       "F1- F2- V- Alt-J- F5- Ins- Enter- Del- Esc+ D- Alt-E+ Alt-K+ Alt-I+ Alt-X- F4- F7+ F9+ F11+ Alt-N-"},
      {"a correcting bank entry keeps header and deletion",
       {.mode = "javito", .jog = '1', .kind = 2, .fajta = 'B', .deviza_tetel = true},
       "F1+ F2- V- Alt-J- F5- Ins- Enter- Del- Esc+ D+ Alt-E+ Alt-S+ Alt-I+ Alt-X- F4+ F7+ F9+ F11+ Alt-N-"},
      {"a correcting entry without posting right",
       {.mode = "javito", .jog = '2', .kind = 2, .fajta = 'V'},
       "F1- F2- V- Alt-J- F5- Ins- Enter- Del- Esc+ D- Alt-E+ Alt-I+ Alt-X- F4- F7+ F9+ F11+ Alt-N-"},
      {"an imported cash invoice of a purchase category",
       {.mode = "konyvel", .jog = '1', .kind = 3, .fajta = 'P', .afamod = "BE"},
       "F1+ F2+ V+ Alt-J+ F5+ Ins+ Enter+ Del+ Esc+ D- Alt-E+ Alt-S+ Alt-I- Alt-X+ F4+ F7+ F9+ F11+ Alt-N-"},
      {"an imported sales invoice",
       {.mode = "konyvel", .jog = '1', .kind = 3, .fajta = 'E'},
       "F1+ F2+ V- Alt-J+ F5+ Ins+ Enter+ Del+ Esc+ D- Alt-E+ Alt-K- Alt-I- Alt-X+ F4+ F7+ F9+ F11+ Alt-N-"},
      {"a cash entry of a sales category",
       {.mode = "lekerdezhet", .jog = '1', .kind = 2, .fajta = 'P', .afamod = "EA"},
       "F1- F2- V- Alt-J- F5- Ins- Enter- Del- Esc+ D- Alt-E+ Alt-S+ Alt-I+ Alt-X- F4- F7+ F9+ F11+ Alt-N-"},
      {"currency view with posting right",
       {.mode = "konyvel", .deviza_nezet = true, .jog = '1', .kind = 2, .fajta = 'E', .deviza_tetel = true},
       "F1+ F2+ Alt-J+ F5+ Ins+ Enter+ Del+ Esc+ Alt-E+ Alt-K+ Alt-X+ F11+"},
      {"currency view with viewing right",
       {.mode = "konyvel", .deviza_nezet = true, .jog = '2', .kind = 2, .fajta = 'B', .deviza_tetel = true},
       "F1- F2+ Alt-J+ F5+ Ins- Enter- Del- Esc+ Alt-E+ Alt-S+ Alt-X+ F11+"},
      {"currency view of a reversed entry",
       {.mode = "stornozott", .deviza_nezet = true, .jog = '1', .kind = 2, .fajta = 'S', .deviza_tetel = true},
       "F1- F2- Alt-J- F5- Ins- Enter- Del- Esc+ Alt-E+ Alt-K+ Alt-X- F11+"},
      {"plain view", {.mode = "lapoz", .jog = '1', .kind = 2, .fajta = 'V'}, "Esc+"},
  };
  for (const Case& c : cases) EXPECT_EQ(bar_text(KONTIRUZTOMB(c.allapot)), c.expected) << c.what;
  // The labels of the two views.
  const framework::Menu forint = KONTIRUZTOMB({.kind = 2, .fajta = 'S', .deviza_tetel = true});
  const framework::Menu deviza = KONTIRUZTOMB({.deviza_nezet = true, .kind = 2, .fajta = 'S', .deviza_tetel = true});
  EXPECT_EQ(rt::core::cp852_to_utf8(forint.front().text), "[Fejrész(F1)]");
  EXPECT_EQ(rt::core::cp852_to_utf8(forint[2].text), "[Előlegből adódó különbözet jelölés(V)]");
  EXPECT_EQ(rt::core::cp852_to_utf8(forint[9].text), "[Deviza rész rögzítése(D)]");
  EXPECT_EQ(rt::core::cp852_to_utf8(deviza.front().text), "[Deviza fejrész(F1)]");
  EXPECT_EQ(rt::core::cp852_to_utf8(deviza[7].text), "[HUF-os kontirozáshoz visszalép(Esc)]");
}

TEST_F(LineEditorTest, TheBarFillsTheBottomRowsAndTheRestGoesToThePopUp) {
  konyveles().naplo = "S00";
  stored_entry("000100", "S00", {}, {}, {{"DNEM", "EUR"}});
  backend().keys({K_ESC});
  EXPECT_EQ(run("lekerdezhet"), "");
  EXPECT_TRUE(shows("[Fejrész(F1)]"));
  EXPECT_TRUE(shows("[Kiegyenlítések(Alt-K)]"));
  EXPECT_TRUE(shows("[Témaszám(F7)]"));
  EXPECT_TRUE(shows("[További menü]"));
  EXPECT_FALSE(shows("[Kapcsolódó számla(Alt-S)]"));
}

TEST_F(LineEditorTest, InsEnterDigitAndDelBuildTheLinesThatEscWrites) {
  stored_entry("000100", "V00", {}, {});
  backend().keys({K_INS});  // a debit line on the empty array
  backend().type("5211");
  backend().keys({K_ENTER});
  backend().type("1000");
  backend().keys({K_ENTER});
  backend().keys({K_INS});  // a second debit line, a VAT line
  backend().type("466");
  backend().keys({K_ENTER});
  backend().type("270");
  backend().keys({K_ENTER});
  backend().keys({K_INS});  // a third one, deleted again below
  backend().type("811");
  backend().keys({K_ENTER});
  backend().type("50");
  backend().keys({K_ENTER});
  backend().keys({K_RIGHT, K_INS});  // over the middle onto the credit side
  backend().type("454");
  backend().keys({K_ENTER});
  backend().type("1200");
  backend().keys({K_ENTER});
  backend().type("1270");  // a digit on the credit amount starts changing it
  backend().keys({K_ENTER});
  backend().keys({K_LEFT, K_LEFT, K_DOWN, K_DOWN, K_DEL});  // the 811 line
  backend().type("I");
  backend().keys({K_ESC});
  EXPECT_EQ(run(), "ok");

  EXPECT_EQ(lines("tart", "000100"), (std::vector<Line>{{"5211", 1000}, {"466", 270}}));
  EXPECT_EQ(lines("kov", "000100"), (std::vector<Line>{{"454", 1270}}));
  // A VAT line keeps whole forints, every other line two decimals.
  EXPECT_EQ(column_of("tart", "KEREKITES"), (std::vector<std::string>{"2", "0"}));
  EXPECT_EQ(column_of("kov", "KEREKITES"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(turnover("5211"), (std::pair<double, double>{1000, 0}));
  EXPECT_EQ(turnover("811"), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(turnover("454"), (std::pair<double, double>{0, 1270}));
  EXPECT_TRUE(turnover_mismatches().empty());
  EXPECT_TRUE(backend().ever_showed("Kéri a sor törlést?"));
}

}  // namespace
}  // namespace posting::testing
