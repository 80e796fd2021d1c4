/*
 * Runs whole edit forms against a headless terminal and checks what they leave in the variables,
 * on the screen and in the key handlers. A test queues its text, keys and clicks first and only
 * then starts the form, because that call returns when the form has ended. An expected remaining()
 * of zero shows that the form used up the script and did not end early. The first fixture binds
 * four fields to its own values, and the second builds a twenty-field form over a table, a struct
 * and loose values.
 */
#include "framework/getsys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "data_fixture.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/error.h"
#include "runtime/core/strfn.h"
#include "runtime/widgets/read.h"
#include "form_fixture.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using namespace rt::term;
using rt::core::Value;
using rt::widgets::Get;

//! A form of a name, an amount, a date and a password, each with a caption
//! whose hot letter is N, S, D and J.
class FormTest : public testing::FormFixture {
 protected:
  // The blanks set the width of the field and of the stored result: typing kovács leaves six
  // letters and four blanks. The expected texts below therefore carry their padding.
  Value name = Value("          ");
  Value amount = Value::number(0, 2);
  Value day = Value::date(0);
  Value secret = Value("      ");

  // The getters and setters capture the fixture, not the vector, so the list can be returned or
  // built again while it edits the same four values. A second form starts from whatever the first
  // one stored.
  std::vector<Get> form() {
    std::vector<Get> gets;
    gets.emplace_back(2, 20, [this] { return name; }, [this](const Value& v) { name = v; }, "nev", "@!");
    gets.emplace_back(3, 20, [this] { return amount; }, [this](const Value& v) { amount = v; }, "osszeg",
                      "9999.99");
    gets.emplace_back(4, 20, [this] { return day; }, [this](const Value& v) { day = v; }, "datum");
    gets.emplace_back(5, 20, [this] { return secret; }, [this](const Value& v) { secret = v; }, "jelszo");
    // This changes more than the drawing, which shows titok as five asterisks and a blank: Up does
    // not leave such a field, so tests that move with Down drop it first.
    gets[3].set_password(true);
    // The ampersand marks the next letter as the hot one and takes no cell on the screen, so
    // "&Név" is drawn as three characters.
    const char* captions[] = {"&Név", "Ö&sszeg", "&Dátum", "&Jelszó"};
    // Captions and fields are paired by index: i = 3 puts the password caption on row 5, where
    // gets[3] sits. A field added above needs a caption and a higher bound here.
    for (int i = 0; i < 4; ++i) {
      gets[i].caption = rt::core::utf8_to_cp852(captions[i]);
      gets[i].caption_row = 2 + i;
      gets[i].caption_col = 5;
    }
    return gets;
  }


  static rt::core::DayNumber ymd(int y, int m, int d) { return rt::core::date_from_ymd(y, m, d); }
};

