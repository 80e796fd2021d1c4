/*
 * Fixes the numeric key codes that programs compare against, and the names and event kinds derived
 * from them. Function keys, Alt keys and Ctrl letters are computed by separate functions, so one
 * test collects their results together with the named constants and checks that no two coincide. A
 * key without a code gives 0.
 */
#include "runtime/term/keys.h"

#include <gtest/gtest.h>

#include <set>

using namespace rt::term;

namespace {

TEST(Keys, FunctionKeyTable) {
  struct Case {
    int n;
    bool shift, ctrl, alt;
    int code;
  };
  // F1 stands apart with 28. F2 to F10 are 1 - n, so F10 is -9; Shift gives -9 - n, Ctrl -19 - n
  // and Alt -29 - n. F11 and F12 follow in pairs from -40: plain, Shift, Ctrl, Alt, so Alt-F12 is
  // -47.
  const Case cases[] = {
      {1, false, false, false, 28},  {2, false, false, false, -1},   {3, false, false, false, -2},
      {10, false, false, false, -9}, {11, false, false, false, -40}, {12, false, false, false, -41},
      {1, true, false, false, -10},  {10, true, false, false, -19},  {1, false, true, false, -20},
      {1, false, false, true, -30},  {10, false, false, true, -39},  {11, true, false, false, -42},
      {12, true, false, false, -43}, {11, false, true, false, -44},  {12, false, false, true, -47},
      {13, false, false, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(function_key(c.n, c.shift, c.ctrl, c.alt), c.code) << c.n;
}

TEST(Keys, AltAndCtrlLetters) {
  // Alt codes run along the keyboard rows, not the alphabet: q to p is 272 to 281, a to l 286 to
  // 294, z to m 300 to 306. The digits start at 376 with 1 and end with 0. Upper and lower case
  // give the same code.
  EXPECT_EQ(alt_key('q'), 272);
  EXPECT_EQ(alt_key('P'), 281);
  EXPECT_EQ(alt_key('a'), 286);
  EXPECT_EQ(alt_key('l'), 294);
  EXPECT_EQ(alt_key('z'), 300);
  EXPECT_EQ(alt_key('m'), 306);
  EXPECT_EQ(alt_key('b'), K_ALT_B);
  EXPECT_EQ(alt_key('1'), 376);
  EXPECT_EQ(alt_key('0'), 385);
  EXPECT_EQ(alt_key('-'), 0);
  // Ctrl letters are 512 plus the place in the alphabet: c is 515 and y is 537.
  EXPECT_EQ(ctrl_key('c'), 515);
  EXPECT_EQ(ctrl_key('Y'), 537);
  EXPECT_EQ(ctrl_key('1'), 0);
}

TEST(Keys, EveryNamedCodeIsDistinct) {
  // Codes the program tells apart must not collide (Enter and Return are one key).
  std::set<int> seen;
  for (char c = 'a'; c <= 'z'; ++c) {
    // insert reports false in second when the code is already in the set, which is how a collision
    // shows.
    EXPECT_TRUE(seen.insert(alt_key(c)).second) << c;
    EXPECT_TRUE(seen.insert(ctrl_key(c)).second) << c;
  }
  for (char c = '0'; c <= '9'; ++c) EXPECT_TRUE(seen.insert(alt_key(c)).second) << c;
  // The inner loop uses g for the modifier: 0 is none, 1 Shift, 2 Ctrl and 3 Alt.
  for (int n = 1; n <= 12; ++n)
    for (int g = 0; g < 4; ++g) EXPECT_TRUE(seen.insert(function_key(n, g == 1, g == 2, g == 3)).second) << n;
  for (int k : {K_UP,        K_DOWN,       K_LEFT,      K_RIGHT,     K_HOME,      K_END,       K_PGUP,    K_PGDN,
                K_CTRL_LEFT, K_CTRL_RIGHT, K_CTRL_HOME, K_CTRL_END,  K_CTRL_PGUP, K_CTRL_PGDN, K_CTRL_UP, K_CTRL_DOWN,
                K_ALT_UP,    K_ALT_DOWN,   K_ENTER,     K_ESC,       K_TAB,       K_SH_TAB,    K_BS,      K_CTRL_BS,
                K_INS,       K_DEL,        K_CTRL_DEL,  K_ALT_ENTER, K_ALT_BS})
    EXPECT_TRUE(seen.insert(k).second) << k;
}

TEST(Keys, NamesAndEventKinds) {
  EXPECT_EQ(key_name(K_CTRL_PGDN), "Ctrl-PgDn");
  EXPECT_EQ(key_name(K_F12), "F12");
  EXPECT_EQ(key_name(K_ALT_F1), "Alt-F1");
  EXPECT_EQ(key_name(K_F1), "F1");
  EXPECT_EQ(key_name(K_ALT_X), "Alt-X");
  EXPECT_EQ(key_name(K_CTRL_V), "Ctrl-V");
  EXPECT_EQ(key_name('a'), "'a' (97)");
  EXPECT_EQ(key_name(K_LDBLCLK), "LeftDouble");
  EXPECT_EQ(key_name(99999), "code 99999");
  // A double click counts as a left press, so a mask that lets presses through lets it through
  // too.
  EXPECT_EQ(event_kind(K_LDBLCLK), kEventLeftDown);
  EXPECT_EQ(event_kind(K_MWBACKWARD), kEventWheel);
  EXPECT_EQ(event_kind(K_ENTER), kEventKeyboard);
  EXPECT_TRUE(is_mouse_key(K_MOUSEMOVE));
  EXPECT_FALSE(is_mouse_key(K_ALT_F1));
}

}  // namespace
