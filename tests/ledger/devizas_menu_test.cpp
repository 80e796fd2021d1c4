// The currency card and the currency trial balance driven by keys from the company menu:
// "5 - Deviza modul", "3 - Listák", then the pick list entry, on a company with one EUR bank
// account; "HUF" typed into the currency field does not leave it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "shell_fixture.h"

namespace ledger {
namespace {

using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F10;
using rt::term::K_HOME;
using shell::testing::ShellTest;

class CurrencyListsMenuTest : public ShellTest {
 protected:
  CurrencyListsMenuTest() {
    log_in_without_window();
    add_company("DEVI", "Deviza Kft.");
    add_rows("szamla", {{{"KOD", "385"}, {"NEV", "Devizaszámla EUR"}, {"TIPUS", "B"}, {"DNEM", "EUR"}},
                        {{"KOD", "911"}, {"NEV", "Árbevétel"}}});
    add_rows("devtabla", {{{"KOD", "EUR"}, {"NEV", "euró"}}});
    add_rows("evek", {{{"EV", "2024"}, {"NYITAS", "20240101"}}});
    add_rows("devnyito", {{{"EV", "2024"}, {"SZAMLA", "385"}, {"OSSZEG", "1000"}, {"ARF", "380.5"}}});
    for (const auto& [id, date, amount] : {std::tuple{"000001", "20240210", "50"}, std::tuple{"000002", "20240305", "30"}}) {
      add_rows("tetel", {{{"TAZON", id}, {"NAPLO", "B01"}, {"KONYVTIPUS", "S"}, {"KELTE", date}, {"KONYVELES", date},
                          {"SZOVEG", std::string("Deviza ") + id}, {"DNEM", "EUR"}, {"BIZTIP", "B"}}});
      add_rows("tart", {{{"TAZON", id}, {"SZAMLA", "385"}, {"ERTEK", "0"}, {"DERTEK", amount}}});
      add_rows("kov", {{{"TAZON", id}, {"SZAMLA", "911"}, {"ERTEK", "0"}, {"DERTEK", amount}}});
    }
  }
  //! Appends rows (field to UTF-8 text, numbers as text) to a table of the company.
  void add_rows(const std::string& table, const std::vector<std::map<std::string, std::string>>& rows) const {
    auto& ws = rt::dbf::workspace();
    const int previous = ws.current_number();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir() / "DEVI" / (table + ".dbf"), "ADDROWS", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    for (const auto& row : rows) {
      area.append_blank();
      for (const auto& [field, value] : row) {
        const rt::dbf::Field& f = area.structure().field(area.field_pos(field));
        if (f.type == 'N') area.put(field, rt::core::Value::number(std::stod(value), f.decimals));
        else area.put(field, rt::core::Value(rt::core::utf8_to_cp852(value)));
      }
    }
    area.unlock();
    ws.close(ws.current_number());
    ws.select(previous);
  }
  //! From the system menu to the chosen entry of the currency module's lists, then the
  //! account 385 marked, "HUF" refused and "EUR" taken, and the period of March 2024.
  void to_currency_list(int entry) {
    open_company("DEVI");
    type("5");
    keys({K_ENTER});
    type("3");
    keys({K_ENTER});
    for (int i = 1; i < entry; ++i) keys({K_DOWN});
    keys({K_ENTER});
    type("385");
    keys({K_ENTER, K_F10});
    type("HUF");
    keys({K_ENTER, K_HOME});
    type("EUR");
    keys({K_ENTER});
    type("20240301");
    keys({K_ENTER});
    type("20240331");
    keys({K_ENTER});
  }
  //! Out of the viewer, the pick list, the currency module and the company, and the program.
  void back_out() {
    keys({K_ESC, K_ESC, K_ESC, K_ESC});
    leave();
  }
  //! Enter on "HUF" left the cursor in the field, and the first screen asking the period
  //! shows EUR.
  void expect_huf_refused() {
    std::size_t typed = 0;
    while (typed < wait_count() && !at(typed, 3, 24, "HUF")) ++typed;
    ASSERT_LT(typed + 1, wait_count());
    // The screen after Enter still waits in the field.
    EXPECT_TRUE(at(typed + 1, 3, 24, "HUF"));
    EXPECT_FALSE(shows(typed + 1, "Időszak :"));
    const std::size_t period = first_wait_showing("Időszak :");
    ASSERT_LT(period, wait_count());
    EXPECT_TRUE(shows(period, "EUR"));
    EXPECT_FALSE(shows(period, "HUF"));
  }
  std::string screen_text(std::size_t n) const {
    std::string text;
    for (const std::string& row : wait(n)) text += rt::core::cp852_to_utf8(row) + "\n";
    return text;
  }
  bool report_tables_left() const {
    for (const auto& e : std::filesystem::directory_iterator(dir() / "DEVI"))
      if (e.path().filename().string().starts_with("LI") || e.path().filename().string().starts_with("MN"))
        return true;
    return false;
  }
};

TEST_F(CurrencyListsMenuTest, CardFromTheCurrencyModuleShowsTheEuroLinesOfTheAccount) {
  to_currency_list(1);
  keys({K_ENTER});  // id column: "Azonosító"
  keys({K_ENTER});  // order: by entry id
  type("N");        // not only accounts with turnover
  back_out();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  expect_huf_refused();
  const std::size_t asked = first_wait_showing("Csak a forgalommal rendelkező tételek ?");
  ASSERT_LT(asked, wait_count());
  EXPECT_TRUE(at(asked, 5, 22, "Könyvelés dátuma"));
  EXPECT_TRUE(at(asked, 6, 16, "Könyvelési tétel azonosító"));
  const std::size_t shown = first_wait_showing("B000002");
  ASSERT_LT(shown, wait_count());
  // The central opening with its rate, then March's line with its contra account.
  for (const char* piece : {"Főkönyvi karton - devizás", "║385    │", "│380.5│          │          │    │  1,050.00│",
                            "B000002│2024.03.05│", "│     30.00│          │911 │  1,080.00│"})
    EXPECT_TRUE(shows(shown, piece)) << piece << "\n" << screen_text(shown);
  EXPECT_FALSE(shows(shown, "B000001")) << "February is in the opening";
  EXPECT_TRUE(ever_showed("Főkönyvi karton-devizás"));
  EXPECT_FALSE(report_tables_left());
}

TEST_F(CurrencyListsMenuTest, TrialBalanceFromTheCurrencyModuleAsksOpeningAndTurnover) {
  to_currency_list(2);
  type("I");  // with the opening
  type("N");  // every account
  back_out();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  expect_huf_refused();
  EXPECT_TRUE(ever_showed("Főkönyvi kivonat-I"));
  const std::size_t turnover = first_wait_showing("Csak a forgalommal rendelkező tételek ?");
  ASSERT_LT(turnover, wait_count());
  EXPECT_TRUE(at(turnover, 5, 22, "Könyvelés dátuma"));
  EXPECT_TRUE(at(turnover, 7, 2, "Az időszak nyitó egyenlegével számoljon a lista ?"));
  EXPECT_TRUE(at(turnover, 7, 56, "igen"));
  EXPECT_TRUE(ever_showed("Csak a forgalommal rendelkező főkönyvi számlaszámok?"));
  EXPECT_FALSE(report_tables_left());
}

}  // namespace
}  // namespace ledger
