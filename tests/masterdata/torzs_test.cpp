// The shared master-data screen, picker and code check, each run headless over a small code
// table of its own: where the picker's window stands, what Enter, Esc and Ins answer, what the
// check accepts and writes, and which keys of a screen act without their right.
#include "masterdata/torzs.h"

#include <deque>
#include <filesystem>

#include "../framework/data_fixture.h"
#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/structure.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_jog.h"

namespace masterdata::testing {
namespace {

using namespace rt::term;
using framework::KeyOutcome;
using framework::PickedCode;
using rt::core::Value;

struct Code {
  std::string kod, nev, torles;
};

class TorzsTest : public framework::testing::DataTest {
 protected:
  TorzsTest() : dir_(dir()) { services::login_state().DJOG = std::string(30, '1'); }
  ~TorzsTest() override { services::login_state().DJOG.reset(); }

  //! The table `kodok` with tags `kod` (code) and `nev` (upper-cased name).
  void make_codes(const std::vector<Code>& rows) {
    std::vector<std::vector<Value>> values;
    for (const Code& r : rows) values.push_back({Value(r.kod), Value(rt::core::utf8_to_cp852(r.nev)), Value(r.torles)});
    make_table(dir_, "kodok", {"KOD:C:10:0", "NEV:C:30:0", "TORLES:C:1:0"}, values,
               {{"kod", "KOD"}, {"nev", "UPPER(NEV)"}});
  }

  //! The codes by number, trimmed.
  std::vector<std::string> codes() {
    framework::OwnerScope tables("TEST.CODES");
    rt::dbf::WorkArea& area = tables.open("kodok", dir_);
    std::vector<std::string> out;
    for (area.go_top(); !area.eof(); area.skip()) out.push_back(rt::core::alltrim(area.get("KOD").as_text()));
    return out;
  }

