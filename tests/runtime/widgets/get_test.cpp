/*
 * Drives single Get fields with scripted keys and typed text, then checks the buffer, the cursor
 * and the value written back. A table of cases feeds one parameterised test, in which run() turns
 * each script step into calls on the Get, while the Get reads and writes a local variable through
 * two lambdas. The insert mode lives in edit_settings(), which is shared by the whole process, so
 * the table test resets it before and after each case. The separate tests cover what the table has
 * no column for: bad dates, full fields, subscripts, scrolling and passwords.
 */
#include "runtime/widgets/get.h"

#include <gtest/gtest.h>

#include "runtime/core/date.h"
#include "runtime/term/keys.h"

using namespace rt::widgets;
using rt::core::Value;

namespace {

// Editing operations named by the keys the READ binds them to.
enum Op { kHome, kEnd, kLeft, kRight, kWordLeft, kWordRight, kBs, kDel, kCtrlT, kCtrlY, kCtrlU, kIns, kBsWord };

using Script = std::vector<std::variant<Op, std::string>>;

// Plays a script in order on a Get that already has the focus. A text step is typed byte by byte,
// an Op step becomes one editing call.
void run(Get& g, const Script& script) {
  for (const auto& s : script) {
    if (const auto* text = std::get_if<std::string>(&s)) {
      // Through unsigned char, a byte above 127 stays positive where plain char is signed.
      for (const char c : *text) g.type_char(static_cast<unsigned char>(c));
      continue;
    }
    switch (std::get<Op>(s)) {
      case kHome: g.home(); break;
      case kEnd: g.end(); break;
      case kLeft: g.left(); break;
      case kRight: g.right(); break;
      case kWordLeft: g.word_left(); break;
      case kWordRight: g.word_right(); break;
      case kBs: g.back_space(); break;
      case kDel: g.del(); break;
      case kCtrlT: g.del_word_right(); break;
      case kCtrlY: g.del_end(); break;
      case kCtrlU: g.undo(); break;
      // Insert mode is no state of the Get but a shared setting, so this is a toggle: a second
      // kIns in a script switches back to overstrike, and the mode outlives the Get.
      case kIns: edit_settings().insert = !edit_settings().insert; break;
      case kBsWord: g.del_word_left(); break;
    }
  }
}

// One row of the table. The rows are filled by position, so the order of these fields must match
// the order of values in kEdits.
struct EditCase {
  const char* what;
  Value start;
  const char* picture;
  Script keys;
  std::string buffer;  // after the keys
  int pos;             // cursor after the keys
  Value stored;        // the variable after assign
};

Value num(double v, int dec = 0) { return Value::number(v, dec); }
Value day(int y, int m, int d) { return Value::date(rt::core::date_from_ymd(y, m, d)); }

class GetEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(GetEdit, KeysGiveBufferCursorAndValue) {
  const EditCase& c = GetParam();
  // Starts from the default settings; otherwise a kIns in an earlier case would turn overstrike
  // cases into insert cases.
  edit_settings() = EditSettings{};
  Value var = c.start;
  // Both lambdas hold var by reference, so var is declared before the Get and outlives it.
  Get g(0, 0, [&] { return var; }, [&](const Value& v) { var = v; }, "valt", c.picture);
  g.set_focus();
  run(g, c.keys);
  EXPECT_EQ(g.buffer(), c.buffer);
  EXPECT_EQ(g.pos(), c.pos);
  // Buffer and cursor are compared before this call, so that they show the effect of the keys
  // alone; the variable is compared after it.
  g.assign();
  // exact_equal gives only true or false, hence the two display texts in the failure message.
  EXPECT_TRUE(exact_equal(var, c.stored)) << var.to_display() << " != " << c.stored.to_display();
  edit_settings() = EditSettings{};
}

// Two rows traced. Inserting "XY" into the full six places of "abcdef" pushes "ef" off the end and
// leaves "XYabcd". Typing "12.5" under "9999.99" enters 1 and 2, and the point moves them right
// against the decimal point as "  12"; the 5 then lands on place 5 and the cursor on place 6,
// giving "  12.50".
const EditCase kEdits[] = {
    {"overstrike text", Value("abcdef"), "", {std::string("XY")}, "XYcdef", 2, Value("XYcdef")},
    {"insert text", Value("abcdef"), "", {kIns, std::string("XY")}, "XYabcd", 2, Value("XYabcd")},
    {"upper picture", Value("      "), "@!", {std::string("ab")}, "AB    ", 2, Value("AB    ")},
    {"end after last char", Value("ab    "), "", {kEnd}, "ab    ", 2, Value("ab    ")},
    // End on a full field stands on the last character; Backspace takes the one before it
    {"backspace on full field", Value("abcdef"), "", {kEnd, kBs}, "abcdf ", 4, Value("abcdf ")},
    {"backspace mid", Value("abc   "), "", {kEnd, kBs}, "ab    ", 2, Value("ab    ")},
    {"delete", Value("abcdef"), "", {kRight, kDel}, "acdef ", 1, Value("acdef ")},
    {"ctrl-y", Value("abcdef"), "", {kRight, kRight, kCtrlY}, "ab    ", 2, Value("ab    ")},
    {"ctrl-t word", Value("one two three"), "", {kCtrlT}, "two three    ", 0, Value("two three    ")},
    {"word right", Value("one two three"), "", {kWordRight, kWordRight}, "one two three", 8, Value("one two three")},
    {"word left", Value("one two three"), "", {kEnd, kWordLeft}, "one two three", 8, Value("one two three")},
    {"ctrl-backspace", Value("one two three"), "", {kWordRight, kWordRight, kBsWord}, "one three    ", 4,
     Value("one three    ")},
    {"@K clears on the first character", Value("abcdef"), "@K", {std::string("x")}, "x     ", 1, Value("x     ")},
    {"@K kept after a move", Value("abcdef"), "@K", {kRight, std::string("x")}, "axcdef", 2, Value("axcdef")},
    {"undo", Value("abc"), "", {std::string("xyz"), kCtrlU}, "abc", 0, Value("abc")},
    {"@R skips literals", Value("        "), "@R 9999.99.99", {std::string("20241231")}, "2024.12.31", 9,
     Value("20241231")},
    {"@R template refuses letters", Value("    "), "@R 99-99", {std::string("1a2b34")}, "12-34", 4, Value("1234")},
    {"plain template keeps literals", Value("      "), "XX-XX", {std::string("abcd")}, "ab-cd", 4, Value("ab-cd")},
    {"insert stays between literals", Value("1234"), "@R 99-99", {kIns, std::string("9")}, "91-23", 1,
     Value("9123")},
    // numbers: the first character clears, "." jumps, "-" toggles the sign
    {"number typed", num(123.45, 2), "9999.99", {std::string("7")}, "7   .  ", 1, num(7, 2)},
    {"number point jump", num(0, 2), "9999.99", {std::string("12.5")}, "  12.50", 6, num(12.5, 2)},
    {"number comma jumps too", num(0, 2), "9999.99", {std::string("3,25")}, "   3.25", 6, num(3.25, 2)},
    {"number minus", num(0, 2), "9999.99", {std::string("-12.5")}, " -12.50", 6, num(-12.5, 2)},
    {"number minus after digits", num(0, 2), "9999.99", {std::string("12.5-")}, " -12.50", 6, num(-12.5, 2)},
    {"minus twice clears it", num(5, 0), "9999", {kEnd, std::string("--")}, "   5", 3, num(5, 0)},
    {"moving first keeps the value", num(1234, 0), "9999", {kHome, kRight, std::string("9")}, "1934", 2,
     num(1934, 0)},
    {"number thousands", num(0, 2), "@R 99,999,999.99", {std::string("1234567.8")}, " 1,234,567.80", 12,
     num(1234567.8, 2)},
    {"european number", num(0, 2), "@E 9,999.99", {std::string("1234,5")}, "1.234,50", 7, num(1234.5, 2)},
    {"number delete keeps point", num(12.34, 2), "999.99", {kHome, kDel}, "12 .34", 0, num(12.34, 2)},
    {"number backspace", num(123, 0), "9999", {kEnd, kBs}, " 13 ", 2, num(13, 0)},
    {"zero clears minus", num(0, 2), "9999.99", {std::string("-")}, "-   .  ", 1, num(0, 2)},
    // dates in yyyy.mm.dd
    {"date typed", day(2024, 1, 1), "", {std::string("20250228")}, "2025.02.28", 9, day(2025, 2, 28)},
    {"date partly typed", day(2024, 1, 1), "", {kRight, kRight, kRight, std::string("5")}, "2025.01.01", 5,
     day(2025, 1, 1)},
    {"logical", Value(false), "", {std::string("y")}, "Y", 0, Value(true)},
};

INSTANTIATE_TEST_SUITE_P(Table, GetEdit, ::testing::ValuesIn(kEdits),
                         [](const auto& info) {
                           std::string n = info.param.what;
                           // Test names may hold only letters, digits and underscores, so "ctrl-y"
                           // becomes "ctrl_y". Two labels that differ only in punctuation would
                           // give the same name, which the framework refuses.
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(Get, BadDateIsRecognised) {
  Value var = day(2024, 1, 1);
  Get g(0, 0, [&] { return var; }, [&](const Value& v) { var = v; }, "datum");
  g.set_focus();
  for (const char c : std::string("20250230")) g.type_char(static_cast<unsigned char>(c));
  EXPECT_TRUE(g.bad_date());
  // After eight digits the cursor stands on the last place, and del_end() clears from the cursor
  // on, so only a move to the start first blanks the whole date.
  g.home();
  g.del_end();
  EXPECT_FALSE(g.bad_date()) << "a blank date is the empty date, not a bad one";
}

TEST(Get, FullFieldReportsTypeOut) {
  Value var("ab");
  // The start value "ab" gives the field two places: 'x' leaves one free, 'y' fills it.
  Get g(0, 0, [&] { return var; }, [&](const Value& v) { var = v; }, "x");
  g.set_focus();
  g.type_char('x');
  EXPECT_FALSE(g.type_out());
  g.type_char('y');
  EXPECT_TRUE(g.type_out());
  g.back_space();  // deletes the last character typed, not the one before
  EXPECT_EQ(g.buffer(), "x ");
}

TEST(Get, ReadVarCarriesSubscripts) {
  Value var("");
  Get g(0, 0, [&] { return var; }, [&](const Value& v) { var = v; }, "tetel");
  g.set_subscripts({2, 1});
  // The name comes back in upper case, with each subscript in brackets of its own and in the order
  // given.
  EXPECT_EQ(g.read_var(), "TETEL[2][1]");
}

TEST(Get, ScrollingPictureShowsTheCursorsWindow) {
  Value var("abcdefghijklmnop");
  Get g(3, 10, [&] { return var; }, [&](const Value& v) { var = v; }, "x", "@S5");
  EXPECT_EQ(g.display_text(), "abcde");
  g.set_focus();
  // End goes to 'p' at place 15, so the five-wide window shows places 11 to 15. The cursor column
  // is then 10 + (15 - 11) = 14.
  g.end();
  EXPECT_EQ(g.display_text(), "lmnop");
  EXPECT_EQ(g.cursor_col(), 14);
  // Column 12 is the third of the window, and with the window starting at place 11 that makes
  // place 13.
  g.set_cursor_col(12);
  EXPECT_EQ(g.pos(), 13);
}

TEST(Get, PasswordShowsStars) {
  Value var("titok   ");
  Get g(0, 0, [&] { return var; }, [&](const Value& v) { var = v; }, "jelszo");
  g.set_password(true);
  // Stars stand for the five letters only; the trailing blanks stay blank, so the length of the
  // text can be seen.
  EXPECT_EQ(g.display_text(), "*****   ");
}

}  // namespace
