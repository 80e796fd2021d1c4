/*
 * Drives list boxes and a check box as form fields with scripted keys and mouse events. A test
 * builds its fields, queues the whole script, and then starts a read, which consumes the script
 * until a key ends the form. The fields get and set plain test variables, so a choice can be
 * checked both on the control and in the variable behind it. A `remaining()` of zero at the end
 * shows that the read used up the script and did not stop early.
 */
#include "framework/tgetlist.h"

#include <gtest/gtest.h>

#include <functional>

#include "framework/getsys.h"
#include "runtime/core/literal.h"
#include "form_fixture.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using namespace rt::term;
using rt::core::Value;
using rt::widgets::Get;

//! A form of a name, a drop-down list of kinds (text data), a check box and a
//! plain list of languages whose variable takes the item number.
class ControlFormTest : public testing::FormFixture {
 protected:
  // The getters and setters of the form work straight on these variables. form() does not reset
  // them, so a second form in the same test starts from what the first one left.
  Value name = Value("          ");
  Value kind = Value("X");
  Value active = Value(false);
  Value lang = Value::number(1);
  // form() replaces both pointers, so they refer to the controls of the form built last.
  std::shared_ptr<HBListBox> kinds, langs;

  // Builds the four fields in tab order: 0 name, 1 kinds, 2 check box, 3 languages; the tests
  // index `gets` by these numbers. The lambdas capture `this`, not locals, so they stay valid
  // after the vector is returned. The `&` in a caption marks the letter that reaches the field
  // with Alt.
  std::vector<Get> form(std::vector<ListBoxItem> kind_items = {{"Bank", "B"}, {"Belföld"_852, "F"}, {"Export", "X"}}) {
    std::vector<Get> gets;
    gets.emplace_back(2, 20, [this] { return name; }, [this](const Value& v) { name = v; }, "nev");
    gets.emplace_back(4, 20, [this] { return kind; }, [this](const Value& v) { kind = v; }, "fajta");
    kinds = _LISTBOX_(4, 20, 9, 30, 1, kind_items, "&Fajta", {}, {}, {}, {}, true);
    attach_listbox(gets.back(), kinds);
    gets.emplace_back(11, 20, [this] { return active; }, [this](const Value& v) { active = v; }, "aktiv");
    attach_checkbox(gets.back(), std::make_shared<CheckBox>(11, 20, "&Aktív"_852));
    gets.emplace_back(13, 20, [this] { return lang; }, [this](const Value& v) { lang = v; }, "nyelv");
    langs = _LISTBOX_(13, 20, 17, 30, 1, {"magyar", "angol", "német"_852}, "&Nyelv");
    attach_listbox(gets.back(), langs);
    return gets;
  }

};

// The drop-down has its own line on row 4 and its frame on rows 5 to 9, so the items stand on rows
// 6 to 8. "alatta" is written on row 6, where Bank will cover it, to prove that closing puts the
// old cells back. Opening and closing on the same item must not count as an update.
TEST_F(ControlFormTest, DropDownOpensOnEntryAndLeavingRestoresTheScreenBeneath) {
  auto gets = form();
  screen().say(6, 21, "alatta");
  snapshot_then([&] {
    EXPECT_EQ(cells(4, 20, 11), "Bank      ▼");  // the item the list was built on
    EXPECT_EQ(cells(4, 14, 5), "Fajta");
  });
  backend().keys({K_DOWN});
  snapshot_then([&] {
    EXPECT_TRUE(kinds->ISOPEN);
    EXPECT_EQ(cells(4, 20, 11), "Export    ▼");  // the variable's item
    EXPECT_EQ(cells(5, 20, 11), "┌─────────┐");
    EXPECT_EQ(cells(6, 20, 11), "│Bank     │");
    EXPECT_EQ(cells(8, 20, 11), "│Export   │");
    EXPECT_EQ(cells(9, 20, 11), "└─────────┘");
  });
  backend().keys({K_ENTER});
  snapshot_then([&] {
    EXPECT_FALSE(kinds->ISOPEN);
    EXPECT_EQ(cells(6, 20, 8), " alatta ");
    EXPECT_EQ(cells(5, 20, 3), "   ");
  });
  backend().keys({K_PGDN});
  GENERAL_READ(gets);
  EXPECT_EQ(kind.as_text(), "X");
  EXPECT_FALSE(UPDATED());
  EXPECT_EQ(backend().remaining(), 0u);
}