TEST_F(FormTest, EveryKindOfFieldIsFilledAndEnterOnTheLastEndsTheForm) {
  // These two handlers exist only to be found gone after the form, which clears them.
  input().set_key(K_F2, [](const KeyCall&) {});
  input().set_key(K_F3, [](const KeyCall&) {});
  backend().type("kovács");
  backend().keys({K_ENTER});
  backend().type("12.5");
  backend().keys({K_ENTER});
  // A date is typed as eight digits without its dots; the field shows 2025.02.28.
  backend().type("20250228");
  backend().keys({K_ENTER});
  backend().type("titok");
  // The look has to be queued before the last Enter, while the form is still on the screen.
  // Capturing by reference works because it runs inside GENERAL_READ, before the test body
  // returns.
  snapshot_then([&] {
    EXPECT_EQ(cells(2, 5, 3), "Név");
    EXPECT_EQ(cells(2, 20, 10), "KOVÁCS    ");
    EXPECT_EQ(cells(3, 20, 7), "  12.50");
    EXPECT_EQ(cells(4, 20, 10), "2025.02.28");
    EXPECT_EQ(cells(5, 20, 6), "***** ");
    EXPECT_NE(column_of(44, "[ (OK) ]"), -1);
    EXPECT_NE(column_of(44, "[Kilépés(Esc)]"), -1);
  });
  backend().keys({K_ENTER});
  auto gets = form();
  GENERAL_READ(gets);
  EXPECT_EQ(name.as_text(), "KOVÁCS    "_852);
  EXPECT_DOUBLE_EQ(amount.as_number(), 12.5);
  EXPECT_EQ(day.as_date(), ymd(2025, 2, 28));
  EXPECT_EQ(secret.as_text(), "titok ");
  EXPECT_TRUE(UPDATED());
  // GENERAL_READ empties the caller's list, so another form needs a new one.
  EXPECT_TRUE(gets.empty());
  EXPECT_EQ(input().key_handler(K_F2), nullptr);
  EXPECT_EQ(input().key_handler(K_F3), nullptr);
  EXPECT_EQ(input().key_handler(K_LBUTTONUP), nullptr);
  EXPECT_EQ(input().key_handler(K_LDBLCLK), nullptr);
  // The edit settings are shared by all forms, so a value left switched on here would change how
  // the next form behaves.
  EXPECT_FALSE(rt::widgets::edit_settings().exit_at_ends);
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, AFormOpenedFromAnotherFormsKeyHandlerLeavesItsClicksWorking) {
  bool outer_click = false;
  // Plays the part of the outer form's click handler. It must be back after the inner form, unlike
  // the F3 handler, which is cleared.
  input().set_key(K_LBUTTONUP, [&](const KeyCall&) { outer_click = true; });
  input().set_key(K_F3, [](const KeyCall&) {});
  backend().keys({K_ESC});
  auto gets = form();
  GENERAL_READ(gets);
  ASSERT_NE(input().key_handler(K_LBUTTONUP), nullptr);
  // Called directly, since no form is running any more to read a queued click.
  input().call_key(KeyCall{K_LBUTTONUP});
  EXPECT_TRUE(outer_click);
  EXPECT_EQ(input().key_handler(K_F3), nullptr);
}

TEST_F(FormTest, GeneralReadEndsByUpOnTheFirstFieldAndByF10KeepingTheValues) {
  for (const int key : {K_UP, K_F10, K_PGDN}) {
    // The rounds share one fixture, so without this reset the second would start with ABC already
    // in the field and prove nothing.
    name = Value("          ");
    backend().type("abc");
    backend().keys({key});
    auto gets = form();
    GENERAL_READ(gets);
    EXPECT_EQ(name.as_text(), "ABC       ") << key_name(key);
    EXPECT_EQ(backend().remaining(), 0u) << key_name(key);
  }
}

