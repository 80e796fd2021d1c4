/*
 * Checks the memo text functions on plain strings, then the memo editor on a headless terminal. An
 * editor test queues its keys first and then calls run(), which reads them until a key or a
 * filter's answer ends the edit; text, screen and cursor are compared afterwards. The common
 * thread is the two kinds of line break: CR LF is the user's own, while 0x8D LF is added where a
 * line wraps and is dropped again when the text is wrapped anew.
 */
#include <gtest/gtest.h>

#include "headless_fixture.h"
#include "runtime/core/literal.h"
#include "runtime/term/keys.h"
#include "runtime/widgets/memo_editor.h"
#include "runtime/widgets/memo_text.h"

using namespace rt::widgets;
using namespace rt::term;
using namespace rt::core::literals;

namespace {

TEST(MemoText, WrapsAtTheLastBlankThatFits) {
  // The blank at the break stays with the line before it: "The quick " takes exactly the ten
  // places.
  EXPECT_EQ(wrapped_text("The quick brown fox jumps", 10),
            (std::vector<std::string>{"The quick ", "brown fox ", "jumps"}));
  // With no blank to break at, the word is cut at the width.
  EXPECT_EQ(wrapped_text("abcdefghijklmno", 5), (std::vector<std::string>{"abcde", "fghij", "klmno"}));
  EXPECT_EQ(wrapped_text("one\r\n\r\ntwo", 10), (std::vector<std::string>{"one", "", "two"}));
}

TEST(MemoText, LineCountLikeMlcount) {
  EXPECT_EQ(memo_line_count("", 10), 0);
  EXPECT_EQ(memo_line_count("a\r\nb\r\n", 10), 2);  // a break at the end starts no line
  EXPECT_EQ(memo_line_count("\r\n", 10), 1);
  EXPECT_EQ(memo_line_count("The quick brown fox jumps", 10), 3);
  // soft breaks of an earlier wrap do not count: the text wraps anew
  EXPECT_EQ(memo_line_count("The quick \x8D\nbrown fox \x8D\njumps", 40), 1);
}

TEST(MemoText, SoftBreaksAreStoredAtWrapsAndRemovedOnLoad) {
  const std::vector<std::string> lines{"The quick brown fox jumps", "end"};
  const std::string stored = join_lines(lines, 10, true);
  EXPECT_EQ(stored, "The quick \x8D\nbrown fox \x8D\njumps\r\nend");
  // The blank before each soft break is part of the text, so removing the break does not run
  // "quick" and "brown" together.
  EXPECT_EQ(remove_soft_breaks(stored), "The quick brown fox jumps\r\nend");
  EXPECT_EQ(hard_lines(stored), lines);
  EXPECT_EQ(join_lines(lines, 10, false), "The quick brown fox jumps\r\nend");
}

class MemoTest : public test_support::HeadlessTest {};

TEST_F(MemoTest, EditsAndSavesWithCtrlW) {
  MemoEditor ed(5, 5, 9, 24, "Első sor\r\nMásodik sor"_852);
  keys().keys({K_CTRL_PGDN});
  keys().type(" vége");
  keys().keys({K_CTRL_W});
  EXPECT_TRUE(ed.run());
  EXPECT_EQ(ed.text(), "Első sor\r\nMásodik sor vége"_852);
  // Columns 5 to 24 make twenty places: sixteen characters of text and four blanks.
  EXPECT_EQ(shown(6, 5, 20), "Második sor vége    ");
}

TEST_F(MemoTest, TypingWrapsAndSavingLeavesSoftBreaks) {
  MemoEditor ed(0, 0, 4, 9, "");
  keys().type("alma korte szilva");
  keys().keys({K_CTRL_W});
  ed.run();
  // The ten columns hold "alma korte" exactly. The blank after it has no place on the screen, yet
  // it is kept in the text before the soft break.
  EXPECT_EQ(shown(0, 0, 10), "alma korte");
  EXPECT_EQ(shown(1, 0, 10), "szilva    ");
  EXPECT_EQ(ed.screen_row(), 1);
  EXPECT_EQ(ed.screen_col(), 6);
  EXPECT_EQ(ed.text(), "alma korte \x8D\nszilva");
}

TEST_F(MemoTest, CtrlYDeletesTheLineAndEscKeepsTheOriginal) {
  MemoEditor ed(0, 0, 4, 19, "a\r\nb\r\nc");
  keys().keys({K_DOWN, K_CTRL_Y, K_CTRL_W});
  ed.run();
  EXPECT_EQ(ed.text(), "a\r\nc");

  // The same deletion ended with Esc: run() answers false and text() gives back what the editor
  // was opened with.
  MemoEditor esc(0, 0, 4, 19, "a\r\nb");
  keys().keys({K_CTRL_Y, K_ESC});
  EXPECT_FALSE(esc.run());
  EXPECT_EQ(esc.text(), "a\r\nb");
}

TEST_F(MemoTest, CtrlYOnAWrappedLineDeletesOnlyThatPart) {
  MemoEditor ed(0, 0, 4, 9, "alma korte szilva");
  keys().keys({K_DOWN, K_CTRL_Y, K_CTRL_W});
  ed.run();
  // Down lands on the wrapped part "szilva", and only that goes. The blank stays, and no soft
  // break is stored because no part follows it.
  EXPECT_EQ(ed.text(), "alma korte ");
}

TEST_F(MemoTest, FilterIsAskedAtStartAndAboutUnknownKeys) {
  std::vector<std::pair<MemoStatus, int>> calls;
  MemoEditor ed(0, 0, 4, 19, "egy\r\nketto");
  ed.set_filter([&](MemoEditor&, MemoStatus status, int key) {
    calls.emplace_back(status, key);
    // Ctrl-Del is turned into Ctrl-Y, which here removes "ketto" together with the break before
    // it.
    if (key == K_CTRL_DEL) return MemoAnswer::perform(K_CTRL_Y);
    if (key == K_F10) return MemoAnswer::save();
    if (key == K_ESC) return MemoAnswer::abort();
    return MemoAnswer::proceed();
  });
  keys().keys({K_END});
  keys().type("!");
  keys().keys({K_DOWN, K_CTRL_DEL, K_F10});
  EXPECT_TRUE(ed.run());
  EXPECT_EQ(ed.text(), "egy!");
  // End, "!" and Down are the editor's own keys and never reach the filter, which leaves the start
  // call, Ctrl-Del and F10.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].first, MemoStatus::init);
  // The status says "changed" because the "!" was typed before this key.
  EXPECT_EQ(calls[1], std::make_pair(MemoStatus::unknown_key_changed, K_CTRL_DEL));
  EXPECT_EQ(calls[2].second, K_F10);
}

TEST_F(MemoTest, FilterTakesAKeyAsTextInAReadOnlyEditorAndEndsWhenIdle) {
  MemoEditor ed(0, 0, 4, 19, "abc", /*editable=*/false);
  ed.set_filter([](MemoEditor& e, MemoStatus status, int key) {
    // Asking for changed() keeps an idle call that comes before the 'x' from ending the run too
    // early.
    if (status == MemoStatus::idle && e.changed()) return MemoAnswer::save();
    if (key == 'x') return MemoAnswer::take_as_text();
    return MemoAnswer::proceed();
  });
  keys().type("yx");  // 'y' means nothing to a read-only editor; 'x' is let in
  EXPECT_TRUE(ed.run());
  EXPECT_EQ(ed.text(), "xbc");  // overstrike, the shared insert mode being off
}

TEST_F(MemoTest, DrawOnlyLeavesTheTextOnScreen) {
  MemoEditor ed(2, 3, 3, 12, "first line that wraps", false);
  // Draws without reading a key, so no script is queued.
  ed.display();
  EXPECT_EQ(shown(2, 3, 10), "first line");
  EXPECT_EQ(shown(3, 3, 10), "that wraps");
  EXPECT_EQ(keys().remaining(), 0u);
}

}  // namespace