// Search ignores case and extends the text typed so far: "b" finds Bank (1), then "E" makes it
// "be" and finds Belföld (2). Backspace shortens the text to "b" but leaves the choice on 2; it
// does not search again from Bank. Hence the "F" at the end.
TEST_F(ControlFormTest, TypedLettersOpenAClosedListAndSearchIncrementally) {
  auto gets = form();
  backend().keys({K_DOWN, K_ESC});  // Esc only closes the open list
  snapshot_then([&] { EXPECT_FALSE(kinds->ISOPEN); });
  backend().type("b");
  snapshot_then([&] {
    EXPECT_TRUE(kinds->ISOPEN);
    EXPECT_EQ(kinds->Value, 1);  // from Export on, wrapping: Bank
  });
  backend().type("E");
  snapshot_then([&] {
    EXPECT_EQ(kinds->Value, 2);
    EXPECT_EQ(kinds->SearchText, "be");
    EXPECT_EQ(cells(7, 21, 7), "belföld");  // the search text over the current item
    EXPECT_EQ(cells(4, 20, 7), "Belföld");
  });
  backend().keys({K_BS});
  snapshot_then([&] {
    EXPECT_EQ(kinds->SearchText, "b");
    EXPECT_EQ(kinds->Value, 2);
  });
  backend().keys({K_ENTER, K_PGDN});
  GENERAL_READ(gets);
  EXPECT_EQ(kind.as_text(), "F");
  EXPECT_TRUE(UPDATED());
  EXPECT_EQ(backend().remaining(), 0u);
}

// UPDATED() compares the final item with the one on entry, not the moves between. The first script
// goes Export, Belföld, Bank, Export.
TEST_F(ControlFormTest, ChangedOnlyWhenTheItemDiffersFromTheOneOnEntry) {
  auto gets = form();
  backend().keys({K_DOWN, K_UP, K_HOME, K_END, K_ENTER, K_PGDN});  // wanders and comes back to Export
  GENERAL_READ(gets);
  EXPECT_FALSE(UPDATED());
  EXPECT_EQ(kind.as_text(), "X");

  // `kind` is still "X" here, so this form also starts on Export; one step up ends on Belföld and
  // counts as a change.
  auto again = form();
  backend().keys({K_DOWN, K_UP, K_ENTER, K_PGDN});
  GENERAL_READ(again);
  EXPECT_TRUE(UPDATED());
  EXPECT_EQ(kind.as_text(), "F");
  EXPECT_EQ(backend().remaining(), 0u);
}

// Letters work in either case, and one without a meaning, such as "q", leaves the box as it was.
// Each round resets `active`, because the previous round has written to it.
TEST_F(ControlFormTest, CheckBoxLetters) {
  struct Case {
    std::string typed;
    bool start;
    bool expected;
  };
  for (const Case& c : {Case{"j", false, true}, Case{"N", true, false}, Case{" ", false, true},
                        Case{"x", false, true}, Case{"n", true, false}, Case{"q", true, true}}) {
    active = Value(c.start);
    auto gets = form();
    backend().keys({K_ALT_A});
    backend().type(c.typed);
    backend().keys({K_PGDN});
    GENERAL_READ(gets);
    EXPECT_EQ(active.as_bool(), c.expected) << c.typed;
    EXPECT_EQ(UPDATED(), c.start != c.expected) << c.typed;
  }
  active = Value(false);
  auto gets = form();
  backend().keys({K_ALT_A});
  snapshot_then([&] { EXPECT_EQ(cells(11, 20, 9), "[ ] Aktív"); });
  backend().keys({K_INS});
  snapshot_then([&] { EXPECT_EQ(cells(11, 20, 3), "[X]"); });
  // Del switches off what Ins switched on. The first Enter goes on to the language list and the
  // second, on the last field, ends the read, so no PgDn is needed.
  backend().keys({K_DEL, K_ENTER, K_ENTER});
  GENERAL_READ(gets);
  EXPECT_FALSE(active.as_bool());
  EXPECT_EQ(backend().remaining(), 0u);
}