TEST_F(FormTest, ClickOnTheEscItemOfTheBarActsAsEsc) {
  backend().type("abc");
  // The form draws the bar itself, so the column of the item is known only while the form waits.
  // The click is queued from inside the look and is the next thing the form reads.
  snapshot_then([&] {
    const int col = column_of(44, "[Kilépés(Esc)]");
    ASSERT_NE(col, -1);
    backend().mouse(K_LBUTTONDOWN, 44, col + 2, true);
    backend().mouse(K_LBUTTONUP, 44, col + 2);
  });
  auto gets = form();
  GENERAL_READ(gets);
  EXPECT_EQ(name.as_text(), "          ");  // Esc undid the field
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, WhenSkipsAFieldAndValidKeepsTheCursor) {
  auto gets = form();
  // The check reads the variable, not the edit buffer. That works because the field stores its
  // buffer before VALID runs: the typed 0 is refused and the 7 passes.
  gets[1].set_valid([this](Get&) { return amount.as_number() > 0; });
  gets[2].set_when([](Get&) { return false; });
  backend().keys({K_ENTER});
  backend().type("0");
  backend().keys({K_ENTER});  // refused: stays on the amount
  backend().type("7");
  backend().keys({K_ENTER});  // the date refuses its WHEN: on to the password
  backend().type("x");
  backend().keys({K_UP});     // a password field is not left by Up
  backend().keys({K_ENTER});
  GENERAL_READ(gets);
  EXPECT_DOUBLE_EQ(amount.as_number(), 7);
  EXPECT_EQ(day.as_date(), 0);
  EXPECT_EQ(secret.as_text(), "x     ");
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, AcceleratorJumpsToTheCaptionsFieldOnceTheCurrentOnePasses) {
  auto gets = form();
  gets[0].set_valid([this](Get&) { return name.as_text() != "          "; });
  gets[2].set_when([](Get&) { return true; });
  backend().keys({K_ALT_D});  // the empty name fails its VALID: no jump
  backend().type("x");
  backend().keys({K_ALT_D});
  backend().type("20240101");
  // Typing y on the way back overwrites the first cell, so X becomes Y and not YX.
  backend().keys({K_ALT_N});  // back to the name through its hot letter
  backend().type("y");
  backend().keys({K_ALT_J});
  backend().type("pw");
  backend().keys({K_ENTER});
  GENERAL_READ(gets);
  EXPECT_EQ(name.as_text(), "Y         ");
  EXPECT_EQ(day.as_date(), ymd(2024, 1, 1));
  EXPECT_EQ(secret.as_text(), "pw    ");
  // The jumps went past the amount, so it keeps its starting value.
  EXPECT_DOUBLE_EQ(amount.as_number(), 0);
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, MouseClickOnAnotherFieldJumpsThere) {
  auto gets = form();
  backend().type("ab");
  // The date field starts at column 20 of row 4, so column 22 falls inside it.
  backend().mouse(K_LBUTTONDOWN, 4, 22, true);
  backend().mouse(K_LBUTTONUP, 4, 22);  // the release over no bar item does nothing
  backend().type("20231231");
  backend().mouse(K_LBUTTONDOWN, 2, 5, true);  // a caption is no field: stays
  // The first Enter goes from the date to the password and the second ends the form. Had the
  // caption click moved the cursor to the name, two Enters would only have reached the date again.
  backend().keys({K_ENTER, K_ENTER});
  GENERAL_READ(gets);
  EXPECT_EQ(name.as_text(), "AB        ");
  EXPECT_EQ(day.as_date(), ymd(2023, 12, 31));
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, NyugtazReadF10StoresThroughEnterAndEsc) {
  bool saved = false;
  auto gets = form();
  gets[0].set_valid([this](Get&) { return name.as_text() != "          "; });
  backend().type("abc");
  backend().keys({K_F10});
  NYUGTAZ_READ(gets, nullptr, saved);
  EXPECT_TRUE(saved);
  EXPECT_EQ(name.as_text(), "ABC       ");  // Enter finished the field before Esc ended the form
  // F10 works by feeding further keys to the form; one left over would be read by the next form.
  EXPECT_EQ(input().pending(), 0u);
  EXPECT_EQ(input().key_handler(K_F10), nullptr);
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, NyugtazReadStaysOnTheLastFieldOnDownAndEscDoesNotStore) {
  bool saved = false;
  auto gets = form();
  gets.pop_back();  // no password field: Down moves
  // Two Downs reach the date, the last of the three fields; the others must neither end the form
  // nor wrap to the name.
  backend().keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN});  // the fourth Down stays on the date
  backend().type("20240229");
  backend().keys({K_ENTER});
  NYUGTAZ_READ(gets, nullptr, saved);
  EXPECT_FALSE(saved);
  EXPECT_EQ(day.as_date(), ymd(2024, 2, 29));

  backend().type("zz");
  backend().keys({K_ESC});
  auto again = form();
  NYUGTAZ_READ(again, nullptr, saved);
  EXPECT_FALSE(saved);
  EXPECT_EQ(name.as_text(), "          ");
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, NyugtazReadClickOnTheF10ItemStores) {
  Menu bar{{"[Rögzítés(F10)]"_852, K_F10}, {"[Kilépés(Esc)]"_852, K_ESC}};
  // The bar is drawn before the form here, so its column can be looked up outside a snapshot.
  MENUSOR(bar);
  bool saved = false;
  backend().type("q");
  const int col = column_of(44, "[Rögzítés(F10)]");
  ASSERT_NE(col, -1);
  // The release alone triggers the item; no press is queued.
  backend().mouse(K_LBUTTONUP, 44, col + 1);
  auto gets = form();
  NYUGTAZ_READ(gets, &bar, saved);
  EXPECT_TRUE(saved);
  EXPECT_EQ(name.as_text(), "Q         ");
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, StrictModeStopsOnTheFirstFieldWhoseValidHasNotPassed) {
  auto gets = form();
  gets[1].set_valid([this](Get&) { return amount.as_number() > 0; });
  backend().keys({K_PGDN});  // the amount was never validated and fails: the READ goes on there
  // Comparing addresses shows that the engine works on the caller's own fields and not on copies,
  // so the list must not be resized while it reads.
  snapshot_then([&] { EXPECT_EQ(GETACTIVE(), &gets[1]); });
  backend().type("4");
  backend().keys({K_PGDN});
  bevant_HBGetList engine(gets);
  engine.SetStrict(true);
  // The result follows the editing: true after the 4 was typed, false below when PgDn leaves the
  // form untouched or the list is empty.
  EXPECT_TRUE(READMODAL(engine));
  EXPECT_DOUBLE_EQ(amount.as_number(), 4);
  EXPECT_EQ(backend().remaining(), 0u);

  backend().keys({K_PGDN});
  EXPECT_FALSE(READMODAL(gets));  // not strict: PgDn ends at once
  EXPECT_FALSE(READMODAL(gets = {}));
}

