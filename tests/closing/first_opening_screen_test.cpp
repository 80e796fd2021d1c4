// The service menu's "Induló nyitó mérleg" run by keys on the headless screen of the posting
// test company without business years: the start year's field, the list of opening postings
// with its bar, a new posting through its header form and its line editor, the header form's
// refusals, the exit check of the lines and the deletion, each checked in the tables after.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "closing/zaras_indulo.h"
#include "runtime/core/literal.h"
#include "runtime/term/keys.h"
#include "services/ujfokpr_jog.h"
#include "opening_keys.h"
#include "year_end_fixture.h"

namespace closing {
namespace {

using rt::core::operator""_852;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_HOME;
using rt::term::K_INS;
using rt::term::K_DEL;
using rt::term::K_F2;
using rt::term::K_F4;
using rt::term::K_PGDN;
using rt::term::K_RIGHT;

class FirstOpeningScreenTest : public closing::testing::YearEndTest {
 protected:
  FirstOpeningScreenTest() : login_scope_(login_) {
    program_folder_and_company_record();
    clear("evek");
    clear("ev_azon");
    add("szamla", {{{"KOD", "113"}, {"NEV", "Gépek"}}, {{"KOD", "413"}, {"NEV", "Lekötött tartalék"}}});
    parameter("TAZON", "000100");
    rights('1');
  }
  //! Digit 12 of the logged-in user's rights; the others "1".
  void rights(char level) {
    login_.DKOD = "01";
    login_.DJOG = std::string(11, '1') + level + std::string(18, '1');
    login_.kind = services::LoginKind::user;
  }
  void type(const std::string& utf8) { backend().type(utf8); }
  void keys(const std::vector<int>& k) { backend().keys(k); }
  bool showed(const std::string& utf8) { return backend().ever_showed(utf8); }

  //! The year typed into the start year's field over its proposal.
  void start_year_typed(const std::string& year) {
    keys({K_HOME});
    type(year);
    keys({K_ENTER});
  }
  void new_header(const std::string& kelte, const std::string& szoveg = "Nyitás", const std::string& bizszam = "NY-1") {
    testing::opening_header(backend(), kelte, szoveg, bizszam);
  }
  void pair(const std::string& debit, const std::string& credit, const std::string& amount,
            const std::string& credit_amount = "") {
    testing::opening_pair(backend(), debit, credit, amount, credit_amount);
  }
  std::map<std::string, std::string> only(const std::string& table) {
    const auto all = rows(table);
    EXPECT_EQ(all.size(), 1u) << table;
    return all.empty() ? std::map<std::string, std::string>{} : all.front();
  }
  std::string torles(const std::string& code) {
    for (const auto& r : rows("szamla"))
      if (r.at("KOD") == code) return r.at("TORLES");
    return "(none)";
  }

