// Both trial balances from the company menu by keys, on a company with a few entries: the
// dialogue's answers reach the list on the viewer's screen, and trial balance II keeps its
// depth in the company's parameters unless its form is left with Esc.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "shell_fixture.h"

namespace ledger::testing {
namespace {

using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F10;
using rt::term::K_INS;
using rt::term::K_PGDN;
using shell::testing::ShellTest;

class TrialBalanceMenuTest : public ShellTest {
 protected:
  TrialBalanceMenuTest() {
    log_in_without_window();
    add_company("FOK", "Főkönyv Kft.");
    add_rows("szamla", {{{"KOD", "9"}, {"NEV", "Értékesítés"}}, {{"KOD", "911"}, {"NEV", "Belföldi értékesítés"}}});
    add_rows("evek", {{{"EV", year_}, {"NYITAS", year_ + "0101"}}});
    struct Entry {
      const char* id;
      const char* type;
      const char* mmdd;
      const char* debit;
      const char* credit;
      const char* amount;
    };
    for (const Entry& e : {Entry{"000001", "N", "0101", "384", "491", "1000"}, Entry{"000002", "S", "0210", "311", "911", "250"},
                           Entry{"000003", "S", "0310", "384", "311", "250"}, Entry{"000004", "S", "0315", "381", "911", "40"}}) {
      add_rows("tetel", {{{"TAZON", e.id}, {"NAPLO", "V00"}, {"KONYVTIPUS", e.type}, {"KELTE", year_ + e.mmdd},
                          {"KONYVELES", year_ + e.mmdd}, {"DNEM", "HUF"}}});
      add_rows("tart", {{{"TAZON", e.id}, {"SZAMLA", e.debit}, {"ERTEK", e.amount}}});
      add_rows("kov", {{{"TAZON", e.id}, {"SZAMLA", e.credit}, {"ERTEK", e.amount}}});
    }
  }