TEST_F(FormTest, KeyHandlerSeesTheReadAndKillsIt) {
  std::string variable;
  bool updated_inside = false;
  input().set_key(K_F3, [&](const KeyCall& c) {
    variable = c.variable;
    updated_inside = UPDATED();
    // READKILL(true) sets the flag and returns the earlier state, hence false. Nothing follows F3
    // in the script, so the flag alone ends the form, and it is down again afterwards.
    EXPECT_FALSE(READKILL(true));
  });
  backend().type("a");
  backend().keys({K_F3});
  auto gets = form();
  GENERAL_READ(gets);
  EXPECT_EQ(variable, "NEV");
  EXPECT_TRUE(updated_inside);  // the typed buffer was stored before the handler ran
  EXPECT_FALSE(READKILL());
  EXPECT_EQ(GETACTIVE(), nullptr);
  EXPECT_EQ(input().key_handler(K_F3), nullptr);
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, ANumberLeftAtZeroLosesItsMinusSign) {
  backend().keys({K_DOWN});
  backend().type("-");
  backend().keys({K_ENTER, K_PGDN});
  auto gets = form();
  GENERAL_READ(gets);
  EXPECT_EQ(amount.as_number(), 0);
  // Negative zero compares equal to 0, so the check above cannot see the sign; signbit can.
  EXPECT_FALSE(std::signbit(amount.as_number()));
  EXPECT_EQ(cells(3, 20, 7), "   0.00");
}

TEST_F(FormTest, RangeCheckPassesAnUnchangedFieldAndValuesWithinTheBounds) {
  auto gets = form();
  gets[1].set_valid([](Get& g) { return RANGECHECK(g, Value::number(1), Value::number(10)); });
  // 0 lies below the lower bound of 1 and passes only because it was not edited. Enter then moves
  // on to the date, which is why an Up follows to return to the amount.
  backend().keys({K_DOWN, K_ENTER});  // unchanged 0 passes
  backend().keys({K_UP});
  backend().type("11");
  backend().keys({K_ENTER});  // out of range: stays
  backend().type("9");  // the refused number is replaced by the next digit
  backend().keys({K_PGDN});
  GENERAL_READ(gets);
  EXPECT_DOUBLE_EQ(amount.as_number(), 9);
  EXPECT_EQ(backend().remaining(), 0u);
}

// ---- Forms built a field a line ----------------------------------------------------------

