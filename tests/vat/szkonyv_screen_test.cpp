// The register of spoiled invoices driven by keys from the company menu ("3 - ÁFA
// nyilvántartás" -> "4 - Számlakönyv" -> its first row) on the headless screen: the list, the
// form's refusals, the deletion's question, and the register shown only without right 11.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/strfn.h"
#include "runtime/term/keys.h"
#include "shell_fixture.h"

namespace vat {
namespace {

using namespace rt::term;
using shell::testing::ShellTest;

class SpoiledRegisterScreenTest : public ShellTest {
 protected:
  SpoiledRegisterScreenTest() {
    log_in_without_window();
    add_company("KVK", "Könyvelő Kft.");
    add_company_rows("KVK", "k_szla",
                     {{{"BIZSZAM", "R-3"}, {"KELTE", "20250120"}, {"PARTNER", "Harmadik Bt."}},
                      {{"BIZSZAM", "R-1"}, {"KELTE", "20250110"}, {"TELJDAT", "20250109"}, {"HIVSZAM", "H-1"},
                       {"PARTNER", "Első Kft."}}});
  }
  ~SpoiledRegisterScreenTest() override { framework::INDEX_ELL.uninstall(); }

  void to_the_register() {
    open_company("KVK");
    type("3");
    keys({K_ENTER});
    type("4");
    keys({K_ENTER});
    keys({K_ENTER});  // "Rontott (nem könyvelt) kimenő számlák rögzítése"
  }
  //! Out of the register, the book's pick list, the VAT menu, the company menu and the program.
  void leave_register() {
    keys({K_ESC, K_ESC, K_ESC, K_ESC});
    leave();
  }

  //! The live `k_szla` records in number order as "number/issue/performance/partner/reference".
  std::vector<std::string> register_rows() const {
    auto& ws = rt::dbf::workspace();
    const int previous = ws.current_number();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir() / "KVK" / "k_szla.dbf", "READBACK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    std::map<std::string, std::string> rows;
    for (area.go_top(); !area.eof(); area.skip()) {
      if (area.deleted()) continue;
      std::string row;
      for (const char* f : {"BIZSZAM", "KELTE", "TELJDAT", "PARTNER", "HIVSZAM"})
        row += (row.empty() ? "" : "/") + rt::core::cp852_to_utf8(rt::core::alltrim(area.get(f).as_text()));
      rows[row] = row;
    }
    ws.close(ws.current_number());
    ws.select(previous);
    std::vector<std::string> out;
    for (const auto& [key, row] : rows) out.push_back(row);
    return out;
  }

  std::string screen_text(std::size_t n) const {
    std::string out;
    for (const std::string& row : wait(n)) out += rt::core::cp852_to_utf8(row) + "\n";
    return out;
  }
};

TEST_F(SpoiledRegisterScreenTest, TheListShowsTheInvoicesInNumberOrderUnderTheirHeadings) {
  const rt::core::FixedToday today(rt::core::stod("20250315"));
  to_the_register();
  leave_register();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::size_t n = first_wait_showing("Rontott kimenő számlák");
  ASSERT_LT(n, wait_count());
  const std::string text = screen_text(n);
  for (const char* piece : {"Számlaszám", "Kelte", "Teljesítés", "Hivatkozás", "Partner", "[Új számla(Ins)]",
                            "[Módosítás(Enter)]", "[Törlés(Del)]", "[Kilépés(Esc)]"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
  const std::size_t first = text.find("R-1 ");
  const std::size_t third = text.find("R-3 ");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(third, std::string::npos) << text;
  EXPECT_LT(first, third);
  const std::string first_row = text.substr(first, text.find('\n', first) - first);
  for (const char* piece : {"2025.01.10", "2025.01.09", "H-1", "Első Kft."})
    EXPECT_NE(first_row.find(piece), std::string::npos) << piece << "\n" << first_row;
}

TEST_F(SpoiledRegisterScreenTest, TheFormRefusesATakenNumberAFutureAndAnEmptyDateAndStoresTheRest) {
  const rt::core::FixedToday today(rt::core::stod("20250315"));
  to_the_register();
  keys({K_INS});
  type("r-1");  // R-1's, whatever the case
  keys({K_ENTER, K_ENTER});
  keys({K_HOME, K_CTRL_Y});
  type("r-2");
  keys({K_ENTER});
  type("20250316");  // tomorrow
  keys({K_ENTER, K_ENTER});
  type("20250314");
  keys({K_ENTER});
  keys({K_ENTER});  // performance today
  type("Rontó Bt.");
  keys({K_ENTER});
  type("H-2");
  keys({K_ENTER});
  // The new row is current: Enter changes it; an emptied issue date is refused.
  keys({K_ENTER});
  keys({K_ENTER});
  keys({K_CTRL_Y, K_ENTER, K_ENTER});
  type("20250301");
  keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER});
  leave_register();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Ez a számlaszám már szerepel a rontott számlák között."));
  EXPECT_TRUE(ever_showed("A megadott dátum nagyobb, mint a napi dátum."));
  EXPECT_TRUE(ever_showed("A kelte nem lehet üres."));
  EXPECT_TRUE(ever_showed("Telj. dátuma:"));
  EXPECT_EQ(register_rows(), (std::vector<std::string>{"R-1/20250110/20250109/Első Kft./H-1",
                                                        "R-2/20250301/20250315/Rontó Bt./H-2",
                                                        "R-3/20250120//Harmadik Bt./"}));
}

TEST_F(SpoiledRegisterScreenTest, DelAsksAndOnlyIDeletes) {
  const rt::core::FixedToday today(rt::core::stod("20250315"));
  to_the_register();
  keys({K_DEL});
  type("N");
  keys({K_DEL});
  type("I");
  leave_register();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Kéri a törlést?"));
  EXPECT_EQ(register_rows(), (std::vector<std::string>{"R-3/20250120//Harmadik Bt./"}));
}

TEST_F(SpoiledRegisterScreenTest, WithoutTheFullVatRightTheRegisterIsOnlyShown) {
  const rt::core::FixedToday today(rt::core::stod("20250315"));
  std::string rights(30, '1');
  rights[10] = '2';  // position 11: query only
  log_in_without_window(rights);
  to_the_register();
  keys({K_INS, K_ENTER, K_DEL});
  leave_register();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::size_t n = first_wait_showing("Rontott kimenő számlák");
  ASSERT_LT(n, wait_count());
  EXPECT_TRUE(shows(n, "R-1"));
  EXPECT_FALSE(ever_showed("[Új számla(Ins)]"));
  EXPECT_FALSE(ever_showed("Számlaszám  :"));
  EXPECT_FALSE(ever_showed("Kéri a törlést?"));
  EXPECT_EQ(register_rows().size(), 2u);
}

}  // namespace
}  // namespace vat