  //! Appends rows (field to UTF-8 text; numbers for N fields) to a table of the company.
  void add_rows(const std::string& table, const std::vector<std::map<std::string, std::string>>& rows) const {
    auto& ws = rt::dbf::workspace();
    const int previous = ws.current_number();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir() / "FOK" / (table + ".dbf"), "ADDROWS", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    for (const auto& row : rows) {
      area.append_blank();
      for (const auto& [field, value] : row) {
        const rt::dbf::Field& f = area.structure().field(area.field_pos(field));
        area.put(field, f.type == 'N' ? rt::core::Value::number(std::stod(value), f.decimals)
                                      : rt::core::Value(rt::core::utf8_to_cp852(value)));
      }
    }
    area.unlock();
    ws.close(ws.current_number());
    ws.select(previous);
  }
  //! razon.FOKPOZ of the company.
  int depth() const {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& razon =
        ws.open(dir() / "FOK" / "razon.dbf", "LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    razon.go_top();
    const int d = static_cast<int>(razon.get("FOKPOZ").as_number());
    ws.close(ws.current_number());
    return d;
  }
  void set_depth(int d) const {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& razon =
        ws.open(dir() / "FOK" / "razon.dbf", "LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    razon.go_top();
    razon.lock_record();
    razon.put("FOKPOZ", rt::core::Value::number(d, 0));
    razon.unlock();
    ws.close(ws.current_number());
  }
  //! From the company menu into row `row` of "2 - Listák /lekérdezések".
  void list_row(const char* row) {
    open_company("FOK");
    type("2");
    keys({K_ENTER});
    type(row);
    keys({K_ENTER});
  }
  //! March of this year typed into the period.
  void march() {
    type(year_ + "0301");
    keys({K_ENTER});
    type(year_ + "0331");
    keys({K_ENTER});
  }
  //! Out of the viewer, the lists' menu and the company menu, and out of the program.
  void leave_list() {
    keys({K_ESC, K_ESC, K_ESC});
    leave();
  }
  //! The viewer's first screen of the list titled `title`, as UTF-8 text.
  std::string viewer(const std::string& title) const {
    const std::size_t n = first_wait_showing("╔" + title);
    if (n >= wait_count()) return "no viewer";
    std::string text;
    for (const std::string& row : wait(n)) text += rt::core::cp852_to_utf8(row) + "\n";
    return text;
  }

  const std::string year_ = std::to_string(rt::core::year_of(rt::core::today()));
};

bool has(const std::string& screen, const std::string& piece) { return screen.find(piece) != std::string::npos; }

TEST_F(TrialBalanceMenuTest, TrialBalanceIListsTheMarkedAccountsWithTheirOpening) {
  list_row("2");
  keys({K_INS, K_F10});  // every account marked but the subdivided 9
  march();
  type("I");             // with the opening
  type("N");             // every account, turnover or not
  keys({K_ESC});         // the viewer
  leave_list();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Főkönyvi kivonat-I"));
  EXPECT_TRUE(ever_showed("│ Az időszak nyitó egyenlegével számoljon a lista ?     igen"));
  EXPECT_TRUE(ever_showed("│ Csak a forgalommal rendelkező főkönyvi számlaszámok? nem"));
  const std::string screen = viewer("Főkönyvi kivonat");
  for (const char* piece :
       {"311     │            │T  │          250│            0│          250│            0│",
        "381     │Pénztár     │   │            0│           40│            0│           40│",
        "384     │            │T  │        1,000│          250│            0│        1,250│",
        "491     │Nyitómérleg │K  │        1,000│            0│            0│             │        1,000",
        "911     │Belföldi ért│K  │          250│            0│           40│             │          290",
        "        │Összesen:   │   │            0│          290│          290│        1,290│        1,290"})
    EXPECT_TRUE(has(screen, piece)) << piece << "\n" << screen;
  EXPECT_FALSE(has(screen, "║9       │")) << screen;
}

TEST_F(TrialBalanceMenuTest, TrialBalanceIIKeepsItsDepthUnlessTheFormIsLeftWithEsc) {
  struct Case {
    const char* what;
    std::vector<int> form_keys;  // after the depth typed
    int stored_before, stored_after;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"Esc keeps the stored depth, and the list goes on with it",
       {K_ESC},
       2,
       2,
       {"38X     │Összesen:   │T  │        1,000│          290│            0│        1,290│",
        "3X      │Összesen:   │T  │        1,250│          290│          250│        1,290│"}},
      {"Enter through both fields stores the typed depth",
       {K_ENTER, K_ENTER},
       2,
       1,
       {"3X      │Összesen:", "9X      │Értékesítés │K  │          250│            0│           40│             │          290"}},
      {"PgDn stores it too", {K_PGDN}, 0, 3, {"31X     │Összesen:", "38X     │Összesen:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_depth(c.stored_before);
    list_row("3");
    type(std::to_string(c.stored_after == c.stored_before ? 1 : c.stored_after));
    keys(c.form_keys);
    march();
    keys({K_ESC});  // the viewer
    leave_list();
    ASSERT_EQ(run(), 0) << read("hiba.log");
    EXPECT_EQ(depth(), c.stored_after);
    const std::string screen = viewer("Főkönyvi kivonat");
    for (const std::string& piece : c.pieces) EXPECT_TRUE(has(screen, piece)) << piece << "\n" << screen;
    // The depth typed before Esc is dropped with the form: the list goes on at the stored one.
    EXPECT_EQ(has(screen, "38X"), c.stored_after != 1) << screen;
    EXPECT_TRUE(has(screen, "1 - 4   │Összesen:   │T  │          250│          290│          250│          290│            0"))
        << screen;
    EXPECT_TRUE(has(screen, "1 - 9   │Összesen:   │   │            0│          290│          290│            0│            0"))
        << screen;
  }
}

}  // namespace
}  // namespace ledger::testing