  services::LoginState login_;
  services::LoginStateScope login_scope_;
};

TEST_F(FirstOpeningScreenTest, TheWholeRoadFromTheYearToABalancedPosting) {
  // The next calendar year is refused by the field; 2025 is taken.
  start_year_typed("2026");
  start_year_typed("2025");
  new_header("");
  pair("113", "491", "1000");
  keys({K_ESC});  // the editor: the lines are written
  keys({K_ESC});  // the list
  INDULOMERLEG();

  EXPECT_TRUE(showed("Ebben a menüpontban csak a rendszert indító nyitó mérleg vehető fel."));
  for (const char* label : {"[Vevő - nyitó analitika(F2)]", "[Szállító - nyitó analitika(F4)]", "[Új tétel(Ins)]",
                            "[Kiválaszt(Enter)]", "[Tétel törlése(Del)]", "[Kilépés(Esc)]", "[Fejrész(F1)]",
                            "[Új sor(Ins)]", "[Sor törlés(Del)]", "Bizonylat szám", "Napló          :"})
    EXPECT_TRUE(showed(label)) << label;
  const auto year = only("evek");
  EXPECT_EQ(year.at("EV"), "2025");
  EXPECT_EQ(year.at("NYITAS"), "20250101");
  const auto listed = only("ev_azon");
  EXPECT_EQ(listed.at("EV") + "/" + listed.at("JEL") + "/" + listed.at("TAZON"), "2025/1/000101");
  std::map<std::string, std::string> header;
  for (const auto& r : rows("tetel"))
    if (r.at("TAZON") == "000101") header = r;
  EXPECT_EQ(header["KONYVTIPUS"], "N");
  EXPECT_EQ(header["NAPLO"], "V00");
  EXPECT_EQ(header["KELTE"], "20250101");
  EXPECT_EQ(header["KONYVELES"], "20250101");
  EXPECT_EQ(header["SZOVEG"], "Nyitás"_852);
  EXPECT_EQ(header["BIZSZAM"], "NY-1");
  EXPECT_EQ(lines("tart", "000101"), (std::vector<posting::testing::Line>{{"113", 1000}}));
  EXPECT_EQ(lines("kov", "000101"), (std::vector<posting::testing::Line>{{"491", 1000}}));
  EXPECT_TRUE(turnover_mismatches().empty());
  EXPECT_EQ(torles("491"), "T") << "leaving the list closes the opening account again";
}

TEST_F(FirstOpeningScreenTest, EscInTheYearFieldOrAViewingRightWritesNothing) {
  keys({K_ESC});
  INDULOMERLEG();
  EXPECT_TRUE(rows("evek").empty());

  rights('2');
  keys({K_ENTER});
  INDULOMERLEG();
  EXPECT_TRUE(showed("Hiányzó jogosultság a programrész használatára."));
  EXPECT_TRUE(rows("evek").empty());
}

// A header refused when the form ends is no confirmation: no id taken, no posting written,
// and the list goes on as before.
TEST_F(FirstOpeningScreenTest, ARefusedNewHeaderLeavesNoPosting) {
  years({{"2025", "20250101", ""}});
  keys({K_ENTER});  // the year kept
  keys({K_INS});
  type("20250105");
  keys({K_PGDN});   // the form ends on the document date: the posting date stays 2025.01.01
  keys({K_ENTER});  // the refusal's message
  keys({K_ESC});    // the list
  INDULOMERLEG();
  EXPECT_TRUE(showed("A könyvelés dátuma nem lehet korábbi a bizonylat kelténél."));
  EXPECT_TRUE(rows("ev_azon").empty());
  EXPECT_EQ(count("tetel", "KONYVTIPUS", "N"), 0);
  EXPECT_EQ(only("razon").at("TAZON"), "000100") << "no id taken";
  EXPECT_EQ(only("evek").at("NYITAS"), "20250101");
}

TEST_F(FirstOpeningScreenTest, TheExitCheckKeepsTheEditorUntilTheLinesBalance) {
  years({{"2025", "20250101", ""}});
  keys({K_ENTER});
  new_header("");
  pair("113", "491", "1000", "999");
  keys({K_ESC, K_ENTER});  // unbalanced: the message, the editor stays
  // The credit amount made 1,000 by Enter on its cell: written.
  keys({K_RIGHT, K_ENTER});
  type("1000");
  keys({K_ENTER, K_ESC, K_ESC});
  INDULOMERLEG();
  EXPECT_TRUE(showed("Tartozik - Követel fő összeg nem egyezik!"));
  EXPECT_EQ(lines("tart", "000101"), (std::vector<posting::testing::Line>{{"113", 1000}}));
  EXPECT_EQ(lines("kov", "000101"), (std::vector<posting::testing::Line>{{"491", 1000}}));
  EXPECT_TRUE(turnover_mismatches().empty());
}

// Leaving a posting without lines asks; "I" deletes it with its "ev_azon" row, and Del on the
// list deletes a stored one with its lines.
TEST_F(FirstOpeningScreenTest, AnEmptyPostingIsDeletedOnLeavingAndDelDeletesAStoredOne) {
  years({{"2025", "20250101", ""}});
  keys({K_ENTER});
  new_header("");
  pair("113", "491", "500");
  keys({K_ESC});
  new_header("");
  keys({K_ESC});
  type("I");
  keys({K_DEL});
  type("I");
  keys({K_ESC});
  INDULOMERLEG();
  EXPECT_TRUE(showed("Nincs könyvelési mód megadva a bizonylathoz,"));
  EXPECT_TRUE(showed("Kéri a törlését?"));
  EXPECT_TRUE(rows("ev_azon").empty());
  EXPECT_EQ(count("tetel", "KONYVTIPUS", "N"), 0);
  EXPECT_TRUE(lines("tart", "000101").empty());
  EXPECT_TRUE(turnover_mismatches().empty());
  EXPECT_EQ(only("evek").at("NYITAS"), "20250101") << "every posting of the visit is gone";
}

// F2 and F4 of the list open the customers' and the suppliers' opening invoices; below level 1
// both keys do nothing.
TEST_F(FirstOpeningScreenTest, F2AndF4OpenTheOpeningInvoicesOfEachKind) {
  years({{"2025", "20250101", ""}});
  keys({K_ENTER, K_F2, K_ESC, K_F4, K_ESC, K_ESC});
  INDULOMERLEG();
  EXPECT_TRUE(showed("Nyitó analitika rögzítése - VEVŐ"));
  EXPECT_TRUE(showed("Nyitó analitika rögzítése - SZÁLLÍTÓ"));
  EXPECT_TRUE(showed("Vevő számla    :"));
  EXPECT_TRUE(showed("Szállító számla:"));
}

TEST_F(FirstOpeningScreenTest, F2AndF4DoNothingBelowLevelOne) {
  years({{"2025", "20250101", ""}});
  rights('2');
  keys({K_F2, K_F4, K_ESC});
  INDULOMERLEG();
  EXPECT_FALSE(showed("Nyitó analitika rögzítése"));
}

}  // namespace
}  // namespace closing
