// The rights tests on the rights string, query mode, and the data checks, each over small
// tables of its own in a temporary folder and a headless screen for the messages.
#include "services/ujfokpr_jog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "framework/inifile.h"
#include "runtime/core/value.h"
#include "runtime/term/keys.h"

namespace services::testing {
namespace {

using rt::core::Value;

Value jog_text(const std::string& s) { return Value(s); }

class ChecksTest : public framework::testing::DataTest {
 protected:
  ChecksTest() : login_scope_(login_) { framework::set_program_folder(dir()); }
  ~ChecksTest() override { framework::set_program_folder(std::filesystem::current_path()); }

  LoginState login_;
  LoginStateScope login_scope_;
};

TEST_F(ChecksTest, RightsReadTheDigitsOfTheStringInForce) {
  struct Case {
    std::optional<std::string> rights;
    int n;
    bool granted;
    int value;
  };
  const std::vector<Case> cases = {
      {"01200000000000000000", 2, true, 1},   {"01200000000000000000", 3, true, 2},
      {"01200000000000000000", 1, false, 0},  {"01200000000000000000", 25, false, 0},  // beyond the string
      {"01200000000000000000", 0, false, 0},  {std::nullopt, 2, false, 0},             // nobody logged in
      {std::string(30, '1'), 30, true, 1},    {"1X", 2, true, 0},                      // not a digit
  };
  for (const Case& c : cases) {
    login_.DJOG = c.rights;
    EXPECT_EQ(MJOGKI(c.n), c.granted) << c.rights.value_or("none") << " right " << c.n;
    EXPECT_EQ(JOGKI(c.n), c.value) << c.rights.value_or("none") << " right " << c.n;
  }
  const std::vector<std::pair<std::string, int>> journals = {{"E01", 14}, {"S", 15}, {"B02", 16}, {"P", 17},
                                                             {"V9", 18}, {"X", 20},  {"K01", 19}, {"", 19}};
  for (const auto& [journal, column] : journals) EXPECT_EQ(JOGOSZLOP(journal), column) << journal;
}

TEST_F(ChecksTest, QueryModeReplacesTheRightsAndGivesBackTheLogin) {
  make_table(dir(), "partner", {"KOD:C:8:0"}, {{jog_text("ARCH01")}});
  make_table(dir(), "dolgozo", {"KOD:C:2:0", "NEV:C:25:0", "PASSW:C:10:0", "JOGOK:C:30:0"},
             {{jog_text("AB"), jog_text("Anna"), jog_text(""), jog_text("0110")}, {jog_text("CD"), jog_text("Cili"), jog_text(""), jog_text("1")}},
             {{"dolg1", "kod"}});
  framework::DBOPEN("TEST", "partner", dir());
  struct Case {
    LoginKind kind;
    std::optional<std::string> code;
    std::optional<std::string> rights_after;
  };
  const std::vector<Case> cases = {
      {LoginKind::user, "AB", "0110"},                // reloaded: a change made meanwhile counts
      {LoginKind::service, "99", service_rights()},   // the fixed string of the service login
      {LoginKind::empty, "", empty_login_rights()},
      {LoginKind::user, "ZZ", ""},                    // removed meanwhile: no right left
  };
  for (const Case& c : cases) {
    login_.kind = c.kind;
    login_.DKOD = c.code;
    login_.DJOG = "1";
    ARCHIVLEKERD(true);
    EXPECT_EQ(login_.DJOG, query_rights());
    EXPECT_EQ(login_.ARCHIV_LEKERD, "ARCH01  ");
    EXPECT_EQ(JOGKI(4), 2);
    ARCHIVLEKERD(false);
    EXPECT_EQ(login_.DJOG, c.rights_after) << c.code.value_or("none");
    EXPECT_EQ(login_.ARCHIV_LEKERD, "");
  }
  EXPECT_EQ(rt::dbf::workspace().current()->alias(), "PARTNER") << "the caller's area is selected again";
  framework::DBCLOSE("TEST");
}

TEST_F(ChecksTest, TaxNumbers) {
  struct Case {
    std::string number, country;
    bool result;
    std::string message;  // "" when none is shown
  };
  const std::vector<Case> cases = {
      {"", "HU", true, ""},
      {"1234567890", "HU", true, ""},            // 10 digits: not a tax number to test
      {"12345676242", "DE", true, ""},           // another country
      {"12345676-2-42", "HU", true, ""},         // hyphens in the usual grouping, check digit right
      {"12345676242", "HU", true, ""},
      {"1234567A-2-42", "HU", false, "Adószám 1-8 poz. csak számjegyeket tartalmazhat."},
      {"12345676-3-42", "HU", false, "Adószám 9. poz 1245 értéket vehet fel."},
      {"12345676-2-21", "HU", false, "Utolsó két poz. érték hiba."},
      {"12345676-2-45", "HU", false, "Utolsó két poz. érték hiba."},
      {"12345676-2-01", "HU", false, "Utolsó két poz. érték hiba."},
      {"12345676-5-51", "HU", true, ""},
      {"12345670-2-42", "HU", true, "Helyes az adóigazgatási szám?"},  // wrong check digit only warns
      {"00000000-1-02", "HU", true, ""},                                // k = 10 wants 0
      {"10000001-1-02", "HU", true, ""},                                // 10 - 9 = 1
  };
  for (const Case& c : cases) {
    if (c.message.empty()) {
      EXPECT_EQ(ADOIGELL(c.number, c.country), c.result) << c.number;
      continue;
    }
    backend().keys({rt::term::K_ENTER});
    EXPECT_EQ(ADOIGELL(c.number, c.country), c.result) << c.number;
    EXPECT_TRUE(backend().ever_showed(c.message)) << c.number;
  }
}

TEST_F(ChecksTest, FileNamesVatAccountsAndVatRates) {
  for (const char* bad : {"a.b", "a\\b", "a/b", "c:", "x;y", "x,y", "*"}) EXPECT_FALSE(FIELL(bad)) << bad;
  for (const char* good : {"LISTA1", "  lista-2_a  ", ""}) EXPECT_TRUE(FIELL(good)) << good;

  EXPECT_TRUE(AFASZAMLA_ELL("S01", "466"));
  EXPECT_TRUE(AFASZAMLA_ELL("B01", "4681"));
  backend().keys({rt::term::K_ENTER, rt::term::K_ENTER});
  EXPECT_FALSE(AFASZAMLA_ELL("B01", "4661"));
  EXPECT_FALSE(AFASZAMLA_ELL("B", "467"));
  EXPECT_TRUE(backend().ever_showed("A számlaszám nem szerepelhet BANK naplóban."));

  std::filesystem::create_directories(dir() / "etalon");
  make_table(dir() / "etalon", "kodtabla", {"TABLA:C:8:0", "OA:C:10:0", "TOROLT:L:1:0"},
             {{jog_text("AFAKULCS"), jog_text("27"), Value(false)},
              {jog_text("AFAKULCS"), jog_text("AM"), Value(false)},
              {jog_text("AFAKULCS"), jog_text("25"), Value(true)},
              {jog_text("EB"), jog_text("HU"), Value(false)}},
             {{"kod", "upper(tabla) + upper(oa)"}});
  EXPECT_TRUE(AFABE(""));
  EXPECT_TRUE(AFABE("27"));
  EXPECT_TRUE(AFABE("am")) << "the code is compared upper-cased";
  EXPECT_FALSE(AFABE("HU")) << "a code of another table";
  EXPECT_FALSE(AFABE("2")) << "a prefix is not a code";
  EXPECT_FALSE(backend().ever_showed("Passzív"));
  backend().keys({rt::term::K_ENTER});
  EXPECT_FALSE(AFABE("25"));
  EXPECT_TRUE(backend().ever_showed("Passzív, törölt ÁFA kulcs, nem adható meg."));
}

TEST_F(ChecksTest, SubdividedAccounts) {
  make_table(dir(), "szamla", {"KOD:C:10:0"},
             {{jog_text("381")}, {jog_text("3811")}, {jog_text("3812")}, {jog_text("382")}, {jog_text("46")}, {jog_text("9")}},
             {{"sz1", "kod"}});
  const std::vector<std::pair<std::string, bool>> cases = {
      {"381", true},  {"3811", false}, {"382", false}, {"38", false},  // "38" is no account
      {"4", false},   {"9", false},                                     // the last account
      {"", false},    {"  381 ", true},
  };
  for (const auto& [code, subdivided] : cases) EXPECT_EQ(ALABONT(code), subdivided) << "'" << code << "'";
  {
    // Through an area a run holds, one for every case; an account added by another open between
    // two checks counts from the next one on.
    framework::OwnerScope held("TEST.HELD");
    rt::dbf::WorkArea& szamla = held.open("szamla", dir(), "HELD_SZAMLA");
    for (const auto& [code, subdivided] : cases) EXPECT_EQ(ALABONT(szamla, code), subdivided) << "held: '" << code << "'";
    framework::OwnerScope writer("TEST.WRITER");
    rt::dbf::WorkArea& other = writer.open("szamla", dir(), "SZAMLA_WRITER");
    framework::ADD_REC();
    framework::REC_LOCK();
    other.put("KOD", jog_text("3821"));
    other.commit();
    other.unlock();
    EXPECT_TRUE(ALABONT(szamla, "382")) << "subdivided between two checks";
    EXPECT_FALSE(ALABONT(szamla, "3821"));
  }
  EXPECT_TRUE(NEMALABONTOTT("3811"));
  backend().keys({rt::term::K_ENTER});
  EXPECT_FALSE(NEMALABONTOTT("381"));
  EXPECT_TRUE(backend().ever_showed("Alábontott számla nem választható !"));
}

TEST_F(ChecksTest, StoredEntriesReversedCorrectingOrInAVatReturn) {
  make_table(dir(), "tetel", {"TAZON:C:6:0", "STORNO:C:6:0", "ST_TT:C:6:0"},
             {{jog_text("000001"), jog_text(""), jog_text("")},
              {jog_text("000002"), jog_text("000009"), jog_text("")},
              {jog_text("000003"), jog_text(""), jog_text("000008")},
              {jog_text("000004"), jog_text(""), jog_text("")}});
  make_table(dir(), "afaan", {"TAZON:C:6:0", "PF_TAZON:C:6:0"},
             {{jog_text("000001"), jog_text("")}, {jog_text("000777"), jog_text("000004")}},
             {{"tazon", "tazon"}, {"pf_tazon", "pf_tazon"}});
  framework::DBOPEN("TEST", "tetel", dir());
  rt::dbf::WorkArea& tetel = framework::current_area();
  tetel.go_to(1);
  EXPECT_TRUE(STELL(true));
  EXPECT_TRUE(AFABANSZEREPEL());
  backend().keys({rt::term::K_ENTER, rt::term::K_ENTER});
  EXPECT_TRUE(AFABANSZEREPEL(1));
  EXPECT_TRUE(backend().ever_showed("Nem módosítható, lezárt időszakú ÁFA nyilvántartást érintene."));
  EXPECT_TRUE(AFABANSZEREPEL(2));
  EXPECT_TRUE(backend().ever_showed("A könyvelési tétel ÁFA bevallásban szerepel"));
  tetel.go_to(2);
  EXPECT_FALSE(STELL(false));
  EXPECT_FALSE(AFABANSZEREPEL(1));
  backend().keys({rt::term::K_ENTER});
  EXPECT_FALSE(STELL(true));
  EXPECT_TRUE(backend().ever_showed("A bizonylat stornozott, nem módosítható."));
  tetel.go_to(3);
  backend().keys({rt::term::K_ENTER});
  EXPECT_FALSE(STELL(true));
  EXPECT_TRUE(backend().ever_showed("Javító bizonylat, csak a fejrész módosítható"));
  tetel.go_to(4);
  EXPECT_TRUE(AFABANSZEREPEL()) << "declared through a cash-accounting payment";
  EXPECT_EQ(rt::dbf::workspace().current()->alias(), "TETEL");
  framework::DBCLOSE("TEST");
}

}  // namespace
}  // namespace services::testing
