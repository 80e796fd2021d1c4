// "9 - Szerviz feladatok", "3 - Adatbázis ellenőrzése" from the company menu, and the version run
// that opening a company with the re-index marker starts: the findings in the report viewer of
// "HIBANAPL", the repairs in the tables; sound books give "Üres hibanapló.".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/kvtables.h"
#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "shell_fixture.h"

namespace currency {
namespace {

using rt::term::K_ENTER;
using rt::term::K_ESC;

class CheckMenuTest : public shell::testing::ShellTest {
 protected:
  CheckMenuTest() : today_(rt::core::stod("20250315")) {
    log_in_without_window();
    add_company("EVV", "Évvége Kft.");
    add_company_rows("EVV", "szamla", {{{"KOD", "911"}, {"NEV", "Belföldi értékesítés"}},
                                       {{"KOD", "493"}, {"NEV", "Eredmény"}, {"EREDETI", "493"}}});
  }
  //! From the company menu into "3 - Adatbázis ellenőrzése", then out of the program.
  void check(const std::vector<int>& after) {
    open_company("EVV");
    type("9");
    keys({K_ENTER});
    type("3");
    keys({K_ENTER});
    keys(after);
    keys({K_ESC, K_ESC});  // the reopened sub-menu and the company menu
    leave();
  }
  //! The screen the report viewer showed `utf8` on, trimmed rows; empty when none did.
  std::vector<std::string> viewer_showing(const std::string& utf8) const {
    const std::size_t n = first_wait_showing(utf8);
    std::vector<std::string> out;
    if (n == wait_count()) return out;
    for (const std::string& row : wait(n)) out.push_back(rt::core::cp852_to_utf8(rt::core::alltrim(row)));
    return out;
  }
  static bool has_row_with(const std::vector<std::string>& screen, const std::vector<std::string>& parts) {
    for (const std::string& row : screen) {
      std::size_t at = 0;
      bool all = true;
      for (const std::string& p : parts) {
        at = row.find(p, at);
        if (at == std::string::npos) {
          all = false;
          break;
        }
        at += p.size();
      }
      if (all) return true;
    }
    return false;
  }
  std::string field(const std::string& table, const std::string& name, int recno) {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir() / "EVV" / (table + ".dbf"), "LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    area.go_to(static_cast<std::uint32_t>(recno));
    const rt::core::Value v = area.get(name);
    const std::string value = v.is_number() ? rt::core::alltrim(rt::core::str(v.as_number(), 20, 2))
                                            : rt::core::cp852_to_utf8(rt::core::alltrim(v.as_text()));
    ws.close(ws.current_number());
    return value;
  }
  //! A field of the live account `kod` of the company's chart.
  std::string account(const std::string& kod, const std::string& name) {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir() / "EVV" / "szamla.dbf", "LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    int recno = 0;
    for (area.go_top(); !area.eof(); area.skip())
      if (!area.deleted() && rt::core::alltrim(area.get("KOD").as_text()) == kod) recno = static_cast<int>(area.recno());
    ws.close(ws.current_number());
    return recno ? field("szamla", name, recno) : "(none)";
  }
  int live_rows(const std::string& table) {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir() / "EVV" / (table + ".dbf"), "LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    int n = 0;
    for (area.go_top(); !area.eof(); area.skip()) n += area.deleted() ? 0 : 1;
    ws.close(ws.current_number());
    return n;
  }