// `lang` holds a number, so it receives the position of the item, not its text. The frame takes
// rows 13 and 17, which puts item 2, "angol", on row 15. Typing "n" then picks "német", item 3.
TEST_F(ControlFormTest, NumericVariableTakesTheItemNumberAtOnce) {
  auto gets = form();
  backend().keys({K_ALT_N, K_DOWN});
  snapshot_then([&] {
    EXPECT_EQ(lang.as_number(), 2);
    EXPECT_EQ(cells(15, 21, 5), "angol");
  });
  backend().type("n");
  snapshot_then([&] { EXPECT_EQ(lang.as_number(), 3); });
  backend().keys({K_ENTER});
  GENERAL_READ(gets);
  EXPECT_EQ(lang.as_number(), 3);
  EXPECT_EQ(backend().remaining(), 0u);
}

// Items of the language list stand on rows 14 to 16, so row 16 is item 3 and row 14 is item 1. The
// drop-down line is row 4, with its button in column 30, the right edge of the list.
TEST_F(ControlFormTest, MouseJumpsOntoAListItemAndBetweenControls) {
  auto gets = form();
  backend().mouse(K_LBUTTONDOWN, 16, 25, true);  // the third language, from the name field
  snapshot_then([&] {
    EXPECT_EQ(GETACTIVE(), &gets[3]);
    EXPECT_EQ(lang.as_number(), 3);
  });
  backend().mouse(K_LBUTTONDOWN, 14, 22, true);  // an item of the same list
  snapshot_then([&] { EXPECT_EQ(lang.as_number(), 1); });
  backend().mouse(K_LBUTTONDOWN, 4, 22, true);  // the drop-down line of the kinds
  snapshot_then([&] {
    EXPECT_EQ(GETACTIVE(), &gets[1]);
    EXPECT_TRUE(kinds->ISOPEN);
  });
  backend().mouse(K_LBUTTONDOWN, 6, 22, true);  // Bank
  backend().mouse(K_LBUTTONDOWN, 4, 30, true);  // the button of an open list closes it
  snapshot_then([&] {
    EXPECT_FALSE(kinds->ISOPEN);
    EXPECT_EQ(kinds->Value, 1);
  });
  backend().mouse(K_LBUTTONDOWN, 11, 21, true);  // onto the check box
  backend().type(" ");
  backend().keys({K_PGDN});
  GENERAL_READ(gets);
  EXPECT_EQ(kind.as_text(), "B");
  EXPECT_TRUE(active.as_bool());
  EXPECT_EQ(lang.as_number(), 1);
  EXPECT_EQ(backend().remaining(), 0u);
}

// The frame spans rows 5 to 10, so four of the ten items are visible and the bar runs along column
// 20. The arrow moves the top item from 1 to 2, and a page on the track adds four, giving 6.
// Neither touches `row`, which is why the wheel moves the choice from 1 to 2 and pulls the top
// item back from 6.
TEST_F(ControlFormTest, ScrollBarAndWheelOfAListField) {
  Value row = Value::number(1);
  std::vector<ListBoxItem> items;
  for (int i = 1; i <= 10; ++i) items.emplace_back("sor " + std::to_string(i));
  std::vector<Get> gets;
  gets.emplace_back(5, 10, [&] { return row; }, [&](const Value& v) { row = v; }, "sor");
  auto box = _LISTBOX_(5, 10, 10, 20, 1, items, {}, {}, {}, {}, {}, false, true);
  attach_listbox(gets.back(), box);
  backend().mouse(K_LBUTTONDOWN, 9, 20, true);  // the down arrow
  snapshot_then([&] {
    EXPECT_EQ(box->nTopItem(), 2);
    EXPECT_EQ(cells(6, 11, 5), "sor 2");
  });
  backend().mouse(K_LBUTTONDOWN, 8, 20, true);  // the track below the thumb: a page
  snapshot_then([&] { EXPECT_EQ(box->nTopItem(), 6); });
  backend().keys({K_MWBACKWARD});  // the wheel moves the choice, which comes into view
  snapshot_then([&] {
    EXPECT_EQ(row.as_number(), 2);
    EXPECT_EQ(box->nTopItem(), 2);
  });
  // The height here is bottom minus top, 10 - 5 = 5, so the step is 3 and the choice goes from 2
  // to 5.
  backend().keys({K_PGDN, K_ENTER});  // PgDn in an open list moves by the height less two
  EXPECT_TRUE(READMODAL(gets));
  EXPECT_EQ(row.as_number(), 5);
  EXPECT_EQ(backend().remaining(), 0u);
}

