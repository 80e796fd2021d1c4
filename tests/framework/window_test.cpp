/*
 * Checks text helpers, colour schemes, windows, full-screen frames and dialogs against the exact
 * cells and colours of the headless screen. Windows and drawn boxes are examined directly after
 * the call. A message or question box waits for input, so its keys or clicks are queued first;
 * where its looks matter, a snapshot is queued ahead of the answer and the results are compared
 * after the box has closed. Coordinates passed to `cells`, `column_of` and `attr` belong to the
 * whole screen, even while a window is open.
 */
#include "framework/window.h"

#include <gtest/gtest.h>

#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/term/colour.h"
#include "ui_fixture.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using rt::term::parse_colour_pair;
using testing::UiTest;

class WindowTest : public UiTest {
 protected:
  // Gives each row its own letter, repeating after 26 rows: row 5 is all "f", row 19 all "t". A
  // cell that is overwritten and not restored then shows up when two shots are compared.
  void fill_screen() {
    for (int row = 0; row < 45; ++row) screen().say(row, 0, std::string(100, static_cast<char>('a' + row % 26)));
  }
};

// ---- Texts ------------------------------------------------------------------------------

TEST(Kozep, CentresWithTheOddBlankOnTheRightAndCutsLongTexts) {
  // "abc" in 6 leaves three blanks, one to the left and two to the right. A text longer than the
  // width loses its end, so the result is exactly as wide as asked.
  struct Case {
    std::string text;
    int width;
    std::string expected;
  } cases[] = {
      {"ab", 6, "  ab  "}, {"abc", 6, " abc  "}, {"abcdefgh", 5, "abcde"}, {"", 3, "   "}, {"abc", 3, "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(KOZEP(c.text, c.width), c.expected) << c.text << " in " << c.width;
}

// A semicolon ends a line, so a trailing one adds no empty line, while a leading or doubled one
// does. An empty text gives no lines at all, not one empty line.
TEST(DialogLines, SemicolonsBreakLines) {
  using V = std::vector<std::string>;
  // The parentheses around V{...} keep the macro from splitting the list at its commas.
  EXPECT_EQ(dialog_lines("egy;ketto"), (V{"egy", "ketto"}));
  EXPECT_EQ(dialog_lines("egy;"), (V{"egy"}));
  EXPECT_EQ(dialog_lines("egy;;ketto"), (V{"egy", "", "ketto"}));
  EXPECT_EQ(dialog_lines(""), V{});
  EXPECT_EQ(dialog_lines(";x"), (V{"", "x"}));
}

// An unlisted combination gives an empty text, not an error, so callers must be ready for one.
TEST(Szinkod, NamedSchemesWithoutRegardToCase) {
  EXPECT_EQ(SZINKOD("piros", "window"), "W/R");
  EXPECT_EQ(SZINKOD("PIROS", "WindowTitle"), "R/W");
  EXPECT_EQ(SZINKOD("defaultszurke"), "N/N*");
  EXPECT_EQ(SZINKOD("defaultzold", "kiem"), "R*/GR");
  EXPECT_EQ(SZINKOD("zold", "key"), "N/W");
  EXPECT_EQ(SZINKOD("feher", "inakt"), "");  // not listed: no colour
  EXPECT_EQ(SZINKOD("lila", "alap"), "");
}

TEST_F(WindowTest, SzinekFillsTheSchemeAndSzinRestoresByItsResult) {
  ASSERT_EQ(state().MSZIN.size(), 20u);
  EXPECT_EQ(MSZIN(16), "GR+/B , GR+/B , W/N* , N+/W , W/N* , , ");
  // SZIN returns the setting it replaces, and that text can be passed back to it to undo the
  // change.
  const std::string before = SZIN(7);
  EXPECT_EQ(screen().colour_pair(1), *parse_colour_pair("W+/R"));
  SZIN(before);
  EXPECT_EQ(screen().colour(), before);
}

// ---- Windows --------------------------------------------------------------------------------

TEST_F(WindowTest, OpenGivesRelativeCoordinatesAndCloseRestoresWhatWasBeneath) {
  fill_screen();
  const auto before = shot();
  const std::string colour_before = screen().colour();
  // A position away from the origin, so that the check after closing can tell a restored cursor
  // from a reset one.
  screen().set_pos(7, 8);

  WindowSpec geometry;
  geometry.top = 5;
  geometry.left = 10;
  geometry.height = 3;
  geometry.width = 20;
  geometry.title = "Cim";
  // Height and width count the inside only. The frame adds one cell on each side: bottom is 5 + 3
  // + 1 = 9 and right is 10 + 20 + 1 = 31. The screen limits then become relative to the window, 9
  // - 5 = 4 rows and 31 - 10 = 21 columns.
  const WindowHandle h = WINDOWOPEN(geometry);
  EXPECT_EQ(h.top, 5);
  EXPECT_EQ(h.bottom, 9);
  EXPECT_EQ(h.right, 31);
  EXPECT_EQ(screen().max_row(), 4);
  EXPECT_EQ(screen().max_col(), 21);
  EXPECT_EQ(cells(5, 0, 10), "ffffffffff");
  EXPECT_EQ(cells(5, 10, 7), "╔[Cim]═");
  EXPECT_EQ(cells(7, 10, 22), "║                    ║");
  EXPECT_EQ(backend().attr(7, 15), *parse_colour_pair("W/B"));  // MSZIN[1]
  EXPECT_EQ(backend().attr(5, 12), *parse_colour_pair("B/W"));  // the title in MSZIN[2]
  // Row 1, column 1 of the window is screen row 5 + 1 and column 10 + 1.
  screen().say(1, 1, "x");
  EXPECT_EQ(cells(6, 11, 1), "x");

  // Closing must bring back the cells, the window selection, the colour and the cursor.
  WINDOWCLOSE(h);
  EXPECT_EQ(shot(), before);
  EXPECT_EQ(screen().window_current(), 0);
  EXPECT_EQ(screen().colour(), colour_before);
  EXPECT_EQ(screen().row(), 7);
  EXPECT_EQ(screen().col(), 8);
}

// The centring divides whole numbers, so 69 / 2 gives 34 and the odd column falls on the right.
TEST_F(WindowTest, WithoutLeftTheWindowIsCentredAndNegativeTopBecomesOne) {
  WindowSpec geometry;
  geometry.top = -4;
  geometry.height = 2;
  geometry.width = 30;
  const WindowHandle h = WINDOWOPEN(geometry);
  EXPECT_EQ(h.top, 1);
  EXPECT_EQ(h.left, (99 - 30) / 2);
  EXPECT_EQ(h.right, h.left + 31);
  WINDOWCLOSE(h);
}

// Row 43 is the last row inside the outer frame and holds its bar. Opening a second window blanks
// the inside of that row but leaves the frame on rows 43 and 44. Closing it brings the bar back.
TEST_F(WindowTest, TheBarOfTheWindowBelowIsHiddenWhileTheWindowIsUp) {
  WindowSpec base;  // the whole screen
  const WindowHandle outer = WINDOWOPEN(base);
  screen().say(43, 5, "[Kilépés(Esc)]"_852);
  const auto with_bar = shot();

  WindowSpec geometry;
  geometry.top = 10;
  geometry.height = 3;
  geometry.width = 20;
  const WindowHandle inner = WINDOWOPEN(geometry);
  EXPECT_EQ(cells(43, 0, 20), "│                   ");
  EXPECT_EQ(cells(44, 0, 4), "└───");
  WINDOWCLOSE(inner);
  EXPECT_EQ(shot(), with_bar);

  // With this switched off the bar stays visible under the new window. The inner window is again
  // closed before the outer one.
  geometry.save_bottom_rows = false;
  const WindowHandle kept = WINDOWOPEN(geometry);
  EXPECT_NE(column_of(43, "[Kilépés(Esc)]"), -1);
  WINDOWCLOSE(kept);
  WINDOWCLOSE(outer);
}

// The company name loses its leading blanks and is cut to 30 characters, then joined to the title
// with a hyphen. The hint is 29 characters long and fills columns 70 to 98. Its key part,
// "(Alt-B)", starts 21 columns in, so columns 91 to 97 have their own colour and the closing
// bracket at 98 does not.
TEST_F(WindowTest, TheWholeScreenWindowShowsCompanyTitleAndSizeHint) {
  state().CEG = true;
  state().company_name = "  Minta Kereskedelmi Szolgáltató és Tanácsadó Kft  "_852;
  WindowSpec geometry;
  geometry.title = "Főkönyv"_852;
  const WindowHandle h = WINDOWOPEN(geometry);
  EXPECT_EQ(cells(0, 0, 1), "┌");
  EXPECT_EQ(column_of(0, "[Minta Kereskedelmi Szolgáltató-Főkönyv]"), 1);
  EXPECT_EQ(column_of(0, "[Ablakméret beállítás(Alt-B)]"), 70);
  EXPECT_EQ(backend().attr(0, 70), *parse_colour_pair("W/N*"));
  EXPECT_EQ(backend().attr(0, 91), *parse_colour_pair("N/GR*"));  // "(Alt-B)"
  EXPECT_EQ(backend().attr(0, 97), *parse_colour_pair("N/GR*"));
  EXPECT_EQ(backend().attr(0, 98), *parse_colour_pair("W/N*"));
  WINDOWCLOSE(h);
}

// The company name stands alone, without a hyphen, when there is no title. With CEG off the title
// stands alone, although the company name is still set.
TEST_F(WindowTest, AWindowAtRowZeroShowsTheCompanyEvenWithoutTitle) {
  state().CEG = true;
  state().company_name = "Minta Bt";
  WindowSpec geometry;
  geometry.top = 0;
  geometry.height = 5;
  geometry.width = 40;
  const WindowHandle h = WINDOWOPEN(geometry);
  EXPECT_EQ(column_of(0, "[Minta Bt]"), h.left + 1);
  WINDOWCLOSE(h);

  state().CEG = false;
  geometry.title = "Csak cim";
  const WindowHandle plain = WINDOWOPEN(geometry);
  EXPECT_EQ(column_of(0, "[Csak cim]"), plain.left + 1);
  WINDOWCLOSE(plain);
}

// The seven cells are the width of 5 plus the two columns a frame would take.
TEST_F(WindowTest, FrameNemDrawsNoFrame) {
  WindowSpec geometry;
  geometry.top = 3;
  geometry.left = 3;
  geometry.height = 1;
  geometry.width = 5;
  geometry.frame = "NEM";
  const WindowHandle h = WINDOWOPEN(geometry);
  EXPECT_EQ(cells(3, 3, 7), "       ");
  WINDOWCLOSE(h);
}

// ---- Frames ---------------------------------------------------------------------------------

TEST_F(WindowTest, KepernyoLayouts) {
  state().CEG = true;
  state().company_name = "Minta Bt";
  KEPERNYO(1, "Napló"_852);
  EXPECT_EQ(column_of(0, "[Minta Bt-Napló]"), 3);
  EXPECT_EQ(cells(44, 0, 3), "└──");
  EXPECT_EQ(column_of(0, "[Ablakméret beállítás(Alt-B)]"), 70);

  // Layout 3 draws both parts: the divider is on the given row 20 and the lower title one row
  // below it.
  KEPERNYO(3, "Fent", "Lent", 0, 20);
  EXPECT_EQ(cells(20, 0, 4), "│═══");
  EXPECT_EQ(column_of(21, "[Lent]"), 3);

  // Without this the top box of the previous layouts would still be on the screen and the last
  // check could not tell that layout 2 leaves it out.
  screen().clear();
  KEPERNYO(2, "Fent", "Lent", 2, 10);
  EXPECT_EQ(cells(11, 0, 4), "┌──[");
  EXPECT_EQ(column_of(11, "[Lent]"), 3);
  EXPECT_EQ(cells(10, 0, 2), "  ");  // part 2: the top box is not drawn
}

// ---- Dialogs --------------------------------------------------------------------------------

TEST_F(WindowTest, MessageBoxGeometryTextsAndSound) {
  fill_screen();
  const auto before = shot();
  std::vector<std::string> seen;
  snapshot_then([&] { seen = shot(); });
  backend().keys({'x'});
  W_UZENET(19, "Első sor;Második sor"_852);

  // w = the button (25); left = round(74 / 2) - 3 = 34; inside 31 wide, 4 high.
  ASSERT_FALSE(seen.empty());
  // The cells left of the box are plain letters, so UTF-8 positions still equal columns here. Past
  // the first frame character they do not, and the rows are converted to one byte per column
  // before they are cut.
  EXPECT_EQ(seen[19].substr(0, 34), std::string(34, 't'));
  EXPECT_EQ(rt::core::utf8_to_cp852(seen[19]).substr(34, 1), "\xC9");  // ╔
  EXPECT_EQ(rt::core::utf8_to_cp852(seen[19]).substr(66, 1), "\xBB");  // ╗
  EXPECT_EQ(rt::core::utf8_to_cp852(seen[24]).substr(34, 1), "\xC8");  // ╚ at 19 + 5
  EXPECT_EQ(rt::core::utf8_to_cp852(seen[20]).substr(35, 31), KOZEP("Első sor"_852, 31));
  EXPECT_EQ(rt::core::utf8_to_cp852(seen[21]).substr(35, 31), KOZEP("Második sor"_852, 31));
  EXPECT_NE(seen[23].find("[Üssön le egy billentyűt]"), std::string::npos);
  ASSERT_EQ(backend().tones().size(), 1u);
  EXPECT_EQ(backend().tones()[0], (rt::term::ToneRecord{120, 8}));
  EXPECT_EQ(shot(), before);
}

// With no text lines the empty separating row goes too, leaving just the button between the two
// frame rows 10 and 12.
TEST_F(WindowTest, MessageBoxWithEmptyTextShowsOnlyTheButton) {
  std::vector<std::string> seen;
  snapshot_then([&] { seen = shot(); });
  backend().keys({13});
  W_UZENET(10, "", "piros", "", std::nullopt, "vidam");
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen[10].find("╔"), std::string::npos);
  EXPECT_NE(seen[11].find("[Üssön le egy billentyűt]"), std::string::npos);
  EXPECT_NE(seen[12].find("╚"), std::string::npos);
  EXPECT_EQ(backend().tones().size(), 6u);
  EXPECT_EQ(backend().tones()[1], (rt::term::ToneRecord{900, 2}));
}

// Row 20, column 50 lies inside the box, whose text row is 20 and whose inside columns are 35 to
// 65.
TEST_F(WindowTest, ASchemeWithoutWindowColoursLeavesTheDefaultColours) {
  rt::term::Attr inside = 0;
  snapshot_then([&] { inside = backend().attr(20, 50); });
  backend().keys({' '});
  W_UZENET(19, "Feher", "feher", "", std::nullopt, "nincshang");
  EXPECT_EQ(inside, *parse_colour_pair("W/B"));  // MSZIN[1]
}

// Row 0 asks for a place at the bottom. Five inside rows follow the frame at 38, which puts the
// lower frame on 44, the last screen row.
TEST_F(WindowTest, MessageRowsFromTheBottomAndEmptyLines) {
  std::vector<std::string> seen;
  snapshot_then([&] { seen = shot(); });
  backend().keys({' '});
  // 3 lines; row 0: 44 - 1 - (3 + 2 + 0) = 38
  W_UZENET(0, "egy;;harom", "piros", "", std::nullopt, "nincshang");
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen[38].find("╔"), std::string::npos);
  EXPECT_NE(seen[39].find("egy"), std::string::npos);
  // The search starts at byte 40, past the left frame, so the next character that is not blank
  // must be the right frame.
  EXPECT_EQ(seen[40].find_first_not_of(' ', 40), seen[40].find("║", 40));  // the empty line
  EXPECT_NE(seen[41].find("harom"), std::string::npos);
  EXPECT_TRUE(backend().tones().empty());
}

