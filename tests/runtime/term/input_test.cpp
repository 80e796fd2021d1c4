/*
 * Exercises keyboard and mouse input by queueing steps in a headless backend and reading them back
 * through Input. A read takes keys stuffed by the program first, then the scripted steps, and on
 * the way it handles events that are not keys: resizes, hangups and unwanted mouse kinds. The
 * fixture's Terminal owns the backend and supplies the Input and Screen, so window changes on the
 * screen affect the mouse coordinates that Input reports. Key handlers run only when a test calls
 * call_key.
 */
#include "runtime/term/input.h"

#include <gtest/gtest.h>

#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

using namespace rt::term;
using namespace rt::core::literals;
using namespace std::chrono_literals;

namespace {

class InputTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so backend is bound to the object before owned
  // is moved into term. Afterwards owned is null, and backend stays valid for as long as term
  // lives. Moving the declarations of owned, backend or term would break this.
  InputTest() : owned(std::make_unique<HeadlessBackend>()), backend(*owned), term(std::move(owned)) {}

  std::unique_ptr<HeadlessBackend> owned;
  HeadlessBackend& backend;
  Terminal term;
  Input& input = term.input();
  Screen& screen = term.screen();
};

TEST_F(InputTest, ScriptedKeysInOrderThenTheScriptRunsOut) {
  backend.keys({K_DOWN, K_ENTER});
  backend.type("Ő1");
  EXPECT_EQ(input.inkey(), K_DOWN);
  EXPECT_EQ(input.inkey(), K_ENTER);
  EXPECT_EQ(input.inkey(), 0x8A);  // Ő in 852
  EXPECT_EQ(input.inkey(), '1');
  EXPECT_EQ(input.last_key(), '1');
  EXPECT_EQ(input.inkey(0ms), 0);  // a look without waiting never throws
  EXPECT_EQ(input.next_key(), 0);
  // With the script empty, a wait throws even if it has a time limit; only the 0ms look returns 0.
  // A test that reads one key too many therefore fails instead of hanging.
  EXPECT_THROW(input.inkey(), ScriptExhausted);
  EXPECT_THROW(input.inkey(500ms), ScriptExhausted);
}

TEST_F(InputTest, TheUnreadStepsOfAScriptAreNamed) {
  backend.keys({K_DOWN, K_ENTER});
  backend.type("Ő");
  backend.timeout();
  backend.mouse(K_LBUTTONDOWN, 3, 4);
  EXPECT_EQ(input.inkey(), K_DOWN);
  // Four steps are left after Down: Enter, the letter, the pause and the mouse press. A pause
  // counts as a step although it gives no key.
  EXPECT_EQ(backend.remaining(), 4u);
  EXPECT_EQ(backend.unread(), "Enter, 'Ő' (138), pause, mouse " + key_name(K_LBUTTONDOWN) + " at 3,4");
}

TEST_F(InputTest, ScriptedPauseEndsAWaitWithATimeLimit) {
  backend.timeout();
  backend.keys({'x'});
  EXPECT_EQ(input.inkey(0ms), 0);     // a look leaves the pause
  EXPECT_EQ(input.inkey(2000ms), 0);  // the pause: the time ran out
  EXPECT_EQ(input.inkey(2000ms), 'x');
  backend.timeout();
  backend.keys({'y'});
  EXPECT_EQ(input.inkey(), 'y');  // a wait without limit goes past a pause
}

TEST_F(InputTest, StuffingFrontBackAndClear) {
  backend.keys({'t'});  // typed: comes after whatever the program stuffed
  input.push_back(K_ENTER);
  input.push_back(K_ESC);
  input.push_front(K_F2);
  input.push_back_text("ab");
  // The five are F2, Enter, Esc, a and b. The scripted 't' is not counted because it still waits
  // in the backend.
  EXPECT_EQ(input.pending(), 5u);
  EXPECT_EQ(input.next_key(), K_F2);
  EXPECT_EQ(input.pending(), 5u);  // next_key does not take it
  const std::vector<int> expected{K_F2, K_ENTER, K_ESC, 'a', 'b', 't'};
  for (int code : expected) EXPECT_EQ(input.inkey(), code);

  input.push_back(K_ENTER);
  input.push_back(K_ESC);
  input.clear();
  EXPECT_EQ(input.pending(), 0u);
  EXPECT_EQ(input.inkey(0ms), 0);
}

