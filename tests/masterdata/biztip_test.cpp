// The document types run headless inside the program on a company made from the etalon (its
// shipped types: blank, "-", "J", "N", "V", "X", "Y"). Posting is the picker's only caller and
// comes later, so the posting row of the company menu calls the picker and the lookups here.
#include "masterdata/biztip.h"

#include <optional>

#include "company_fixture.h"
#include "framework/procedfok.h"
#include "services/ujfokpr_megnez.h"

namespace masterdata::testing {
namespace {

using namespace rt::term;

Row type_row(std::string kod, std::string nev, std::string elojel, std::string storno, std::string fix = "F") {
  return {{"KOD", kod}, {"NEV", nev}, {"ELOJEL", elojel}, {"STORNOKOD", storno}, {"FIX", fix}};
}

class DocumentTypeTest : public CompanyTest {
 protected:
  std::vector<std::string> codes() { return column("biztip", "KOD"); }
};

TEST_F(DocumentTypeTest, AllowedCodesKeepOnlyTheirTypesAndEscAnswersByTheMaintainFlag) {
  std::vector<std::string> got;
  work = [&] {
    got.push_back(BIZONYLATTIP(std::string("X"), "VNXY"));   // Enter on the preset
    got.push_back(BIZONYLATTIP(std::string("X"), "VNXY"));   // Esc: the preset
    got.push_back(BIZONYLATTIP(std::nullopt, "VNXY"));       // Esc: a blank
    got.push_back(BIZONYLATTIP(std::string("V"), {}, false));  // Esc: nothing
    got.push_back(BIZONYLATTIP(std::nullopt, "VNXY", false));  // Enter on the first
  };
  open_work();
  keys({K_ENTER, K_ESC, K_ESC, K_ESC, K_ENTER});
  leave_work();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(got, (std::vector<std::string>{"X", "X", " ", "", "N"}));
  std::size_t n = first_wait_showing("Bizonylat típusok");
  ASSERT_LT(n, wait_count());
  // The window at row 3, column 5: the headings on its row 1, the types in table order.
  EXPECT_TRUE(at(n, 4, 6, "K Megnevezés                Előjel Storno pár")) << wait(n)[4];
  EXPECT_TRUE(at(n, 6, 6, "N│Árfolyamnyereség")) << wait(n)[6];
  EXPECT_TRUE(shows(n, "Árfolyamveszteség javító"));
  EXPECT_FALSE(shows(n, "Normál"));
  EXPECT_FALSE(shows(n, "Javító bizonylat"));
  EXPECT_TRUE(shows(n, "[Új felvétel(Ins)]"));
  EXPECT_TRUE(shows(n, "[Törlés(Del)]"));
  // Ins and Del on the second-last row (21) of the window, the choice on its last one (22).
  EXPECT_NE(wait(n)[21].find(rt::core::utf8_to_cp852("[Új felvétel(Ins)]")), std::string::npos) << screen_text(n);
  EXPECT_NE(wait(n)[21].find(rt::core::utf8_to_cp852("[Törlés(Del)]")), std::string::npos) << screen_text(n);
  EXPECT_NE(wait(n)[22].find(rt::core::utf8_to_cp852("[Kiválaszt(Enter)]")), std::string::npos) << screen_text(n);
  // Without maintaining neither Ins nor Del is offered.
  std::size_t m = n + 3;
  while (m < wait_count() && !shows(m, "Bizonylat típusok")) ++m;
  ASSERT_LT(m, wait_count());
  EXPECT_TRUE(shows(m, "Normál"));
  EXPECT_FALSE(shows(m, "[Új felvétel(Ins)]"));
  EXPECT_FALSE(shows(m, "[Törlés(Del)]"));
}

TEST_F(DocumentTypeTest, ANewTypeNeedsAFreeCodeAndAnExistingPairOfTheOtherSign) {
  std::string chosen;
  work = [&] { chosen = BIZONYLATTIP(); };
  open_work();
  keys({K_INS});
  type("n");  // taken
  keys({K_ENTER, K_ENTER});
  keys({K_HOME});
  type("q");
  keys({K_ENTER});
  type("Engedmény");
  keys({K_ENTER, K_CTRL_Y});
  type("-");
  keys({K_ENTER});
  for (const char* pair : {"q", "z", "x"}) {  // itself, no such type, the same sign
    type(pair);
    keys({K_ENTER, K_ENTER, K_HOME});
  }
  type("j");
  keys({K_ENTER});
  keys({K_ENTER});  // the new type is the current row: Enter chooses it
  leave_work();
  EXPECT_EQ(run(), 0);
  for (const char* message : {"Létező kód.", "A stornót jelentő bizonylat típus párnak nem adható saját maga.",
                              "Létező kódot kell választania.", "Csak ellenkező előjelű kód választható."})
    EXPECT_TRUE(ever_showed(message)) << message;
  EXPECT_EQ(chosen, "Q");
  const std::vector<Row> got = rows("biztip", {"KOD", "NEV", "ELOJEL", "STORNOKOD"});
  EXPECT_NE(std::find(got.begin(), got.end(),
                      Row{{"KOD", "Q"}, {"NEV", "Engedmény"}, {"ELOJEL", "-"}, {"STORNOKOD", "J"}}),
            got.end());
}

TEST_F(DocumentTypeTest, BuiltInAndUsedTypesStayAndAFreeOneGoesAfterTheQuestion) {
  set_rows("biztip", {type_row("E", "Engedmény", "-", "J"), type_row("F", "Felár", "-", "J")}, true);
  set_rows("tetel", {{{"TAZON", "000001"}, {"BIZTIP", "E"}}});
  work = [] { BIZONYLATTIP(); };
  open_work();
  keys({K_DEL, K_ENTER});  // Normál: built in
  keys({K_END, K_UP, K_DEL, K_ENTER});  // E: used by a posting
  keys({K_END, K_DEL});                 // F: free
  type("I");
  keys({K_ESC});
  leave_work();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Törlése nem kérhető."));
  EXPECT_TRUE(ever_showed("A bizonylat típus használatban van, nem törölhető."));
  EXPECT_EQ(codes(), (std::vector<std::string>{"", "-", "J", "N", "V", "X", "Y", "E"}));
}

TEST_F(DocumentTypeTest, TheSignTurnsRoundForExchangeTypesInPurchaseJournalsOnly) {
  set_rows("biztip", {type_row("N", "Árfolyamnyereség", "-", "X"), type_row("X", "Javító", "+", "N"),
                      type_row("-", "Javító bizonylat", "-", ""), type_row(" ", "Normál", "+", "-")});
  struct Case {
    std::string type, journal, sign;
  };
  const std::vector<Case> cases = {
      {"N", "S01", "+"}, {"N", "E01", "-"}, {"X", "S", "-"}, {"X", "B01", "+"},
      {"-", "S01", "-"},  // not an exchange type: as stored
      {"Q", "E01", "+"}, {"Q", "S01", "+"},  // unknown: "+"; only N, V, X, Y turn
  };
  std::vector<std::string> got, held_got;
  std::string from_line, name, reversal, name_by_call, held_name, renamed;
  work = [&] {
    for (const Case& c : cases) got.push_back(BELOJEL(c.type, c.journal));
    // The current `tetel` row stands for the type when none is given.
    framework::OwnerScope tables("TEST.TETEL");
    rt::dbf::WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1);
    tetel.go_top();
    from_line = BELOJEL();
    name = BIZTIPNEV();
    reversal = BIZTIPSTORNO();
    name_by_call = services::BIZTIPNEV(std::string("Q"));
    {
      // Through an area a run holds, one for every case; a name written by another open between
      // two lookups counts from the next one on.
      framework::OwnerScope held("TEST.HELD");
      rt::dbf::WorkArea& biztip = held.open("biztip", framework::data_state().PATH1, "HELD_BIZTIP");
      for (const Case& c : cases) held_got.push_back(BELOJEL(biztip, c.type, c.journal));
      held_name = BIZTIPNEV(biztip, "N");
      rt::dbf::WorkArea& other = held.open("biztip", framework::data_state().PATH1, "BIZTIP_WRITER");
      other.go_top();
      framework::REC_LOCK();
      other.put("NEV", rt::core::Value(rt::core::utf8_to_cp852("Nyereség")));
      other.commit();
      other.unlock();
      renamed = BIZTIPNEV(biztip, "N");
    }
  };
  set_rows("tetel", {{{"TAZON", "000001"}, {"BIZTIP", "N"}, {"NAPLO", "S01"}}});
  open_work();
  leave_work();
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(got.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].sign) << cases[i].type << cases[i].journal;
  EXPECT_EQ(held_got, got);
  EXPECT_EQ(held_name, rt::core::utf8_to_cp852("Árfolyamnyereség         "));
  EXPECT_EQ(renamed, rt::core::utf8_to_cp852("Nyereség                 "));
  EXPECT_EQ(from_line, "+");
  EXPECT_EQ(name, rt::core::utf8_to_cp852("Árfolyamnyereség         "));
  EXPECT_EQ(reversal, "X");
  EXPECT_EQ(name_by_call, std::string(25, ' '));
}

}  // namespace
}  // namespace masterdata::testing