// The first click misses the button and is read without effect. Had it closed the box, the second
// would still be in the script.
TEST_F(WindowTest, MessageBoxClosesOnAClickOnItsButtonOnly) {
  // Rows 19..23; the bar is row -1 of the box (screen row 22), the button
  // centred in columns 38..62.
  backend().mouse(rt::term::K_LBUTTONUP, 5, 50);
  backend().mouse(rt::term::K_LBUTTONUP, 22, 50);
  W_UZENET(19, "Hiba");
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(WindowTest, QuestionReturnsTheLetterOfEitherCase) {
  struct Case {
    int key;
    const char* expected;
  } cases[] = {{'i', "I"}, {'I', "I"}, {'n', "N"}, {'N', "N"}};
  for (const auto& c : cases) {
    backend().keys({c.key});
    EXPECT_EQ(W_KERDES(22, "Kilép a programból?"_852), MenuKey(c.expected)) << c.key;
  }
}

// The bar is 29 wide and the inside six wider, 35, in columns 33 to 67. The inside rows are the
// text on 23, an empty row and the bar on 25, with the lower frame on 26.
TEST_F(WindowTest, QuestionGeometryAndButtons) {
  fill_screen();
  const auto before = shot();
  std::vector<std::string> seen;
  rt::term::Attr inside = 0;
  snapshot_then([&] {
    seen = shot();
    inside = backend().attr(23, 40);
  });
  backend().keys({'n'});
  EXPECT_EQ(W_KERDES(22, "Biztos?"), MenuKey("N"));
  // w = MENUSORHOSSZ = 11 + 4 + 10 + 4 (the buttons) = 29; left = round(70 / 2) - 3 = 32.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(rt::core::utf8_to_cp852(seen[22]).substr(32, 1), "\xDA");  // ┌ single frame
  EXPECT_EQ(rt::core::utf8_to_cp852(seen[22]).substr(68, 1), "\xBF");  // right = 32 + 35 + 1
  EXPECT_EQ(rt::core::utf8_to_cp852(seen[23]).substr(33, 35), KOZEP("Biztos?", 35));
  // inside height 1 + 1 + 1: the bar on row -1 = 22 + 3
  EXPECT_NE(seen[25].find("[ Igen(I) ]    [ Nem(N) ]"), std::string::npos);
  EXPECT_EQ(rt::core::utf8_to_cp852(seen[26]).substr(32, 1), "\xC0");
  EXPECT_EQ(inside, *parse_colour_pair("W/R"));
  EXPECT_EQ(shot(), before);
}

// Esc and "x" are read and dropped until "i" answers. A key in the pass list ends the question and
// comes back as its number, not as a letter.
TEST_F(WindowTest, QuestionIgnoresEscUnlessPassed) {
  backend().keys({27, 'x', 'i'});
  EXPECT_EQ(W_KERDES(22, "Biztos?"), MenuKey("I"));
  backend().keys({27});
  EXPECT_EQ(W_KERDES(22, "Biztos?", igen_nem(), "", {27}), MenuKey(27));
}

// With no buttons, neither the usual letters nor Enter answer; a question like this needs at least
// one pass key to end.
TEST_F(WindowTest, QuestionWithoutButtonsEndsOnlyOnPassKeys) {
  backend().keys({'i', 'n', 13, -9});
  EXPECT_EQ(W_KERDES(22, "Nincs gomb", "X", "", {-9}), MenuKey(-9));
}

// The buttons take 25 columns, so they start at 33 + 5 = 38: "Igen" covers 38 to 48 and "Nem" 53
// to 62. Columns 40 and 55 fall inside them.
TEST_F(WindowTest, QuestionAnswersByAClickOnAButton) {
  // Bar row 25; "[ Igen(I) ]    [ Nem(N) ]" centred in the 35 columns from 33.
  backend().mouse(rt::term::K_LBUTTONUP, 25, 55);
  EXPECT_EQ(W_KERDES(22, "Biztos?"), MenuKey("N"));
  backend().mouse(rt::term::K_LBUTTONUP, 25, 40);
  EXPECT_EQ(W_KERDES(22, "Biztos?"), MenuKey("I"));
}

TEST_F(WindowTest, QuestionWithNumericButtonsOnTwoRows) {
  std::vector<std::string> seen;
  snapshot_then([&] { seen = shot(); });
  backend().keys({13});
  // The last number of an answer is its row counted from the bottom of the inside. With rows 38 to
  // 41 inside, -1 is row 41 and -2 is row 40.
  const std::vector<Answer> answers = {{"[Mentés(Enter)]"_852, 13, -1}, {"[Mégse(Esc)]"_852, 27, -2}};
  EXPECT_EQ(W_KERDES(0, "Sor", answers), MenuKey(13));
  // row 0: 44 - 1 - (1 + 2 + 0 + 2 + 1) = 37; inside height 1 + 2 + 1.
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen[37].find("┌"), std::string::npos);
  EXPECT_NE(seen[41].find("[Mentés(Enter)]"), std::string::npos);
  EXPECT_NE(seen[40].find("[Mégse(Esc)]"), std::string::npos);
}