  //! A picker over `kodok`: active rows, code (10) and name (30), two orders.
  PickerSpec picker(const std::string& preset = {}) const {
    PickerSpec p;
    p.owner = "TEST.PICKER";
    p.table = "kodok";
    p.folder = dir_;
    p.filter = [](rt::dbf::WorkArea& a) { return rt::core::alltrim(a.get("TORLES").as_text()).empty(); };
    p.filter_text = "empty(torles)";
    p.orders = {{"kod", 1}, {"nev", 2}};
    p.columns = {{"Kód", [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, 10},
                 {"Név", [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, 30}};
    p.place = PickerAligned{3, 0, "B"};
    p.preset = preset;
    return p;
  }

  CodeCheckSpec check() const {
    CodeCheckSpec c;
    c.owner = "TEST.CHECK";
    c.table = "kodok";
    c.folder = dir_;
    c.tag = "kod";
    c.filter = [](rt::dbf::WorkArea& a) { return rt::core::alltrim(a.get("TORLES").as_text()).empty(); };
    c.filter_text = "empty(torles)";
    c.name_width = 30;
    return c;
  }

  //! Runs `look` while the program waits at this step of the script (queued in order).
  void look(const std::function<void()>& f) {
    looks_.push_back(f);
    framework::ui_state().CONSOLE_ABLAK = [this](bool) {
      auto next = looks_.front();
      looks_.pop_front();
      next();
    };
    backend().keys({K_ALT_B});
  }
  //! The screen row as 852 text.
  std::string raw(int row) { return backend().raw_line(row); }

  rt::term::Screen& screen() { return rt::term::screen(); }

  std::filesystem::path dir_;
  std::deque<std::function<void()>> looks_;
};

const std::vector<Code> kFew = {{"381", "Pénztár", ""}, {"384", "Elszámolási betétszámla", ""},
                                {"455", "Passzív szállító", "T"}, {"466", "Előzetes ÁFA", ""}};

// ---- The picker -----------------------------------------------------------------------------

TEST_F(TorzsTest, ThePickersWindowStandsByAlignmentAndShrinksToItsRows) {
  struct Case {
    std::string alignment;
    int top;
    int bottom;
    int rows;           // codes in the table
    int frame_left;     // where the top-left corner stands
    int frame_bottom;   // the row of the bottom frame line
  };
  // The list is 10 + 3 + 30 = 43 wide: "K" puts it at (98 - 43) / 2 = 27.
  const std::vector<Case> cases = {
      {"B", 3, 0, 3, 1, 3 + 3 - 1 + 3},    // three rows fit: bottom shrinks to top + 2
      {"K", 3, 0, 3, 25, 3 + 3 - 1 + 3},
      {"B", 5, 0, 40, 1, 34 + 3},           // bottom 0 is row 34; forty rows do not fit
      {"b", 6, 20, 40, 1, 20 + 3},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_ / "kodok.dbf");
    std::filesystem::remove(dir_ / "kodok.cdx");
    std::vector<Code> rows;
    for (int i = 0; i < c.rows; ++i) rows.push_back({std::to_string(100 + i), "Név " + std::to_string(i), ""});
    make_codes(rows);
    PickerSpec p = picker();
    p.place = PickerAligned{c.top, c.bottom, c.alignment};
    look([&] {
      EXPECT_EQ(static_cast<unsigned char>(raw(c.top - 1)[static_cast<std::size_t>(c.frame_left)]), 0xC9)
          << c.alignment << " " << c.rows;
      EXPECT_EQ(static_cast<unsigned char>(raw(c.frame_bottom)[static_cast<std::size_t>(c.frame_left)]), 0xC8)
          << c.alignment << " " << c.rows;
      EXPECT_EQ(raw(c.top).substr(static_cast<std::size_t>(c.frame_left + 2), 3), "100");
    });
    backend().keys({K_ESC});
    EXPECT_EQ(run_picker(p), std::nullopt);
  }
}

TEST_F(TorzsTest, AWindowModeChoosesTheWindowAndOtherModesTheLastOne) {
  make_codes(kFew);
  const PickerModes modes{.by_mode = {{1, PickerWindow{.top = 3, .left = 5, .height = 20, .width = 50, .title = "Egy"}},
                                      {2, PickerWindow{.top = 25, .left = 35, .height = 17, .width = 50, .title = "Cel"}}},
                          .other = PickerWindow{.top = 25, .from_bottom = true, .left = 10, .height = 20, .width = 50}};
  struct Case {
    int mode;
    int frame_top;
    int frame_left;
    std::string title;
  };
  // 45 rows: "25 rows above the bottom" is row 44 - 25 = 19.
  const std::vector<Case> cases = {{1, 3, 5, "Egy"}, {2, 25, 35, "Cel"}, {0, 19, 10, ""}, {7, 19, 10, ""}};
  for (const Case& c : cases) {
    PickerSpec p = picker();
    p.place = modes.of(c.mode);
    look([&] {
      EXPECT_EQ(static_cast<unsigned char>(raw(c.frame_top)[static_cast<std::size_t>(c.frame_left)]), 0xC9) << c.mode;
      if (!c.title.empty()) {
        EXPECT_NE(raw(c.frame_top).find(rt::core::utf8_to_cp852(c.title)), std::string::npos) << c.mode;
      }
      EXPECT_EQ(raw(c.frame_top + 1).substr(static_cast<std::size_t>(c.frame_left + 1), 3), "381") << c.mode;
    });
    backend().keys({K_ESC});
    EXPECT_EQ(run_picker(p), std::nullopt);
  }
}

TEST_F(TorzsTest, EnterAnswersTheCodeFromThePresetAndEscWhatTheCallerChose) {
  make_codes(kFew);
  // Starts on the preset: Enter answers it without a move.
  backend().keys({K_ENTER});
  EXPECT_EQ(run_picker(picker("384")), std::optional<std::string>(rt::core::padr("384", 10)));
  // A move from there answers the next active row (455 is inactive and never offered).
  backend().keys({K_DOWN, K_ENTER});
  EXPECT_EQ(run_picker(picker("384")), std::optional<std::string>(rt::core::padr("466", 10)));

  const std::vector<std::pair<PickerEsc, PickedCode>> esc = {
      {PickerEsc::none, std::nullopt}, {PickerEsc::empty, std::string()}, {PickerEsc::preset, std::string("38")}};
  for (const auto& [mode, answer] : esc) {
    PickerSpec p = picker("38");
    p.on_esc = mode;
    backend().keys({K_ESC});
    EXPECT_EQ(run_picker(p), answer);
  }
}

TEST_F(TorzsTest, TheSearchTextStandsOnTheThirdLastRowAndTabSearchesTheNames) {
  make_codes(kFew);
  PickerSpec p = picker();
  p.place = PickerWindow{.top = 3, .left = 5, .height = 20, .width = 50, .title = "Választás"};
  backend().type("46");
  look([&] {
    // The window's third-last row: frame top 3, 22 rows in all.
    EXPECT_EQ(raw(3 + 21 - 2).substr(6, 2), "46");
  });
  // Tab: the name order, search on the name ("el" finds "Elszámolási", then "Előzetes").
  backend().keys({K_TAB});
  backend().type("elő");
  backend().keys({K_ENTER});
  EXPECT_EQ(run_picker(p), std::optional<std::string>(rt::core::padr("466", 10)));
}

TEST_F(TorzsTest, InsAddsARowThatBecomesTheCurrentOneAndKeepsTheHotKeys) {
  make_codes(kFew);
  PickerSpec p = picker();
  int f3_calls = 0;
  rt::term::input().set_key(K_F3, [&](const rt::term::KeyCall&) { ++f3_calls; });
  p.on_insert = [&] {
    // What the new-row form would do: drop the hot keys of its own and store a row.
    rt::term::input().set_key(K_F3, {});
    rt::dbf::WorkArea& area = framework::current_area();
    framework::ADD_REC();
    framework::REC_LOCK();
    area.put("KOD", Value(std::string("3841")));
    area.put("NEV", Value(std::string("Uj")));
    area.commit();
    area.unlock();
    return true;
  };
  // Three active codes: the frame from row 2 to 8, the bar's last row on the frame.
  look([&] { EXPECT_NE(raw(8).find(rt::core::utf8_to_cp852("[Bővítés(Ins)]")), std::string::npos) << raw(8); });
  backend().keys({K_INS, K_ENTER});
  EXPECT_EQ(run_picker(p), std::optional<std::string>(rt::core::padr("3841", 10)));
  EXPECT_TRUE(rt::term::input().bindings().contains(K_F3));
  rt::term::input().set_key(K_F3, {});
  EXPECT_EQ(codes(), (std::vector<std::string>{"381", "384", "3841", "455", "466"}));
}

TEST_F(TorzsTest, APickerLeavesTheTableAsFoundAndTheSelectedAreaSelected) {
  make_codes(kFew);
  framework::OwnerScope tables("TEST.OUTER");
  rt::dbf::WorkArea& area = tables.open("kodok", dir_);
  framework::area_index(area).set_order("nev");
  area.go_bottom();
  const auto recno = area.recno();
  const int selected = rt::dbf::workspace().current_number();
  backend().keys({K_DOWN, K_ENTER});
  EXPECT_TRUE(run_picker(picker()).has_value());
  EXPECT_EQ(rt::dbf::workspace().current_number(), selected);
  EXPECT_EQ(framework::area_index(area).order_name(), "NEV");
  EXPECT_EQ(framework::area_index(area).filter_text(), "");
  EXPECT_EQ(area.recno(), recno);
}

// ---- The code check ---------------------------------------------------------------------------

TEST_F(TorzsTest, TheCheckAcceptsByModeAndWhatEscLeavesFollowsTheSetting) {
  make_codes(kFew);
  struct Case {
    std::string mode;
    std::string typed;
    CheckEsc on_esc;
    std::optional<std::string> picked;  // what the picker answers; none: Esc
    bool acceptable;
    std::string after;
    int picker_calls;
  };
  const std::string blank10(10, ' ');
  const std::vector<Case> cases = {
      {"I", "381", CheckEsc::blank, {}, true, "381", 0},
      {"I", "", CheckEsc::blank, {}, false, blank10, 1},
      {"N", "", CheckEsc::blank, {}, true, "", 0},
      {"N", "999", CheckEsc::blank, {}, true, blank10, 1},
      {"I", "999", CheckEsc::blank, {}, false, blank10, 1},
      {"N", "999", CheckEsc::keep, {}, true, "999", 1},
      {"I", "999", CheckEsc::keep, {}, false, "999", 1},
      {"I", "455", CheckEsc::blank, std::string("466"), true, rt::core::padr("466", 10), 1},  // inactive: picker
      {"I", "38", CheckEsc::blank, std::string("384"), true, rt::core::padr("384", 10), 1},   // no prefix match
  };
  for (const Case& c : cases) {
    CodeCheckSpec setup = check();
    setup.on_esc = c.on_esc;
    int calls = 0;
    setup.picker = [&](const std::string&) {
      ++calls;
      return c.picked;
    };
    std::string value = c.typed;
    EXPECT_EQ(check_code(setup, c.mode, std::nullopt, value, false), c.acceptable) << c.mode << " '" << c.typed << "'";
    EXPECT_EQ(value, c.after) << c.mode << " '" << c.typed << "'";
    EXPECT_EQ(calls, c.picker_calls) << c.mode << " '" << c.typed << "'";
  }
}

TEST_F(TorzsTest, TheStarPassesOnlyWhenAllowedAndComesBackPadded) {
  make_codes(kFew);
  CodeCheckSpec setup = check();
  int calls = 0;
  setup.picker = [&](const std::string&) {
    ++calls;
    return PickedCode();
  };
  std::string value = "384*";
  EXPECT_TRUE(check_code(setup, "I", std::nullopt, value, true));
  EXPECT_EQ(value, rt::core::padr("384*", 10));
  EXPECT_EQ(calls, 0);
  value = "384*";
  EXPECT_FALSE(check_code(setup, "I", std::nullopt, value, false));
  EXPECT_EQ(calls, 1);
  // Esc in the picker drops the star with the value.
  value = "999*";
  EXPECT_TRUE(check_code(setup, "N", std::nullopt, value, true));
  EXPECT_EQ(value, std::string(10, ' '));
}

TEST_F(TorzsTest, TheNameGoesToItsPlaceWholeOrCutAndTheSelectionStays) {
  make_codes(kFew);
  auto& s = screen();
  const int selected = rt::dbf::workspace().current_number();
  std::string value = "384";
  s.say(10, 5, std::string(40, 'x'));
  EXPECT_TRUE(check_code(check(), "I", framework::CodeNamePlace{10, 5, 0}, value));
  EXPECT_EQ(raw(10).substr(5, 40), rt::core::padr(rt::core::utf8_to_cp852("Elszámolási betétszámla"), 30) + "xxxxxxxxxx");
  value = "384";
  EXPECT_TRUE(check_code(check(), "I", framework::CodeNamePlace{11, 5, 6}, value));
  EXPECT_EQ(raw(11).substr(5, 8), rt::core::utf8_to_cp852("Elszám") + "  ");
  value = "";
  s.say(12, 5, "zzzz");
  EXPECT_TRUE(check_code(check(), "N", framework::CodeNamePlace{12, 5, 0}, value));
  EXPECT_EQ(raw(12).substr(5, 4), "    ");
  EXPECT_EQ(rt::dbf::workspace().current_number(), selected);
}

// ---- The master-data screen -------------------------------------------------------------------

TEST_F(TorzsTest, EditKeysActOnlyWithTheirRightAndTabSearchesTheOtherColumn) {
  make_codes(kFew);
  framework::OwnerScope tables("TEST.SCREEN");
  rt::dbf::WorkArea& area = tables.open("kodok", dir_);
  std::vector<std::string> ran;
  MasterScreenSpec setup;
  setup.area = &area;
  setup.top = 1;
  setup.bottom = 20;
  setup.right = 60;
  setup.columns = {{"", [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, 10},
                  {"", [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, 30}};
  setup.orders = {{"kod", 1}, {"nev", 2}};
  const auto record = [&](const char* what) {
    return [&ran, what](MasterScreen& s) {
      ran.push_back(std::string(what) + " " + rt::core::alltrim(s.area().get("KOD").as_text()));
      return KeyOutcome::handled;
    };
  };
  setup.actions = {{.text = "[Módosítás(Enter)]", .key = K_ENTER, .level = -1, .right = 4, .needs_row = true,
                   .run = record("mod")},
                  {.text = "[Egyenleg(F2)]", .key = K_F2, .needs_row = true, .run = record("egy")},
                  {.text = "[Nyomtatás(F10)]", .key = K_F10},
                  {.text = "[Kilépés(Esc)]", .key = K_ESC, .run = [](MasterScreen&) { return KeyOutcome::close; }}};

  services::login_state().DJOG = "1110";  // right 4 refused
  backend().type("46");
  backend().keys({K_ENTER, K_F2, K_F10, K_ESC});
  run_master_screen(setup);
  EXPECT_EQ(ran, (std::vector<std::string>{"egy 466"}));

  ran.clear();
  services::login_state().DJOG = "0001";
  backend().keys({K_TAB});
  backend().type("ELS");
  look([&] { EXPECT_EQ(raw(21).substr(12, 3), "ELS") << raw(21); });  // under the name column
  backend().keys({K_ENTER, K_ESC});
  run_master_screen(setup);
  EXPECT_EQ(ran, (std::vector<std::string>{"mod 384"}));
}

}  // namespace
}  // namespace masterdata::testing