//! What a master-data screen keeps beside its table: the kinds of member a form binds.
struct PartnerExtra {
  // The length of the string is the width of the field: fontos comes back with fourteen blanks
  // behind it.
  std::string megj = std::string(20, ' ');
  double hitelkeret = 0;
  int fizhat = 8;
  bool aktiv = false;
  Value kategoria = Value("  ");
};

class FormBuilderTest : public testing::DataTest {
 protected:
  // The settings are reset before and after each test, as they outlive the fixture. The one record
  // is blank apart from its country, so whatever else it holds later came from the form.
  FormBuilderTest() {
    rt::widgets::edit_settings() = rt::widgets::EditSettings{};
    make_table(dir(), "vsz",
               {"KOD:C:10", "NEV:C:60", "CIMZETT:C:40", "ORSZAGKOD:C:2", "ORSZAG:C:40", "IRSZ:C:8", "VAROS:C:30",
                "UTCA:C:50", "ADOIG:C:20", "CS_ADOIG:C:20"},
               {{"", "", "", "HU", "Magyarország"_852}}, {{"kod", "upper(KOD)"}});
    make_table(dir(), "naplo", {"KOD:C:3"}, {});
  }
  ~FormBuilderTest() override { rt::widgets::edit_settings() = rt::widgets::EditSettings{}; }

  std::string at(int row, int col, int n) {
    // The cut is made on the raw line, where each cell is one byte. Converted first, an accented
    // letter would take two bytes and shift the columns behind it.
    return rt::core::cp852_to_utf8(backend().raw_line(row).substr(static_cast<size_t>(col), static_cast<size_t>(n)));
  }
};