TEST_F(WindowTest, LongQuestionAlignsTheLeftTextAndCentresTheOther) {
  std::vector<std::string> seen;
  int left = -1, first = -1, second = -1;
  // `column_of` reads the live screen, so the columns must be taken here, before the answer
  // removes the box.
  snapshot_then([&] {
    seen = shot();
    left = column_of(17, "┌");
    first = column_of(18, "Első");
    second = column_of(19, "Második hosszabb sor");
  });
  backend().keys({'i'});
  // Below the frame on row 17 come two text lines, an empty row 20, the question on 21 and the
  // buttons on 22.
  EXPECT_EQ(HOSSZUKERDES(17, "Első;Második hosszabb sor"_852, "Folytatja?"), MenuKey("I"));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(left, 32);  // w = 29 (the bar): round(70 / 2) - 3
  EXPECT_EQ(first, left + 3);
  EXPECT_EQ(second, left + 3);
  EXPECT_EQ(seen[20].find("Folytatja"), std::string::npos);
  EXPECT_NE(seen[21].find("Folytatja?"), std::string::npos);
  EXPECT_NE(seen[22].find("[ Igen(I) ]"), std::string::npos);
}

// This box waits for no key and stays on the screen. The longer line has 11 characters, and one
// blank on each side gives the width of 13. The frame corners stand one column inside the box
// edges, at 40 and 59.
TEST_F(WindowTest, NoteBoxIsDrawnInPlaceAndTheColourRestored) {
  const std::string colour = screen().colour();
  SZOVEGABLAK("Várakozás;a zárolásra"_852, 19);
  // w = 13; left = round((99 - 13) / 2) - 4 = 39; box to (22, 39 + 21)
  EXPECT_EQ(column_of(19, "┌"), 40);
  EXPECT_EQ(column_of(19, "┐"), 59);
  EXPECT_EQ(column_of(22, "└"), 40);
  EXPECT_EQ(column_of(20, " Várakozás "), 44);
  EXPECT_EQ(column_of(21, "a zárolásra"), 44);
  EXPECT_EQ(backend().attr(20, 45), *parse_colour_pair("W/N*"));
  EXPECT_EQ(screen().colour(), colour);

  // With "bal" both lines start in the same column; centred, the shorter one would stand further
  // right.
  SZOVEGABLAK("bal;x", 0, "W/N*", "bal");
  EXPECT_EQ(column_of(43, "x"), column_of(42, "bal"));  // row 44 - 2 - 1 = 41
}