TEST_F(InputTest, KeyBindingsDispatchReplaceAndRestore) {
  std::vector<std::string> calls;
  input.set_key(K_F2, [&](const KeyCall& c) { calls.push_back("F2 " + c.variable); });
  EXPECT_NE(input.key_handler(K_F2), nullptr);
  EXPECT_EQ(input.key_handler(K_F3), nullptr);
  EXPECT_TRUE(input.call_key(KeyCall{K_F2, "KONYVEL", 12, "CSZAM"}));
  EXPECT_FALSE(input.call_key(KeyCall{K_F3}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "F2 CSZAM");

  // set_bindings swaps the whole table and hands back the old one. Alt-X, bound in between,
  // therefore disappears when the saved table returns, while F2 works again.
  const KeyBindings saved = input.set_bindings({});
  EXPECT_FALSE(input.call_key(KeyCall{K_F2}));
  input.set_key(K_ALT_X, [&](const KeyCall&) { calls.push_back("AltX"); });
  input.set_bindings(saved);
  EXPECT_EQ(input.key_handler(K_ALT_X), nullptr);
  EXPECT_TRUE(input.call_key(KeyCall{K_F2}));

  // Replacing returns the old handler; an empty handler removes the binding.
  KeyHandler old = input.set_key(K_F2, [&](const KeyCall&) { calls.push_back("new"); });
  ASSERT_TRUE(old);
  input.call_key(KeyCall{K_F2});
  EXPECT_EQ(calls.back(), "new");
  input.set_key(K_F2, {});
  EXPECT_EQ(input.key_handler(K_F2), nullptr);
  // A handler may rebind its own key while it runs.
  input.set_key(K_F10, [&](const KeyCall&) {
    // The handler removes its own table entry and then still uses its captures, so call_key must
    // keep the callable alive until it returns.
    input.set_key(K_F10, {});
    calls.push_back("once");
  });
  EXPECT_TRUE(input.call_key(KeyCall{K_F10}));
  EXPECT_FALSE(input.call_key(KeyCall{K_F10}));
}

TEST_F(InputTest, MousePositionIsRelativeToTheCurrentWindow) {
  backend.mouse(K_LBUTTONDOWN, 12, 30, true);
  backend.mouse(K_MOUSEMOVE, 13, 31, true);
  backend.mouse(K_LBUTTONUP, 13, 31);
  // The window opens after the events were queued but before they are read. Positions are worked
  // out against the window current at the time of asking: screen cell 12,30 less the origin 10,20
  // gives 2,10.
  screen.window_open(10, 20, 20, 60);
  EXPECT_EQ(input.inkey(), K_LBUTTONDOWN);
  EXPECT_EQ(input.mouse_row(), 2);
  EXPECT_EQ(input.mouse_col(), 10);
  EXPECT_TRUE(input.left_down());
  EXPECT_EQ(input.inkey(), K_MOUSEMOVE);
  EXPECT_TRUE(input.left_down());
  // mouse() keeps the screen position, whatever window is selected.
  EXPECT_EQ(input.mouse().row, 13);
  EXPECT_EQ(input.inkey(), K_LBUTTONUP);
  EXPECT_FALSE(input.left_down());
  screen.window_select(0);
  EXPECT_EQ(input.mouse_row(), 13);
  EXPECT_EQ(input.mouse_col(), 31);
}

TEST_F(InputTest, EventMaskDropsUnwantedKindsButTracksThePosition) {
  EXPECT_TRUE(backend.mouse_on());
  const int previous = input.set_event_mask(kEventKeyboard | kEventLeftUp);
  EXPECT_EQ(previous, kEventAll);
  backend.mouse(K_MOUSEMOVE, 3, 4);
  backend.mouse(K_LBUTTONUP, 5, 6);
  backend.keys({'k'});
  // The move at 3,4 is dropped by the mask, so the first key returned is the button release.
  EXPECT_EQ(input.inkey(), K_LBUTTONUP);
  EXPECT_EQ(input.inkey(), 'k');
  input.set_event_mask(kEventKeyboard);
  // With no mouse kind left in the mask, the backend's mouse reporting is switched off too.
  EXPECT_FALSE(backend.mouse_on());
  backend.mouse(K_MOUSEMOVE, 7, 8);
  backend.keys({'z'});
  EXPECT_EQ(input.inkey(), 'z');
  // The masked move gave no key, yet its position was recorded.
  EXPECT_EQ(input.mouse().row, 7);
  input.set_event_mask(kEventAll);
  input.set_mouse_input(false);
  EXPECT_FALSE(backend.mouse_on());
}

TEST_F(InputTest, ResizeRepaintsAndHangupRunsTheCloseHandler) {
  std::vector<Size> sizes;
  input.on_resize([&](Size s) { sizes.push_back(s); });
  backend.event(InputEvent{InputEvent::Kind::resize});
  backend.keys({'a'});
  const int flushes = backend.flush_count();
  EXPECT_EQ(input.inkey(), 'a');
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0], (Size{45, 100}));
  // The resize is handled inside the wait for 'a' and costs exactly one flush, which carries all
  // 45 x 100 = 4500 cells.
  EXPECT_EQ(backend.flush_count(), flushes + 1);
  EXPECT_EQ(backend.last_flush_size(), 4500u);

  bool closed = false;
  term.console().set_close_handler([&] { closed = true; });
  EXPECT_TRUE(backend.hangup_watched());
  backend.event(InputEvent{InputEvent::Kind::hangup});
  // A hangup runs the close handler first. If that returns, inkey throws, so the program cannot go
  // on reading from a lost terminal.
  EXPECT_THROW(input.inkey(), rt::core::RuntimeError);  // the handler returned
  EXPECT_TRUE(closed);
}

TEST_F(InputTest, ClipboardAndCurrentTerminal) {
  input.set_clipboard("szöveg"_852);
  EXPECT_EQ(input.clipboard(), "szöveg"_852);
  EXPECT_FALSE(has_terminal());
  EXPECT_THROW(terminal(), rt::core::RuntimeError);
  {
    TerminalScope scope(term);
    // The scope makes term the current terminal until the block ends; outside it terminal()
    // throws.
    EXPECT_EQ(&terminal(), &term);
  }
  EXPECT_FALSE(has_terminal());
}

}  // namespace
