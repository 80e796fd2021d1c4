/*
 * Runs whole READs over a text, a number and a date field, then checks the variables, the screen
 * and the way the READ ended. Keys go from the headless backend through Read to the Get in focus,
 * and its value goes through lambdas into the fixture's members. Each script is queued before
 * run() and has to be used up, which the base fixture checks at the end of a test. A subclass of
 * Read shows how a single step, the handling of a key, can be replaced.
 */
#include "runtime/widgets/read.h"

#include <gtest/gtest.h>

#include "headless_fixture.h"
#include "runtime/core/date.h"
#include "runtime/term/keys.h"

using namespace rt::widgets;
using namespace rt::term;
using rt::core::Value;

namespace {

class ReadTest : public test_support::HeadlessTest {
 protected:
  // The ten blanks give the field its ten places.
  Value name = Value("          ");
  Value amount = Value::number(0, 2);
  Value when = Value::date(rt::core::date_from_ymd(2024, 1, 1));
  // The Gets keep no variables of their own: their lambdas reach the three members above through
  // the fixture.
  std::vector<Get> gets;

  void SetUp() override {
    gets.emplace_back(1, 10, [&] { return name; }, [&](const Value& v) { name = v; }, "nev", "@!");
    gets.emplace_back(2, 10, [&] { return amount; }, [&](const Value& v) { amount = v; }, "osszeg", "@R 9,999.99");
    gets.emplace_back(3, 10, [&] { return when; }, [&](const Value& v) { when = v; }, "datum");
    // The rule looks at the variable, not at the Get's buffer, so it works only because the READ
    // stores the typed value before it asks.
    gets[1].set_valid([&](Get&) { return amount.as_number() > 0; });
  }
};

TEST_F(ReadTest, ValidKeepsTheCursorAndBadDateDoesNotLeave) {
  keys().type("abc");
  keys().keys({K_ENTER});
  keys().type("0");
  keys().keys({K_ENTER});  // VALID refuses 0
  keys().type("12.5");
  keys().keys({K_ENTER});
  keys().type("20250230");
  keys().keys({K_ENTER});  // no 30 February: stays
  // The refused date leaves the cursor at the end of the field, so it is cleared from the start
  // before a new one is typed.
  keys().keys({K_HOME, K_CTRL_Y});
  keys().type("20250228");
  keys().keys({K_ENTER});  // Enter on the last field ends the READ
  Read read(gets);
  EXPECT_TRUE(read.run());
  EXPECT_EQ(name.as_text(), "ABC       ");
  EXPECT_DOUBLE_EQ(amount.as_number(), 12.5);
  EXPECT_EQ(when.as_date(), rt::core::date_from_ymd(2025, 2, 28));
  EXPECT_EQ(shown(1, 10, 10), "ABC       ");
  EXPECT_EQ(shown(2, 10, 8), "   12.50");
  EXPECT_EQ(shown(3, 10, 10), "2025.02.28");
  EXPECT_EQ(keys().remaining(), 0u);
}

TEST_F(ReadTest, WhenRefusedFieldIsSkippedInTheDirectionOfTravel) {
  gets[1].set_when([](Get&) { return false; });
  // Down passes over the refused amount to the date, Up passes over it again back to the name, and
  // PgDn ends the READ. Nothing was edited, so run() answers false.
  keys().keys({K_DOWN, K_UP, K_PGDN});
  Read read(gets);
  EXPECT_FALSE(read.run());
  EXPECT_EQ(read.last_exit(), ExitState::write);
}

TEST_F(ReadTest, LeavingAtTheEnds) {
  keys().keys({K_UP, K_ESC});  // off the top without exit-at-ends: stays on the first field
  Read stays(gets);
  stays.run();
  EXPECT_EQ(stays.last_exit(), ExitState::escape);

  // With this setting Up on the first field is enough to end the READ, so the second script needs
  // no Esc. The fixture puts the default back.
  edit_settings().exit_at_ends = true;
  keys().keys({K_UP});
  Read leaves(gets);
  leaves.run();
  EXPECT_EQ(keys().remaining(), 0u);
}

TEST_F(ReadTest, EscUndoesTheFieldAndEndsTheRead) {
  keys().type("xyz");
  keys().keys({K_ESC});
  Read read(gets);
  EXPECT_FALSE(read.run());
  EXPECT_EQ(name.as_text(), "          ");
}

TEST_F(ReadTest, KeyHandlerGetsCallerAndVariableAndMayChangeIt) {
  KeyCall seen;
  input().set_key(K_F3, [&](const KeyCall& call) {
    seen = call;
    // Changed behind the READ's back while the field has the focus; the new text must show, and
    // the Enter that follows must not store the old one over it.
    name = Value("PICKED    ");
  });
  keys().keys({K_F3, K_ENTER, K_ESC});
  Read read(gets);
  read.set_caller("VSZFELVITEL", 120);
  read.run();
  EXPECT_EQ(seen.key, K_F3);
  EXPECT_EQ(seen.procedure, "VSZFELVITEL");
  EXPECT_EQ(seen.line, 120);
  EXPECT_EQ(seen.variable, "NEV");
  EXPECT_EQ(shown(1, 10, 10), "PICKED    ");
  // The handler refers to the local seen, so it is taken off before that goes out of scope.
  input().set_key(K_F3, {});
}

TEST_F(ReadTest, KillFromAHandlerEndsLikeEsc) {
  // The handler gets no reference to the READ and finds the running one through active().
  input().set_key(K_F2, [&](const KeyCall&) { Read::active()->kill(); });
  keys().keys({K_F2});
  Read read(gets);
  read.run();
  EXPECT_EQ(read.last_exit(), ExitState::escape);
  input().set_key(K_F2, {});
}

TEST_F(ReadTest, FullFieldLeavesWithoutConfirm) {
  edit_settings().confirm = false;
  // With confirm off the tenth character leaves the field by itself, so no Enter stands between
  // this text and the "5".
  keys().type("abcdefghij");  // fills the 10 places: on to the amount
  keys().type("5");
  keys().keys({K_PGDN});
  Read read(gets);
  read.run();
  EXPECT_EQ(name.as_text(), "ABCDEFGHIJ");
  EXPECT_DOUBLE_EQ(amount.as_number(), 5);
}

TEST_F(ReadTest, ClickOnAnotherFieldJumpsThere) {
  // Column 12 is the third place of the date. The typing still starts at the first: from the
  // third, "2030" would have given the year 2020.
  keys().mouse(K_LBUTTONDOWN, 3, 12);
  keys().type("2030");
  keys().keys({K_PGDN});
  Read read(gets);
  read.run();
  EXPECT_EQ(rt::core::year_of(when.as_date()), 2030);
}

TEST_F(ReadTest, AnUneditedFieldKeepsItsValueEvenWhenItCannotShowIt) {
  amount = Value::number(123456.78, 2);  // too wide for "@R 9,999.99": shown as stars
  // Passing through the amount must not store its stars, from which the number could not be read
  // back.
  keys().keys({K_ENTER, K_ENTER, K_PGDN});
  Read read(gets);
  EXPECT_FALSE(read.run());
  EXPECT_DOUBLE_EQ(amount.as_number(), 123456.78);
  EXPECT_EQ(shown(2, 10, 8), "********");
}

TEST_F(ReadTest, PasswordFieldIsLeftOnlyByEnterOrEsc) {
  gets[0].set_password(true);
  keys().type("titok");
  // None of these three leaves the password field, so the "x" is added to the same text and gives
  // six characters.
  keys().keys({K_DOWN, K_UP, K_PGDN});
  keys().type("x");
  keys().keys({K_ENTER, K_ESC});
  Read read(gets);
  read.run();
  EXPECT_EQ(name.as_text(), "TITOKX    ");
  EXPECT_EQ(shown(1, 10, 10), "******    ");
}

TEST_F(ReadTest, ClipboardCopiesAndPastes) {
  // The amount is zero, which its rule would refuse, and Down could not leave the field.
  gets[1].set_valid({});
  keys().type("abc");
  // Ctrl-X takes "0.00" without its leading blanks, and End puts the cursor after "ABC", so the
  // paste joins the two.
  keys().keys({K_CTRL_C, K_DOWN, K_CTRL_X, K_UP, K_END, K_CTRL_V, K_PGDN});
  Read read(gets);
  read.run();
  EXPECT_EQ(name.as_text(), "ABC0.00   ");  // the amount field's text was cut to the clipboard
}

// A form engine extends the READ by overriding one step.
class FormRead : public Read {
 public:
  using Read::Read;
  // The keys in the order in which the READ hands them over, noted before any of them is acted on.
  std::vector<int> keys_seen;

 protected:
  void apply_key(Get& g, int key) override {
    keys_seen.push_back(key);
    if (key == K_ALT_X) {  // an accelerator: jump to the last field
      // With three fields this is index 2, the date.
      set_next(static_cast<int>(gets().size()) - 1);
      // Setting an exit state is what makes the READ leave this field; the base step is passed
      // over, so the key is not applied as an edit.
      g.exit_state = ExitState::accelerator;
      return;
    }
    Read::apply_key(g, key);
  }
};

TEST_F(ReadTest, FormEngineOverridesKeyApplication) {
  keys().keys({K_ALT_X});
  keys().type("2031");
  keys().keys({K_ENTER});
  FormRead read(gets);
  read.run();
  EXPECT_EQ(rt::core::year_of(when.as_date()), 2031);
  EXPECT_EQ(read.keys_seen.front(), K_ALT_X);
}

}  // namespace