 private:
  rt::core::FixedToday today_;
};

TEST_F(CheckMenuTest, AnInterruptedClosingIsRemovedAndNamed) {
  add_company_rows("EVV", "evek", {{{"EV", "2024"}, {"NYITAS", "20240101"}, {"ZARAS", "????????"}}});
  add_company_rows("EVV", "ev_azon", {{{"EV", "2024"}, {"JEL", "2"}, {"TAZON", "000007"}}});
  add_company_rows("EVV", "tetel", {{{"TAZON", "000007"}, {"NAPLO", "V00"}, {"KONYVTIPUS", "Z"},
                                     {"KELTE", "20241231"}, {"KONYVELES", "20241231"}, {"DNEM", "HUF"}}});
  add_company_rows("EVV", "tart", {{{"TAZON", "000007"}, {"SZAMLA", "911"}, {"ERTEK", "500"}}});
  add_company_rows("EVV", "kov", {{{"TAZON", "000007"}, {"SZAMLA", "493"}, {"ERTEK", "500"}}});
  check({K_ESC});  // the memo window
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Megszakított évzárás törlésre került. Év: 2024"));
  EXPECT_EQ(live_rows("tetel"), 0);
  EXPECT_EQ(live_rows("tart") + live_rows("kov") + live_rows("ev_azon"), 0);
}

TEST_F(CheckMenuTest, FindingsAreShownInTheReportAndRepaired) {
  add_company_rows("EVV", "tetel", {{{"TAZON", "000001"}, {"NAPLO", "V00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250110"},
                                     {"KONYVELES", "20250110"}, {"DNEM", "HUF"}, {"STORNO", "000004"}},
                                    {{"TAZON", "000002"}, {"NAPLO", "V00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250111"},
                                     {"KONYVELES", "20250111"}, {"DNEM", "HUF"}}});
  add_company_rows("EVV", "tart", {{{"TAZON", "000001"}, {"SZAMLA", "384"}, {"ERTEK", "500"}},
                                   {{"TAZON", "000003"}, {"SZAMLA", "311"}, {"ERTEK", "1250"}}});
  add_company_rows("EVV", "kov", {{{"TAZON", "000001"}, {"SZAMLA", "454"}, {"ERTEK", "400"}}});
  check({K_ESC});  // the viewer
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::vector<std::string> report = viewer_showing("Hiányzó kontirozás.");
  ASSERT_FALSE(report.empty()) << "the report was never shown";
  // The screen shows the start of column C; the whole text is in the printed forms.
  EXPECT_TRUE(has_row_with(report, {"000003", "2025.03.15", "Hiányzó tétel"}));
  EXPECT_TRUE(has_row_with(report, {"000001", "T és K oldal öszege nem egyezik."}));
  EXPECT_TRUE(has_row_with(report, {"000002", "Hiányzó kontirozás."}));
  EXPECT_TRUE(has_row_with(report, {"000001", "Nem létező helyesbítő tételre mutató stornó jelzés törölve: 0000"}));
  EXPECT_EQ(live_rows("tart"), 1);  // the orphan line went
  EXPECT_EQ(field("tetel", "STORNO", 1), "");
  EXPECT_EQ(account("384", "T_FT") + "/" + account("454", "K_FT"), "500.00/400.00");
  EXPECT_EQ(account("311", "T_FT"), "0.00");
  // The report's tables are gone with the viewer.
  for (const auto& e : std::filesystem::directory_iterator(dir() / "EVV"))
    EXPECT_FALSE(e.path().filename().string().starts_with("LI0")) << e.path();
}

TEST_F(CheckMenuTest, SoundBooksGiveAnEmptyLog) {
  check({K_ENTER});  // the message
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Üres hibanapló."));
}

TEST_F(CheckMenuTest, TheVersionRunOfAMarkedCompanyShowsItsRowsOnce) {
  // An exchange difference posted in a bank journal, from before the link was kept in ARFTAZON.
  add_company_rows("EVV", "tetel", {{{"TAZON", "000005"}, {"NAPLO", "B00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250110"},
                                     {"KONYVELES", "20250110"}, {"DNEM", "HUF"}, {"BIZTIP", "N"}}});
  write("EVV/indexel", "");
  open_company("EVV");
  keys({K_ENTER});  // "A következő adatbázis ellenőrzés ..."
  keys({K_ESC});    // the viewer
  keys({K_ESC});    // the company menu
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("A következő adatbázis ellenőrzés a verzióváltáshoz kapcsolódik, csak egyszer fut a cégre."));
  const std::vector<std::string> report = viewer_showing("Ezt a banki tételt ellenőrizze");
  EXPECT_TRUE(has_row_with(report, {"000005", "Ezt a banki tételt ellenőrizze (bizonylat típus, esemény)"}));
  EXPECT_FALSE(exists("EVV/indexel"));
  // The key is set: the version step never runs again, and a version run shows nothing.
  write("EVV/indexel", "");
  open_company("EVV");
  keys({K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_FALSE(ever_showed("A következő adatbázis ellenőrzés"));
}

}  // namespace
}  // namespace currency