TEST_F(FormBuilderTest, TwentyFieldsBoundALineEachLandInTheTableTheStructAndTheValues) {
  OwnerScope tables("getsys.partner_form");
  rt::dbf::WorkArea& vsz = tables.open("vsz");
  // Opening this table second makes it the current one, and it must still be current after the
  // form has written to the other.
  tables.open("naplo");  // the form's table need not be the current area
  PartnerExtra extra;
  Value ev = Value::number(2024, 0), datum = Value::date(0), megjegyzes = Value(std::string(20, ' '));
  Value zarolt = Value(false), partner = Value(std::string(10, ' '));
  int name_checks = 0;
  bool country_entered = false;

  Form form;
  form.field(2, 2, "Partner kódja      :", vsz, "KOD").picture("@!");
  // The counter ends at 2: one call refuses the empty name and one accepts the typed one. The
  // value is trimmed because the table hands back all sixty cells, blanks included.
  form.field(3, 2, "Partner neve       :", vsz, "NEV").valid([&](Get& g) {
    ++name_checks;
    return !rt::core::alltrim(g.var_get().as_text()).empty();
  });
  form.field(4, 2, "Címzett megnevezése:"_852, vsz, "CIMZETT");
  form.field(5, 2, "Országkód / Ország :"_852, vsz, "ORSZAGKOD").picture("@!");
  // The condition stays false, so the cursor skips this field, yet it is still drawn with the
  // country from the record.
  form.field(5, 26, "", vsz, "ORSZAG").when([&] { return country_entered; });
  form.field(6, 2, "Irányítószám       :"_852, vsz, "IRSZ");
  form.field(7, 2, "Város              :"_852, vsz, "VAROS");
  form.field(8, 2, "Utca               :", vsz, "UTCA");
  form.field(9, 2, "Adóigazgatási szám :"_852, vsz, "ADOIG");
  form.field(10, 2, "Csoport adószám    :"_852, vsz, "CS_ADOIG");
  form.field(11, 2, "Megjegyzés         :"_852, extra, &PartnerExtra::megj);
  form.field(12, 2, "Hitelkeret         :", extra, &PartnerExtra::hitelkeret).picture("9999999.99");
  form.field(13, 2, "Fizetési határidő  :"_852, extra, &PartnerExtra::fizhat).picture("999");
  form.field(14, 2, "Aktív              :"_852, extra, &PartnerExtra::aktiv).picture("Y");
  form.field(15, 2, "Kategória          :"_852, extra, &PartnerExtra::kategoria).picture("@!");
  form.field(16, 2, "Üzleti év          :"_852, ev).picture("9999");
  form.field(17, 2, "Dátum              :"_852, datum);
  form.field(18, 2, "Jegyzet            :", megjegyzes);
  form.field(19, 2, "Zárolt             :"_852, zarolt).picture("Y");
  form.field(20, 2, "Kapcsolt partner   :", partner).picture("@!").name("MUN_PART");
  ASSERT_EQ(form.gets().size(), 20u);
  // The caption starts at column 2 and is 20 characters long, so the field begins at 2 + 20 + 1 =
  // 23.
  EXPECT_EQ(form.gets()[1].col(), 23);  // one blank after the caption
  EXPECT_EQ(form.gets()[4].col(), 26);  // no caption: where it was put
  EXPECT_EQ(form.gets()[19].name(), "MUN_PART");
  EXPECT_EQ(form.gets()[0].name(), "KOD");

  // The Enter is needed even where the text fills the field, as "at" does with its two cells: a
  // full field is not left by itself.
  auto line = [&](std::string_view utf8) {
    backend().type(utf8);
    backend().keys({K_ENTER});
  };
  line("ab12");
  backend().keys({K_ENTER});  // an empty name is refused: the cursor stays
  line("Kovács és Társa Kft.");
  line("Kovács Béla");
  line("at");  // the country name is not offered
  line("1234");
  line("Győr");
  line("Fő út 1.");
  line("12345678-2-08");
  line("");
  line("fontos");
  line("1500.5");
  line("30");
  line("Y");
  line("vk");
  line("2025");
  line("20250228");
  line("első");
  line("Y");
  line("p001");  // Enter on the last field ends the form
  GENERAL_READ(form.gets());

  EXPECT_EQ(name_checks, 2);
  EXPECT_EQ(rt::dbf::workspace().current()->alias(), "NAPLO");
  EXPECT_EQ(at(3, 2, 20), "Partner neve       :");
  EXPECT_EQ(at(3, 23, 20), "Kovács és Társa Kft.");
  EXPECT_EQ(at(5, 23, 2), "AT");
  EXPECT_EQ(at(5, 26, 12), "Magyarország");

  // The table holds what was typed, written under its own locks and released.
  vsz.go_to(1);
  const std::vector<std::pair<const char*, std::string>> stored = {
      {"KOD", "AB12"},         {"NEV", "Kovács és Társa Kft."},  {"CIMZETT", "Kovács Béla"},
      {"ORSZAGKOD", "AT"},     {"ORSZAG", "Magyarország"},       {"IRSZ", "1234"},
      {"VAROS", "Győr"},       {"UTCA", "Fő út 1."},             {"ADOIG", "12345678-2-08"},
      {"CS_ADOIG", ""}};
  // Table fields are padded to their width, so they are trimmed before comparing; the group tax
  // number left empty comes out as an empty string.
  for (const auto& [field, value] : stored)
    EXPECT_EQ(rt::core::cp852_to_utf8(rt::core::alltrim(vsz.get(field).as_text())), value) << field;
  EXPECT_THROW(vsz.put("KOD", Value("X")), rt::core::RuntimeError);  // no lock was left behind

  EXPECT_EQ(extra.megj, "fontos              ");
  EXPECT_DOUBLE_EQ(extra.hitelkeret, 1500.5);
  EXPECT_EQ(extra.fizhat, 30);
  EXPECT_TRUE(extra.aktiv);
  EXPECT_EQ(extra.kategoria.as_text(), "VK");
  EXPECT_DOUBLE_EQ(ev.as_number(), 2025);
  EXPECT_EQ(datum.as_date(), rt::core::date_from_ymd(2025, 2, 28));
  EXPECT_EQ(megjegyzes.as_text(), "első                "_852);
  EXPECT_TRUE(zarolt.as_bool());
  EXPECT_EQ(partner.as_text(), "P001      ");
}

}  // namespace
}  // namespace framework