// Each call with the same text redraws the box in place and swaps the two slashes for backslashes
// or back, so the third shot equals the first.
TEST_F(WindowTest, BusyNoteKeepsOneBoxAndFlipsItsSpinner) {
  const std::string text(60, 'z');
  TURELMET(text);
  // r = 22 - 3 = 19; left = round((99 - 60 + 2) / 2) - 4 = 17
  EXPECT_EQ(column_of(19, "┌"), 17);
  EXPECT_EQ(column_of(19, "┐"), 17 + 70);
  EXPECT_EQ(column_of(20, text + " //"), 21);
  const auto first = shot();
  TURELMET(text);
  EXPECT_EQ(column_of(20, text + " \\\\"), 21);
  TURELMET(text);
  EXPECT_EQ(shot(), first);
  // Without an argument a built-in text appears. It starts with forward slashes again, although
  // plain alternation would now show backslashes.
  TURELMET();
  EXPECT_NE(line(20).find("Türelmét kérem //"), std::string::npos);
}

// Thirty words of five characters make 150. The first row holds 17 words, 85 characters, since the
// next would end at column 89 of 87; the other 13 words take 65. The lower frame follows directly
// on row 32, so the box is as high as its text needs.
TEST_F(WindowTest, MemoBoxWrapsTheText) {
  MemoBoxSpec geometry;
  geometry.title = "Megjegyzés"_852;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "abcd ";
  MEMOABLAK(text, geometry);
  // top 44 - 15 = 29, left 5, right 94, text width 99 - 10 - 2 = 87
  EXPECT_EQ(column_of(29, "╔[Megjegyzés]"), 5);
  EXPECT_EQ(column_of(29, "╗"), 94);
  EXPECT_EQ(cells(30, 6, 85), text.substr(0, 85));  // 17 words fit in 87 columns
  EXPECT_EQ(cells(31, 6, 65), text.substr(85, 65));
  EXPECT_EQ(column_of(32, "╚"), 5);
  EXPECT_EQ(backend().attr(29, 7), *parse_colour_pair("N+/GB"));
}

TEST_F(WindowTest, SzintcserelRecoloursEveryOccurrenceOnly) {
  screen().say(2, 0, "ab(Esc)cd(Esc)");
  // Read after the text is written, so the difference counts just the flush of the recolouring:
  // one for both occurrences.
  const int flushes = backend().flush_count();
  SZINTCSEREL(0, 0, 5, 20, {{"(Esc)", "R/W"}});
  EXPECT_EQ(backend().attr(2, 2), *parse_colour_pair("R/W"));
  EXPECT_EQ(backend().attr(2, 13), *parse_colour_pair("R/W"));
  EXPECT_EQ(backend().attr(2, 7), rt::term::kDefaultAttr);
  EXPECT_EQ(line(2).substr(0, 14), "ab(Esc)cd(Esc)");
  EXPECT_EQ(backend().flush_count(), flushes + 1);
}

}  // namespace
}  // namespace framework
