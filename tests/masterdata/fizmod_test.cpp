// The payment methods run headless inside the program on a company made from the etalon: the
// company menu's "4" then "7" opens the screen; the picker and the field check run from the
// posting row, which stands in for a form with a payment-method field.
#include "masterdata/fizmod.h"

#include <algorithm>

#include "company_fixture.h"
#include "framework/kodbe.h"

namespace masterdata::testing {
namespace {

using namespace rt::term;

class PaymentTest : public CompanyTest {
 protected:
  PaymentTest() {
    set_rows("fmkod", {{{"KOD", "A"}, {"NEV", "Átutalás"}, {"IMPKOD", "ÁTUTALÁS"}},
                       {{"KOD", "K"}, {"NEV", "Készpénz"}, {"IMPKOD", "KÉSZPÉNZ"}},
                       {{"KOD", "C"}, {"NEV", "Csekk"}, {"IMPKOD", "CSEKK"}},
                       {{"KOD", "U"}, {"NEV", "Utánvét"}, {"IMPKOD", ""}}});
  }
  std::vector<Row> methods() { return rows("fmkod", {"KOD", "NEV", "IMPKOD"}); }
};

TEST_F(PaymentTest, TheScreenListsTheMethodsWithTheImportTextOfTheCurrentOne) {
  open_master("7");
  keys({K_DOWN});
  leave_master();
  EXPECT_EQ(run(), 0);
  std::size_t n = first_wait_showing("Kimenő számla importáláskor:");
  ASSERT_LT(n, wait_count());
  // The window at row 10, column 10; its rows from its row 1, code then name, in code order.
  EXPECT_TRUE(at(n, 11, 11, "A")) << wait(n)[11];
  EXPECT_TRUE(shows(n, "Átutalás"));
  EXPECT_TRUE(shows(n, "Kimenő számla importáláskor:"));
  EXPECT_TRUE(shows(n, "ÁTUTALÁS"));
  EXPECT_TRUE(shows(n, "[Új felvétel(Ins)]"));
  EXPECT_TRUE(shows(n + 1, "CSEKK"));  // the second method in code order is C
}

TEST_F(PaymentTest, ANewMethodIsStoredUnderAFreeCodeWithItsNameAndImportTextAndTheListGoesToTheTop) {
  open_master("7");
  keys({K_INS});
  type("a");  // taken: refused without a message, the field stays
  keys({K_ENTER});
  keys({K_HOME});
  type("b");
  keys({K_ENTER});
  keys({K_ENTER});  // an empty name is refused
  type("Bankkártya");
  keys({K_ENTER});
  type("KÁRTYA");
  keys({K_ENTER});
  // Back at the top: Enter modifies A, whose fixed name is announced.
  keys({K_ENTER, K_ENTER, K_ESC});
  leave_master();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Ez a kód fix a rendszerben, nem módosítható tartalma."));
  const std::vector<Row> got = methods();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_NE(std::find(got.begin(), got.end(), Row{{"KOD", "B"}, {"NEV", "Bankkártya"}, {"IMPKOD", "KÁRTYA"}}),
            got.end());
}

TEST_F(PaymentTest, TheCashMethodKeepsItsNameButTakesANewImportText) {
  open_master("7");
  type("K");  // no search: typing moves nowhere
  keys({K_DOWN, K_DOWN, K_ENTER});  // A, C, K
  keys({K_ENTER});                  // the message that the code is fixed
  keys({K_CTRL_Y});
  type("KP");
  keys({K_ENTER});
  leave_master();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Ez a kód fix a rendszerben, nem módosítható tartalma."));
  EXPECT_EQ(methods()[1], (Row{{"KOD", "K"}, {"NEV", "Készpénz"}, {"IMPKOD", "KP"}}));
}

TEST_F(PaymentTest, BuiltInAndUsedMethodsStayAndAFreeOneGoesAfterTheQuestion) {
  set_rows("tetel", {{{"TAZON", "000001"}, {"FIZMOD", "C"}}});
  open_master("7");
  keys({K_DEL, K_ENTER});          // A: built in
  keys({K_DOWN, K_DEL, K_ENTER});  // C: used by a posting
  keys({K_DOWN, K_DOWN, K_DEL});   // U: free
  type("I");
  leave_master();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Nem törölhető."));
  EXPECT_TRUE(ever_showed("A fizetési mód szerepel könyvelésben, nem törölhető."));
  EXPECT_EQ(column("fmkod", "KOD"), (std::vector<std::string>{"A", "K", "C"}));
}

TEST_F(PaymentTest, WithoutRightFourTheEditKeysDoNothing) {
  log_in_without_window("1110");
  open_master("7");
  keys({K_INS, K_ENTER, K_DOWN, K_DEL});
  leave_master();
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(ever_showed("Kimenő számla importáláskor:    ") && ever_showed("Név    :"));
  EXPECT_FALSE(ever_showed("Kéri a törlést?"));
  EXPECT_EQ(methods().size(), 4u);
}

TEST_F(PaymentTest, F3OnThePaymentFieldOpensThePickerOnTheFieldsValue) {
  rt::core::Value value(std::string("C"));
  rt::core::Value untouched(std::string("K"));
  work = [&] {
    framework::KODBE("_FIZMOD", &value);
    framework::KODBE("_fizmod", &untouched);
  };
  open_work();
  keys({K_DOWN, K_ENTER});  // from C the next is K
  keys({K_ESC});
  leave_work();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(value.as_text(), "K");
  EXPECT_EQ(untouched.as_text(), "K");
  EXPECT_TRUE(ever_showed("Megnevezés"));
  EXPECT_TRUE(ever_showed("[Kiválaszt(Enter)]"));
}

TEST_F(PaymentTest, TheFieldCheckKeepsATypedValueOnEscAndNamesWhatItFinds) {
  std::vector<std::string> names;
  expect_field_checks(
      {
          {"C", "I", true, "C"},
          {"Z", "N", true, "Z"},   // the picker, Esc: the typed value stays
          {"Z", "I", false, "Z"},  // the picker, Esc
          {"Z", "I", true, "A"},   // the picker, Enter on the first
          {" ", "N", true, " "},
      },
      [&](const std::string& mode, std::string& value) {
        const bool ok = KODGET_FIZMOD(mode, framework::CodeNamePlace{20, 10, 0}, value);
        names = {FIZMODNEV("c"), FIZMODNEV("Z"), FIZMODNEV("")};
        return ok;
      },
      {K_ESC, K_ESC, K_ENTER});
  EXPECT_EQ(names, (std::vector<std::string>{"Csekk", "", ""}));
  EXPECT_TRUE(ever_showed("Csekk"));
}

}  // namespace
}  // namespace masterdata::testing
