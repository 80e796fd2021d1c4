// "5 - Deviza modul" -> "5 - Nyitó pénzkészlet és árfolyam rögzítés" driven by keys from the
// company menu on the headless screen: the manual's chapter first, the browse of `devnyito`
// with each account's currency and mode, the form's account test, a new row, a change and a
// deletion, and what the table holds after each.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "currency/devarf.h"
#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/term/keys.h"
#include "shell_fixture.h"

namespace currency {
namespace {

using rt::term::K_DEL;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_INS;

//! The screen of one workstation that lets another act once, at its first wait showing `note`:
//! the other workstation's change lands while this one holds the row read but not locked.
class DevnyOtherStationBackend : public shell::testing::WaitRecordingBackend {
 public:
  DevnyOtherStationBackend(std::string note, std::function<void()> other)
      : WaitRecordingBackend({45, 100}), note_(rt::core::utf8_to_cp852(note)), other_(std::move(other)) {}
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (other_ && timeout.count() > 0)
      for (int r = 0; r < size().rows; ++r)
        if (raw_line(r).find(note_) != std::string::npos) {
          std::exchange(other_, nullptr)();
          break;
        }
    return WaitRecordingBackend::read_event(timeout);
  }

 private:
  std::string note_;
  std::function<void()> other_;
};

class DevnyScreenTest : public shell::testing::ShellTest {
 protected:
  DevnyScreenTest() {
    log_in_without_window();
    add_company("DEV", "Deviza Kft.");
    add_company_rows("DEV", "szamla",
                     {{{"KOD", "385"}, {"NEV", "Euró bank FIFO"}, {"DNEM", "EUR"}, {"ERTMOD", "1"}},
                      {{"KOD", "387"}, {"NEV", "Euró bank nyilvántartási"}, {"DNEM", "EUR"}, {"ERTMOD", "4"}},
                      {{"KOD", "389"}, {"NEV", "Euró pénztár"}, {"DNEM", "EUR"}, {"ERTMOD", "3"}},
                      {{"KOD", "3841"}, {"NEV", "Forint bank alszámla"}}});
    // The second row's account is gone from the chart: it shows without currency and mode.
    add_company_rows("DEV", "devnyito", {{{"EV", "2025"}, {"SZAMLA", "385"}, {"OSSZEG", "1000"}, {"ARF", "380"}},
                                         {{"EV", "2025"}, {"SZAMLA", "399"}, {"OSSZEG", "5"}, {"ARF", "300"}}});
  }
  //! From the company menu into the screen, past the manual's chapter.
  void to_the_screen() {
    open_company("DEV");
    type("5");
    keys({K_ENTER});
    type("5");
    keys({K_ENTER});
    keys({K_ESC});  // the chapter "Devizás listák"
  }
  void leave_the_screen() {
    keys({K_ESC, K_ESC, K_ESC});  // the browse, the sub-menu, the company menu
    leave();
  }
  //! The live rows of `devnyito`: year, account, amount, rate.
  std::vector<std::string> devny_stored() {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir() / "DEV" / "devnyito.dbf", "LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    std::vector<std::string> out;
    for (area.go_top(); !area.eof(); area.skip()) {
      if (area.deleted()) continue;
      out.push_back(rt::core::alltrim(area.get("EV").as_text()) + " " + rt::core::alltrim(area.get("SZAMLA").as_text()) +
                    " " + rt::core::alltrim(rt::core::str(area.get("OSSZEG").as_number(), 15, 2)) + " " +
                    rt::core::alltrim(rt::core::str(area.get("ARF").as_number(), 10, 4)));
    }
    ws.close(ws.current_number());
    return out;
  }
};

TEST_F(DevnyScreenTest, TheBrowseShowsEachAccountsCurrencyAndANewRowIsStored) {
  to_the_screen();
  keys({K_INS});
  type("387");
  keys({K_ENTER});
  type("2025");
  keys({K_ENTER});
  type("-250.5");
  keys({K_ENTER});
  type("391.25");
  keys({K_ENTER});
  leave_the_screen();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  for (const char* text : {"Nyitó deviza pénzkészlet és árfolyama", "Számla", "Dnem", "Érték.mód", "Üzleti év",
                           "Nyitó összeg", "Árfolyam", "[Új felvét(Ins)]", "[Módosít(Enter)]", "[Törlés(Del)]",
                           "[Kilépés(Esc)]", "A deviza modul a devizás bank- és pénztárszámlák", "1,000.00", "380.0000", "Devizanem     : EUR"})
    EXPECT_TRUE(ever_showed(text)) << text;
  EXPECT_EQ(devny_stored(), (std::vector<std::string>{"2025 385 1000.00 380.0000", "2025 399 5.00 300.0000",
                                                      "2025 387 -250.50 391.2500"}));
}

// The account test of the form: each refused account keeps the field with its message, the
// mode-3 account is taken after its note; a year of fewer than four digits and a rate of 0
// keep their fields, and Esc stores nothing.
TEST_F(DevnyScreenTest, TheFormRefusesWhatCannotHoldAnOpening) {
  to_the_screen();
  keys({K_INS});
  type("384");
  keys({K_ENTER, K_ENTER});  // "A számla alábontott, nem választható."
  retype("3841");
  keys({K_ENTER, K_ENTER});  // "A számlához nem rendeltek devizanemet."
  retype("389");
  keys({K_ENTER, K_ENTER});  // the mode-3 note, then taken
  type("25");
  keys({K_ENTER});  // the year stays
  retype("2026");
  keys({K_ENTER});
  type("10");
  keys({K_ENTER});
  type("0");
  keys({K_ENTER});  // the rate stays
  keys({K_ESC});
  leave_the_screen();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  for (const char* text : {"A számla alábontott, nem választható.", "A számlához nem rendeltek devizanemet.",
                           "Nyilvántartási árnál nem szükséges megadni",
                           "Értékelési mód: "})
    EXPECT_TRUE(ever_showed(text)) << text;
  EXPECT_EQ(devny_stored(), (std::vector<std::string>{"2025 385 1000.00 380.0000", "2025 399 5.00 300.0000"}));
}

TEST_F(DevnyScreenTest, EnterChangesTheRowAndDelDeletesItWhenAsked) {
  to_the_screen();
  keys({K_ENTER});  // the first row: 2025 385
  keys({K_ENTER, K_ENTER});  // the account and the year as they are
  type("1200");
  keys({K_ENTER});
  type("382");
  keys({K_ENTER});
  keys({rt::term::K_DOWN, K_DEL});
  type("N");  // kept
  keys({K_DEL});
  type("I");
  leave_the_screen();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Kéri a törlést?"));
  EXPECT_EQ(devny_stored(), (std::vector<std::string>{"2025 385 1200.00 382.0000"}));
}

// Two workstations on one company: while this one has a row in its form or asks whether to
// delete it, the other (posttool, a process of its own) deletes that row and stores another,
// which may take the freed record. The form's store says the row is gone and the deletion
// touches nothing: the other workstation's row stays as it stored it.
TEST_F(DevnyScreenTest, AChangeOrDeletionFindsTheRowAgainAndLeavesAnotherWorkstationsRow) {
  const std::string posttool = std::string(VORN_BIN_DIR) + "/posttool devny " + (dir() / "DEV").string();
  const auto other_station = [posttool](std::string gone, std::string added) {
    return [posttool, gone, added] {
      ASSERT_TRUE(support::shell_output(posttool + " delete --year 2025 --account " + gone + " --row 1"));
      ASSERT_TRUE(support::shell_output(posttool + " set --year 2025 --account " + added + " --amount 777 --rate 390"));
    };
  };
  // The change: 385's row in the form, gone when it is stored.
  adopt(new DevnyOtherStationBackend("Nyitó összeg  :", other_station("385", "387")));
  to_the_screen();
  keys({K_ENTER});  // the first row: 2025 385
  keys({K_ENTER, K_ENTER});
  type("1200");
  keys({K_ENTER});
  keys({K_ENTER});  // the rate as it is: the store
  keys({K_ENTER});  // its message
  leave_the_screen();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("A tételt időközben törölték."));
  // 387's row took the record 385's had.
  EXPECT_EQ(devny_stored(), (std::vector<std::string>{"2025 387 777.00 390.0000", "2025 399 5.00 300.0000"}));

  // The deletion: 399's row asked about, gone and replaced by then.
  adopt(new DevnyOtherStationBackend("Kéri a törlést?", other_station("399", "389")));
  to_the_screen();
  keys({rt::term::K_DOWN, K_DEL});  // 2025 399, after 2025 387
  type("I");
  leave_the_screen();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_EQ(devny_stored(), (std::vector<std::string>{"2025 387 777.00 390.0000", "2025 389 777.00 390.0000"}));
}

}  // namespace
}  // namespace currency
