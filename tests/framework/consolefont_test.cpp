// The console font per workstation, the shrink-until-it-fits loop and the Alt-B dialog,
// on the headless screen (a terminal: the font cannot be set, the size can be asked).
#include "framework/consolefont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "framework/inifile.h"
#include "framework/kvtables.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/term/keys.h"

namespace framework {
namespace {

using rt::core::Value;

struct Row {
  std::string machine;
  std::string face;
  int size = 0;
  bool bold = false;
};

class ConsoleFontTest : public testing::DataTest {
 protected:
  ConsoleFontTest() : previous_folder_(program_folder()) { set_program_folder(dir()); }
  ~ConsoleFontTest() override { set_program_folder(previous_folder_); }

  void make_console(const std::vector<Row>& rows) {
    std::vector<std::vector<Value>> values;
    for (const auto& r : rows) {
      values.push_back({Value(r.machine), Value(r.face), Value::number(r.size), Value(r.bold), Value(false)});
    }
    make_table(dir(), "console",
               {"MACHINE:C:40:0", "FACENAME:C:32:0", "FONTSIZE:N:3:0", "BOLD:L:1:0", "AUTOCENTER:L:1:0"}, values);
  }

  //! Every row of the table, in record order.
  std::vector<Row> rows() {
    std::vector<Row> out;
    auto db = tconsolefont::dbopen();
    EXPECT_TRUE(db.has_value());
    if (!db) return out;
    auto& area = db->index->area();
    for (std::uint32_t r = 1; r <= area.record_count(); ++r) {
      area.go_to(r);
      out.push_back({rt::core::rtrim(area.get("MACHINE").as_text()), rt::core::rtrim(area.get("FACENAME").as_text()),
                     static_cast<int>(area.get("FONTSIZE").as_number()), area.get("BOLD").as_bool()});
    }
    tconsolefont::dbclose(*db);
    return out;
  }

 private:
  rt::core::fs::Path previous_folder_;
};

TEST_F(ConsoleFontTest, EachWorkstationKeepsItsOwnRow) {
  make_console({});
  tconsolefont first("WS-ONE");
  first.set(std::nullopt, 14, true);
  EXPECT_TRUE(first.save());
  tconsolefont second("WS-TWO");
  second.set("Consolas", 20, false);
  EXPECT_TRUE(second.save());
  first.set(std::nullopt, 15, std::nullopt);
  EXPECT_TRUE(first.save());  // the same row again, not a third

  const auto all = rows();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].machine, "WS-ONE");
  EXPECT_EQ(all[0].size, 15);
  EXPECT_TRUE(all[0].bold);
  EXPECT_EQ(all[1].machine, "WS-TWO");
  EXPECT_EQ(all[1].face, "Consolas");

  tconsolefont again("WS-TWO");
  EXPECT_EQ(again.load(), 1);
  EXPECT_EQ(again.facename, "Consolas");
  EXPECT_EQ(again.fontsize, 20);
  EXPECT_FALSE(again.bold);
}

TEST_F(ConsoleFontTest, WithoutAnOwnRowTheDefaultRowThenTheDefaults) {
  struct Case {
    std::vector<Row> table;
    std::string face;
    int size;
    bool bold;
  };
  const std::vector<Case> cases{
      {{{"DEFAULT", "Consolas", 12, true}, {"OTHER", "Courier", 9, false}}, "Consolas", 12, true},
      {{{"OTHER", "Courier", 9, false}}, "Lucida Console", 18, false},
      {{{"DEFAULT", "", 0, false}}, "Lucida Console", 18, false},  // empty face and size 0
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir() / "console.dbf");
    std::filesystem::remove(dir() / "console.cdx");
    make_console(c.table);
    tconsolefont font("MINE");
    EXPECT_EQ(font.load(), 1);
    EXPECT_EQ(font.facename, c.face);
    EXPECT_EQ(font.fontsize, c.size);
    EXPECT_EQ(font.bold, c.bold);
  }
  // The table opened without an order got its tag on the spot.
  EXPECT_TRUE(std::filesystem::exists(dir() / "console.cdx"));
}

TEST_F(ConsoleFontTest, WithoutTheTableTheDefaultsAndNothingStored) {
  tconsolefont font("MINE");
  font.fontsize = 11;
  EXPECT_EQ(font.load(), 1);
  EXPECT_EQ(font.facename, "Lucida Console");
  EXPECT_EQ(font.fontsize, 18);
  EXPECT_TRUE(font.save());
  EXPECT_FALSE(std::filesystem::exists(dir() / "console.dbf"));
}