// A refused VALID must leave the list on Export: one step up from there gives Belföld, the "F"
// expected at the end. Had the list gone back to Bank, Up would not reach it that way.
TEST_F(ControlFormTest, WhenAndValidOfAListField) {
  auto gets = form();
  bool when_ran = false;
  gets[1].set_when([&](Get&) {
    when_ran = true;
    kind = Value("B");  // a WHEN that changes the variable moves the list too
    return true;
  });
  gets[1].set_valid([this](Get&) { return kind.as_text() != "X"; });
  backend().keys({K_DOWN});
  snapshot_then([&] { EXPECT_EQ(kinds->Value, 1); });
  backend().keys({K_END, K_ENTER});  // Export fails the VALID: the list keeps the field
  snapshot_then([&] { EXPECT_EQ(GETACTIVE(), &gets[1]); });
  backend().keys({K_UP, K_ENTER, K_PGDN});
  GENERAL_READ(gets);
  EXPECT_TRUE(when_ran);
  EXPECT_EQ(kind.as_text(), "F");
  EXPECT_EQ(backend().remaining(), 0u);
}

// The handler reads "F", so the move up from Export is already in the variable before Enter
// confirms it. The field was registered as "fajta", but the handler gets the name in capitals.
// After the handler has run, the list takes up the variable's new value.
TEST_F(ControlFormTest, KeyHandlerSeesTheChoiceAndItsChangeMovesTheList) {
  auto gets = form();
  std::string seen;
  input().set_key(K_F3, [&](const KeyCall& c) {
    seen = kind.as_text() + " " + c.variable;
    kind = Value("B");  // what a picker does
  });
  backend().keys({K_DOWN, K_UP, K_F3});
  snapshot_then([&] { EXPECT_EQ(kinds->Value, 1); });
  backend().keys({K_ENTER, K_PGDN});
  GENERAL_READ(gets);
  EXPECT_EQ(seen, "F FAJTA");
  EXPECT_EQ(kind.as_text(), "B");
  EXPECT_EQ(backend().remaining(), 0u);
}

// The empty braces pass an empty vector, which replaces the default items. Down from the name
// field must then land on the check box, field 2.
TEST_F(ControlFormTest, AListWithoutItemsIsSkipped) {
  auto gets = form({});
  EXPECT_TRUE(kinds->TypeOut());
  backend().keys({K_DOWN});
  snapshot_then([&] { EXPECT_EQ(GETACTIVE(), &gets[2]); });
  backend().keys({K_PGDN});
  GENERAL_READ(gets);
  EXPECT_EQ(backend().remaining(), 0u);
}

// No Enter precedes F10, so the list is left while still open. The choice must be kept and
// `saved`, filled in by the call, must turn true.
TEST_F(ControlFormTest, F10OfAConfirmedFormLeavesAListFieldToo) {
  auto gets = form();
  bool saved = false;
  backend().keys({K_DOWN, K_UP, K_F10});
  NYUGTAZ_READ(gets, nullptr, saved);
  EXPECT_TRUE(saved);
  EXPECT_EQ(kind.as_text(), "F");
  EXPECT_EQ(backend().remaining(), 0u);
}

}  // namespace
}  // namespace framework