TEST_F(ConsoleFontTest, ShrinksUntilItFitsAndStopsAtSix) {
  make_console({{"MINE", "Lucida Console", 18, false}});
  {
    // A terminal of 40 rows cannot show the screen at any font size: down to 6, result 0.
    rt::term::Terminal small(std::make_unique<rt::term::HeadlessBackend>(rt::term::Size{40, 100}));
    rt::term::TerminalScope scope(small);
    tconsolefont font("MINE");
    EXPECT_EQ(font.load(), 0);
    EXPECT_EQ(font.fontsize, 6);
  }
  tconsolefont font("MINE");
  EXPECT_EQ(font.load(), 1);
  EXPECT_EQ(font.fontsize, 18);
  EXPECT_EQ(rows()[0].size, 18);  // the stored row is not touched by the shrinking
  // Every apply asks the terminal for 45 x 100.
  ASSERT_FALSE(backend().controls().empty());
  EXPECT_EQ(backend().controls().back(), "\x1b[8;45;100t");
}

TEST_F(ConsoleFontTest, ZoomInAndOut) {
  tconsolefont font("MINE");
  font.fontsize = 7;
  EXPECT_EQ(font.zoom_out(), 1);
  EXPECT_EQ(font.fontsize, 6);
  EXPECT_EQ(font.zoom_out(), 1);
  EXPECT_EQ(font.fontsize, 6);
  // A terminal has no display height to check against: the checked zoom is not refused.
  EXPECT_EQ(font.zoom_in(), std::optional<int>(1));
  EXPECT_EQ(font.zoom_in(false), std::optional<int>(1));
  EXPECT_EQ(font.fontsize, 8);
}

TEST_F(ConsoleFontTest, SetUpTurnsMouseOnAndQuickEditOff) {
  make_console({});
  auto& console = rt::term::terminal().console();
  console.set_input_mode(0x40, 0x10);
  CONSOLE_ABLAK(false);
  EXPECT_EQ(console.input_mode() & 0x50u, 0x10u);
  EXPECT_TRUE(rt::term::terminal().input().mouse_input());
}

TEST_F(ConsoleFontTest, DialogStoresTheChangedFont) {
  make_console({});
  std::vector<std::string> seen;
  ui_state().CONSOLE_ABLAK = [&](bool) { seen = backend().lines(); };
  backend().keys({rt::term::K_UP});
  backend().mouse(rt::term::K_MWFORWARD, 10, 50);
  backend().keys({rt::term::K_RIGHT, rt::term::K_ESC, rt::term::K_ALT_B});
  backend().type("I");
  CONSOLE_ABLAK(true);

  const auto all = rows();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].machine, MACHINE_ID());
  EXPECT_EQ(all[0].size, 20);
  EXPECT_TRUE(all[0].bold);
  // While the question was up, the dialog's window showed its help.
  auto shows = [&](const std::string& text) {
    for (const auto& l : seen)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(shows("Ablakméret beállítás => scroll(görgő) vagy"));
  EXPECT_TRUE(shows("Kilépés-Esc"));
  EXPECT_TRUE(shows("Válasszon!"));
  EXPECT_TRUE(shows("[Visszaáll az alap beállításra (A)]"));
  EXPECT_FALSE(backend().shows("Kilépés-Esc"));  // closed again
}

TEST_F(ConsoleFontTest, DialogWithoutChangeAsksNothing) {
  make_console({{MACHINE_ID(), "Consolas", 16, false}});
  // Up then Down is no change; an empty script after Esc: asking would throw ScriptExhausted.
  backend().keys({rt::term::K_UP, rt::term::K_DOWN, rt::term::K_ESC});
  CONSOLE_ABLAK(true);
  EXPECT_EQ(rows()[0].size, 16);
}

TEST_F(ConsoleFontTest, DialogResetKeepsFaceAndWeight) {
  make_console({{MACHINE_ID(), "Consolas", 16, true}});
  backend().keys({rt::term::K_PGDN, rt::term::K_DOWN, rt::term::K_ESC});
  backend().type("A");
  CONSOLE_ABLAK(true);
  const auto all = rows();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].size, 18);
  EXPECT_EQ(all[0].face, "Consolas");
  EXPECT_TRUE(all[0].bold);
}

TEST_F(ConsoleFontTest, DialogNotStoredKeepsTheRow) {
  make_console({{MACHINE_ID(), "Consolas", 16, false}});
  backend().keys({rt::term::K_UP, rt::term::K_ESC});
  backend().type("N");
  CONSOLE_ABLAK(true);
  EXPECT_EQ(rows()[0].size, 16);
}

}  // namespace
}  // namespace framework
