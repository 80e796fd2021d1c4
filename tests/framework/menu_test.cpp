/*
 * Runs the menu bar with its side panel and pop-up, the browse with its scroll bar, and the pick
 * list from scripted keys and mouse events. A typical test lets MENUSOR draw a Menu, which writes
 * screen positions back into the items, queues input on the backend, then calls ESEMENYKEZEL,
 * which consumes that input until something counts as an answer. The bar is drawn before clicks,
 * because they are matched against those positions. ESEMENYKEZEL reports browse events without
 * moving the browse; TBMOUSEMOVE, SHOWBARLEPKED or the run_browse loop does that afterwards. A
 * zero from remaining() proves that ignored input was consumed too.
 */
#include "framework/procedfok_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "framework/boxchar.h"
#include "framework/window.h"
#include "runtime/core/literal.h"
#include "runtime/term/colour.h"
#include "runtime/widgets/browse.h"
#include "ui_fixture.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using namespace rt::term;
using rt::widgets::Browse;
using testing::UiTest;

using testing::colour;

// The level comes before the active flag here, the reverse of the order in MenuItem, so that a
// call can give a level and leave the item active.
MenuItem item(std::string text, MenuKey key, int level = 0, bool active = true) {
  return MenuItem{std::move(text), key, active, false, level};
}

//! A browse of `count` numbered rows in one column, carrying the program's
//! browse state as every browse of the program does.
class ListBrowse {
 public:
  ListBrowse(long long count, int top, int left, int bottom, int right, bool scroll_bar = true)
      : browse(top, left, bottom, right) {
    // The cargo has to be in place before its address is taken below. The column keeps that
    // pointer and reads the position through it whenever a row is drawn, so the cargo may be
    // changed in place but not replaced later.
    browse.cargo = BrowseCargo{.count = count, .scroll_bar = scroll_bar, .mouse = true};
    const BrowseCargo* c = browse_cargo(browse);
    attach_array(browse);
    rt::widgets::BrowseColumn column;
    column.value = [c] { return rt::core::Value("sor " + std::to_string(c->position)); };
    // Both edges belong to the browse: left 10 and right 40 give a width of 31.
    column.width = right - left + 1;
    browse.add_column(std::move(column));
    browse.stabilize();
    // The bar is drawn once the browse is stable. It stands two columns right of the browse, so a
    // right edge of 40 puts it in column 42.
    SHOWBAR(browse);
  }
  long long position() { return browse_cargo(browse)->position; }

  Browse browse;
};

class MenuTest : public UiTest {};

// ---- Drawing the bar ---------------------------------------------------------------------

TEST_F(MenuTest, BottomRowIsCentredWithItsKeyPartsColoured) {
  // Just one item is given, and MENUSOR adds the Esc item to the caller's menu. That is why the
  // menus passed to it are not const.
  Menu bar{item("[Kiválaszt(Enter)]"_852, 13)};
  MENUSOR(bar);
  ASSERT_EQ(bar.size(), 2u);  // the Esc item was added
  // 18 + 14 characters with a gap of 4 (at most 4) centred in 98 columns from column 1.
  EXPECT_EQ(column_of(44, "[Kiválaszt(Enter)]    [Kilépés(Esc)]"), 32);
  // The labels and the gap take 18 + 4 + 14 = 36 columns, and (98 - 36) / 2 = 31 counted from
  // column 1 gives 32. The first item ends at 32 + 18 - 1 = 49, and after four blanks the second
  // begins at 54.
  EXPECT_EQ(bar[0].row, 44);
  EXPECT_EQ(bar[0].first_col, 32);
  EXPECT_EQ(bar[0].last_col, 49);
  EXPECT_EQ(bar[1].first_col, 54);
  EXPECT_EQ(backend().attr(44, 1), colour("N/N*"));
  EXPECT_EQ(backend().attr(44, 32), colour("N/N*"));
  // "[Kiválaszt" is 10 characters, so the key part starts at 32 + 10 = 42 and the closing bracket
  // in column 49 is back in the normal colour. For the Esc item it is 54 + 8 = 62.
  EXPECT_EQ(backend().attr(44, 42), colour("N/GR*"));  // "(Enter)"
  EXPECT_EQ(backend().attr(44, 49), colour("N/N*"));
  EXPECT_EQ(backend().attr(44, 62), colour("N/GR*"));  // "(Esc)"

  MENUSOR(bar);
  EXPECT_EQ(bar.size(), 2u);  // drawn again: no second Esc item
}

TEST_F(MenuTest, RowsAboveTheBottomAndTheirItems) {
  Menu bar{item("[Egy(F2)]", -1, -1), item("[Kettő(F3)]"_852, -2, -2), item("[Három(F4)]"_852, -3, -3)};
  // With both flags false no Esc item is added. It would otherwise stand on level 0 and fill the
  // bottom row, which the last check wants blank.
  MENUSOR(bar, "defaultszurke", false, false);
  // Level 0 is screen row 44 and a negative level counts upwards from there: -1 is row 43, -2 is
  // row 42 and -3 is row 41.
  EXPECT_GE(column_of(43, "[Egy(F2)]"), 0);
  EXPECT_GE(column_of(42, "[Kettő(F3)]"), 0);
  EXPECT_GE(column_of(41, "[Három(F4)]"), 0);
  EXPECT_EQ(bar[2].row, 41);
  EXPECT_EQ(bar[2].first_col, column_of(41, "[Három(F4)]"));
  EXPECT_EQ(line(44).find_first_not_of(' '), std::string::npos);  // row 0 unused
}

TEST_F(MenuTest, HotLetterInactiveItemsAndCaptions) {
  Menu bar{item("[&Keres]", K_ALT_K), item("[Törlés(Del)]"_852, K_DEL, 0, false), item("Cím:"_852, MenuKey()),
           item("[Új(Ins)]"_852, K_INS)};
  bar[3].highlighted = true;
  MENUSOR(bar);
  // The "&" is not drawn, so the label is searched for without it, and the hot letter is the cell
  // right after the bracket.
  const int keres = column_of(44, "[Keres]");
  ASSERT_GE(keres, 0);
  EXPECT_EQ(backend().attr(44, keres + 1), colour("N/GR*"));  // the letter after "&"
  EXPECT_EQ(backend().attr(44, keres + 2), colour("N/N*"));
  const int torles = column_of(44, "[Törlés(Del)]");
  EXPECT_EQ(backend().attr(44, torles), colour("W/N*"));
  // "[Törlés" is 7 characters, so offset 8 is inside "(Del)", where an active item would show the
  // key colour.
  EXPECT_EQ(backend().attr(44, torles + 8), colour("W/N*"));  // no key colour when inactive
  EXPECT_EQ(bar[2].row, -1);  // a caption gets no position
  const int uj = column_of(44, "[Új(Ins)]");
  EXPECT_EQ(backend().attr(44, uj + 3), colour("R*/GR"));  // highlighted: the emphasis colour
}

TEST_F(MenuTest, TwoItemsWithTheSameLabelShareTheFirstPosition) {
  // The keys differ, 999 and 998, but the label is the same, and both items end up with the same
  // first column.
  Menu bar{item("[Ugyanaz]", 1000 - 1), item("[Ugyanaz]", 998)};
  MENUSOR(bar);
  EXPECT_EQ(bar[0].first_col, bar[1].first_col);
}

TEST_F(MenuTest, RightHandPanelStandsAboveTheBarRows) {
  Menu bar{item("[Új(Ins)]"_852, K_INS, 1), item("[Törlés(Del)]"_852, K_DEL, 2)};
  MENUSOR(bar);
  // Level 0 is used (the Esc item), -1 is not: bottom = 43, two items: top = 40;
  // w = 13: from column 99 - 17 = 82 to 98.
  EXPECT_EQ(cells(40, 82, 17), "┌───────────────┐");
  // Each panel line is the widest label, 13 characters, plus a border and a blank on both sides:
  // 13 + 4 = 17 columns. "[Új(Ins)]" is shorter and is padded so that the right border stays
  // straight.
  EXPECT_EQ(cells(41, 82, 13), "│ [Új(Ins)]  ");
  EXPECT_EQ(cells(42, 84, 13), "[Törlés(Del)]");
  EXPECT_EQ(cells(43, 82, 1), "└");
  // The second item is two rows below the top edge, 40 + 2 = 42. Its text starts after the border
  // and the blank, 82 + 2 = 84, and ends at 84 + 13 - 1 = 96.
  EXPECT_EQ(bar[1].row, 42);
  EXPECT_EQ(bar[1].first_col, 84);
  EXPECT_EQ(bar[1].last_col, 96);
  // The screen under the panel is kept in the first panel item. Drawing again must give the same
  // picture and not a box on top of a box.
  EXPECT_TRUE(bar[0].box_saved.has_value());

  const auto drawn = shot();
  MENUSOR(bar);  // drawn again: the same box, its items placed again
  EXPECT_EQ(shot(), drawn);
  EXPECT_EQ(bar[1].row, 42);
  // Column 90 lies within 84..96, so this click also proves that the second drawing left usable
  // positions behind.
  backend().mouse(K_LBUTTONUP, 42, 90);
  EXPECT_EQ(ESEMENYKEZEL(bar), MenuKey(K_DEL));
}

TEST_F(MenuTest, PopUpOpensOnAltTAndClosesBeforeReturning) {
  // Items from level 100 up go to the pop-up and not to the bar.
  Menu bar{item("[Kiválaszt(Enter)]"_852, 13, 0), item("[Nyomtat(F10)]", K_F10, 100),
           item("[Export(F9)]", K_F9, 101)};
  MENUSOR(bar);
  // Three items were given. MENUSOR appends the one that opens the pop-up, at index 3 here, and
  // the Esc item.
  ASSERT_EQ(bar.size(), 5u);
  EXPECT_GE(column_of(44, "[További menü]"), 0);
  const auto before = shot();
  std::vector<std::string> seen;
  backend().keys({K_ALT_T});
  // The picture is taken between the two keys, while the pop-up is open. Once ESEMENYKEZEL has
  // returned, the box is gone again.
  snapshot_then([&] { seen = shot(); });
  backend().keys({K_F9});
  EXPECT_EQ(ESEMENYKEZEL(bar), MenuKey(K_F9));
  ASSERT_FALSE(seen.empty());
  // w = 14: columns 1..18, rows 40..43
  EXPECT_EQ(rt::core::utf8_to_cp852(seen[40]).substr(1, 1), "\xDA");
  EXPECT_NE(seen[41].find("│ [Nyomtat(F10)] │"), std::string::npos);
  // "[Export(F9)]" has 12 characters and the widest label 14, so two blanks of padding come before
  // the blank at the border.
  EXPECT_NE(seen[42].find("│ [Export(F9)]   │"), std::string::npos);
  EXPECT_EQ(shot(), before);
  EXPECT_FALSE(bar[3].box_saved.has_value());

  MENUSOR(bar);
  EXPECT_EQ(bar.size(), 5u);
}

// ---- Choosing ----------------------------------------------------------------------------------

TEST_F(MenuTest, KeysChooseItems) {
  // A row of the table. Each case owns its bar, because MENUSOR writes into it; only_active and
  // pass are left at their defaults unless the case is about them.
  struct Case {
    const char* what;
    Menu bar;
    std::vector<int> keys;
    MenuKey expected;
    bool only_active = false;
    std::vector<int> pass = {};
  };
  const Menu igen_nem{item("[ Igen(I) ]", "I", -1), item("[ Nem(N) ]", "N", -1)};
  // Letters match in either case, and key 0 accepts any of the keys tried here. The item on level
  // 200 has an empty label yet still answers to its key. An inactive item answers as well, unless
  // only_active is set.
  Case cases[] = {
      {"lower-case letter", igen_nem, {'i'}, MenuKey("I")},
      {"upper-case letter", igen_nem, {'N'}, MenuKey("N")},
      {"Esc without an Esc item", igen_nem, {K_ESC, 'x', 'n'}, MenuKey("N")},
      {"Esc passed", igen_nem, {K_ESC}, MenuKey(K_ESC), false, {K_ESC}},
      {"any-key item", {item("[Tovább]", 0, -1)}, {'q'}, MenuKey(0)},
      {"any-key item and F2", {item("[Tovább]", 0, -1)}, {K_F2}, MenuKey(0)},
      {"number key", {item("[Mentés(F2)]"_852, K_F2)}, {K_F3, K_F2}, MenuKey(K_F2)},
      {"hidden hot key", {item("", K_ALT_X, 200)}, {K_ALT_X}, MenuKey(K_ALT_X)},
      {"inactive item with only active", {item("[Törlés(Del)]"_852, K_DEL, 0, false), item("[Új(Ins)]"_852, K_INS)},
       {K_DEL, K_INS}, MenuKey(K_INS), true},
      {"inactive item", {item("[Törlés(Del)]"_852, K_DEL, 0, false)}, {K_DEL}, MenuKey(K_DEL)},
  };
  for (auto& c : cases) {
    backend().keys(c.keys);
    // No Esc item is added, so Esc means nothing unless the pass list names it. For {K_ESC, 'x',
    // 'n'} the first two keys are dropped and 'n' answers with the item's own key, "N".
    MENUSOR(c.bar, "piros", false, false);
    EXPECT_EQ(ESEMENYKEZEL(c.bar, nullptr, nullptr, c.only_active, c.pass), c.expected) << c.what;
    EXPECT_EQ(backend().remaining(), 0u) << c.what;
  }
}

TEST_F(MenuTest, ClicksChooseBarItemsAndElsewhereNothing) {
  Menu bar{item("[Kiválaszt(Enter)]"_852, 13)};
  MENUSOR(bar);
  backend().mouse(K_LBUTTONUP, 20, 20);  // nothing there: the wait goes on
  backend().mouse(K_LDBLCLK, 44, 40);    // a double click chooses nothing
  backend().mouse(K_LBUTTONUP, 44, 40);
  EXPECT_EQ(ESEMENYKEZEL(bar), MenuKey(13));
  // Column 60 is on the Esc item, which covers 54..67; column 40 above was on the first item,
  // 32..49.
  backend().mouse(K_LBUTTONUP, 44, 60);
  EXPECT_EQ(ESEMENYKEZEL(bar), MenuKey(K_ESC));
}

TEST_F(MenuTest, MouseOverAnItemFocusesItAndOverTheMoreItemOpensThePopUp) {
  Menu bar{item("[Kiválaszt(Enter)]"_852, 13), item("[Nyomtat(F10)]", K_F10, 100)};
  MENUSOR(bar);
  // This item was appended after the two given ones, so it is bar[2] in the checks below.
  const int more = column_of(44, "[További menü]");
  Attr focused = 0;
  bool popup = false;
  // Focus and pop-up have to be observed during the wait. Both are undone before ESEMENYKEZEL
  // returns, as the last three checks show.
  snapshot_then([&] {
    focused = backend().attr(44, more);
    popup = bar[2].box_saved.has_value();
  });
  backend().mouse(K_MOUSEMOVE, 44, more + 2);
  backend().keys({K_ALT_B});
  backend().mouse(K_MOUSEMOVE, 30, 50);
  // With the pop-up open, a release that hits nothing ends the wait and comes back as K_LBUTTONUP.
  // Without a pop-up the same click is ignored and the wait goes on.
  backend().mouse(K_LBUTTONUP, 30, 50);  // a release elsewhere while the pop-up is open
  EXPECT_EQ(ESEMENYKEZEL(bar), MenuKey(K_LBUTTONUP));
  EXPECT_EQ(focused, colour("W+/R"));
  EXPECT_TRUE(popup);
  EXPECT_FALSE(bar[2].box_saved.has_value());
  EXPECT_FALSE(bar[2].focused);
  EXPECT_EQ(backend().attr(44, more), colour("N/N*"));
}

TEST_F(MenuTest, ReleaseOnAPopUpItemChoosesIt) {
  Menu bar{item("[Nyomtat(F10)]", K_F10, 100)};
  MENUSOR(bar);
  backend().keys({K_ALT_T});
  backend().mouse(K_LBUTTONUP, 42, 5);  // the only pop-up line: rows 41..43 with the box
  EXPECT_EQ(ESEMENYKEZEL(bar), MenuKey(K_F10));
}

TEST_F(MenuTest, ClickAreas) {
  Menu bar{item("[Kilépés(Esc)]"_852, K_ESC)};
  MENUSOR(bar);
  Menu areas{item("1 - Könyvelés"_852, 2001), item("Gomb", 7)};
  // These areas do not go through MENUSOR, so their place and colours are filled in by hand: rows
  // 10 and 11, columns 5..20.
  for (int i = 0; i < 2; ++i) {
    areas[static_cast<size_t>(i)].row = 10 + i;
    areas[static_cast<size_t>(i)].first_col = 5;
    areas[static_cast<size_t>(i)].last_col = 20;
    areas[static_cast<size_t>(i)].colour_alap = "W/B";
    areas[static_cast<size_t>(i)].colour_fokusz = "W+/R";
  }
  backend().mouse(K_MOUSEMOVE, 10, 7);  // a menu line is chosen by moving over it
  EXPECT_EQ(ESEMENYKEZEL(bar, nullptr, &areas), MenuKey(2001));

  Attr focused = 0;
  // Moving over the second area just focuses it, unlike the menu line above; it takes the release
  // to choose it. The focus colour is therefore read while the wait is still running.
  snapshot_then([&] { focused = backend().attr(11, 5); });
  backend().mouse(K_MOUSEMOVE, 11, 6);
  backend().keys({K_ALT_B});
  backend().mouse(K_LBUTTONUP, 11, 6);
  EXPECT_EQ(ESEMENYKEZEL(bar, nullptr, &areas), MenuKey(7));
  EXPECT_EQ(focused, colour("W+/R"));
}

TEST_F(MenuTest, AltBAndAltF1AreHandledInside) {
  std::vector<bool> calls;
  // Alt-B calls the handler with true and Alt-F1 with false. Neither ends the wait, so Esc is what
  // gets returned.
  state().CONSOLE_ABLAK = [&](bool font) { calls.push_back(font); };
  Menu bar{item("[Kilépés(Esc)]"_852, K_ESC)};
  MENUSOR(bar);
  backend().keys({K_ALT_B, K_ALT_F1, K_ESC});
  EXPECT_EQ(ESEMENYKEZEL(bar), MenuKey(K_ESC));
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));

  state().CONSOLE_ABLAK = nullptr;  // before the console module is there: ignored
  backend().keys({K_ALT_B, K_ESC});
  EXPECT_EQ(ESEMENYKEZEL(bar), MenuKey(K_ESC));
}

TEST_F(MenuTest, FunkcioBill) {
  // FUNKCIO_BILL looks a key up in the items alone, so the bar need not be drawn first.
  const Menu bar{item("[ Igen(I) ]", "I"), item("[Mentés(F2)]"_852, K_F2),
                 item("[Törlés(Del)]"_852, K_DEL, 0, false)};
  EXPECT_EQ(FUNKCIO_BILL(bar, 'i'), MenuKey("I"));
  EXPECT_EQ(FUNKCIO_BILL(bar, K_F2), MenuKey(K_F2));
  EXPECT_EQ(FUNKCIO_BILL(bar, K_DEL), MenuKey(K_DEL));
  // An inactive item is found by default and skipped when the last argument asks for active items.
  EXPECT_EQ(FUNKCIO_BILL(bar, K_DEL, true), std::nullopt);
  EXPECT_EQ(FUNKCIO_BILL(bar, 'x'), std::nullopt);
  const Menu any{item("[Tovább]", 0), item("[Mentés(F2)]"_852, K_F2)};
  // The item with key 0 catches keys that no other item claims. F2 still goes to its own item
  // although the catch-all stands first, and a mouse event does not count as a key.
  EXPECT_EQ(FUNKCIO_BILL(any, 'x'), MenuKey(0));
  EXPECT_EQ(FUNKCIO_BILL(any, K_F2), MenuKey(K_F2));
  EXPECT_EQ(FUNKCIO_BILL(any, K_LBUTTONUP), std::nullopt);
}

TEST_F(MenuTest, BarWidthAndTheOkItem) {
  const Menu bar{item("[ Igen(I) ]", "I", -1), item("[ Nem(N) ]", "N", -1)};
  // The levels are compared, not added up: 29 for level -1 is wider than 18 for level 0, so 29 is
  // the result.
  EXPECT_EQ(MENUSORHOSSZ(bar), 29);  // row -1: 11 + 4 + 10 + 4; row 0: the Esc item 14 + 4
  const Menu more{item("[Egy]", 1, 0), item("[Ketto]", 2, 100)};
  EXPECT_EQ(MENUSORHOSSZ(more), 5 + 4 + 28 + 4);

  Menu with_esc{item("[Mentés(F2)]"_852, K_F2, -1), item("[Kilépés(Esc)]"_852, K_ESC, -1)};
  GETMENUSOR(with_esc);
  ASSERT_EQ(with_esc.size(), 3u);
  // The OK item takes the place of the Esc item in the order, index 1, and also its level, so the
  // two stand on the same row.
  EXPECT_EQ(with_esc[1].text, "[ (OK) ]");
  EXPECT_EQ(with_esc[1].level, -1);
  Menu without{item("[Mentés(F2)]"_852, K_F2, -1)};
  GETMENUSOR(without, "defaultszurke", false, false);
  EXPECT_EQ(without.back().text, "[ (OK) ]");
  // Without an Esc item to go by, OK is put last and on level 0, even though the given item is on
  // level -1.
  EXPECT_EQ(without.back().level, 0);
}

// ---- With a browse ------------------------------------------------------------------------------

TEST_F(MenuTest, BrowseKeysWheelAndClicks) {
  // The browse covers rows 5..14 and columns 10..40. ESEMENYKEZEL does not move it, so record 1 on
  // row 5 stays current through the whole table, even after the step that returns K_DOWN.
  ListBrowse list(100, 5, 10, 14, 40);
  Menu bar{item("[&Keres]", "K"), item("[Kiválaszt(Enter)]"_852, 13)};
  MENUSOR(bar);
  struct Step {
    const char* what;
    std::function<void()> script;
    MenuKey expected;
  } steps[] = {
      {"a navigation key", [&] { backend().keys({K_DOWN}); }, MenuKey(K_DOWN)},
      {"a letter for the search", [&] { backend().keys({'a'}); }, MenuKey('a')},
      {"a letter that is a bar key", [&] { backend().keys({'k'}); }, MenuKey("K")},
      {"Enter is the bar's", [&] { backend().keys({13}); }, MenuKey(13)},
      {"wheel over the browse", [&] { backend().mouse(K_MWBACKWARD, 8, 20); }, MenuKey(K_MWBACKWARD)},
      {"wheel just beside it", [&] { backend().mouse(K_MWFORWARD, 16, 42); }, MenuKey(K_MWFORWARD)},
      {"wheel far away, then a key",
       [&] {
         // A wheel event two cells off the browse corner, at 16,42, was still accepted; this one
         // is too far away and is dropped, so the answer is the key that follows.
         backend().mouse(K_MWFORWARD, 30, 60);
         backend().keys({K_UP});
       },
       MenuKey(K_UP)},
      {"click on another row", [&] { backend().mouse(K_LBUTTONUP, 8, 20); }, MenuKey(K_BROWSE_CLICK)},
      {"click on the current row", [&] { backend().mouse(K_LBUTTONUP, 5, 20); }, MenuKey(K_BROWSE_ROW)},
      {"double click on the current row", [&] { backend().mouse(K_LDBLCLK, 5, 20); }, MenuKey(K_BROWSE_ROW)},
      {"double click on another row, then Esc",
       [&] {
         // A double click counts on the current row alone. Here it is swallowed, and Esc gives the
         // answer.
         backend().mouse(K_LDBLCLK, 9, 20);
         backend().keys({K_ESC});
       },
       MenuKey(K_ESC)},
  };
  for (auto& s : steps) {
    s.script();
    EXPECT_EQ(ESEMENYKEZEL(bar, &list.browse), s.expected) << s.what;
    EXPECT_EQ(backend().remaining(), 0u) << s.what;
  }
}

TEST_F(MenuTest, ClickBelowTheLastRowIsNoHit) {
  ListBrowse list(3, 5, 10, 14, 40, false);
  Menu bar{item("[Kilépés(Esc)]"_852, K_ESC)};
  MENUSOR(bar);
  // Three records fill rows 5..7. Row 12 is inside the browse but blank, so this click is skipped
  // and the one on row 7 ends the wait.
  backend().mouse(K_LBUTTONUP, 12, 20);
  backend().mouse(K_LBUTTONUP, 7, 20);
  EXPECT_EQ(ESEMENYKEZEL(bar, &list.browse), MenuKey(K_BROWSE_CLICK));
  // Now the browse really moves, to the third record. The second call has nowhere left to go and
  // reports false.
  EXPECT_TRUE(TBMOUSEMOVE(list.browse));
  EXPECT_EQ(list.position(), 3);
  EXPECT_FALSE(TBMOUSEMOVE(list.browse));
}

TEST_F(MenuTest, ScrollBarArrowsAndThumbDrag) {
  ListBrowse list(100, 5, 10, 14, 40);
  const int bar_col = 42;
  EXPECT_EQ(cells(5, bar_col, 1), "▲");
  EXPECT_EQ(cells(14, bar_col, 1), "▼");
  EXPECT_EQ(backend().attr(6, bar_col), colour("W/N*"));  // the thumb at the first row
  EXPECT_EQ(backend().attr(7, bar_col), colour("N+/W"));
  Menu bar{item("[Kilépés(Esc)]"_852, K_ESC)};
  MENUSOR(bar);

  backend().mouse(K_LBUTTONUP, 5, bar_col);
  EXPECT_EQ(ESEMENYKEZEL(bar, &list.browse), MenuKey(K_UP));
  backend().mouse(K_LBUTTONUP, 14, bar_col);
  EXPECT_EQ(ESEMENYKEZEL(bar, &list.browse), MenuKey(K_DOWN));

  // The arrows take rows 5 and 14, which leaves rows 6..13 as the track, with the thumb on row 6.
  // A press on row 7 misses the thumb and starts nothing.
  backend().mouse(K_LBUTTONDOWN, 7, bar_col);  // on the track: no drag
  backend().mouse(K_LBUTTONDOWN, 6, bar_col, true);
  backend().mouse(K_MOUSEMOVE, 8, bar_col, true);
  // The pointer has left the bar's column, but the drag goes on and follows the row alone.
  backend().mouse(K_MOUSEMOVE, 10, 20, true);
  backend().mouse(K_LBUTTONUP, 10, 20);
  // The drop row travels inside the key code: the base value plus screen row 10.
  EXPECT_EQ(ESEMENYKEZEL(bar, &list.browse), MenuKey(K_THUMB_DROPPED + 10));
  EXPECT_EQ(backend().attr(10, bar_col), colour("W/N*"));
  EXPECT_EQ(backend().attr(6, bar_col), colour("N+/W"));

  // SHOWBARLEPKED turns the drop row into a move of the browse and returns its direction. The last
  // track row, 13, means record 100 and the first, 6, means record 1; dropping on 6 again moves
  // nothing and returns 0.
  EXPECT_EQ(SHOWBARLEPKED(list.browse, K_THUMB_DROPPED + 10), K_DOWN);
  EXPECT_EQ(SHOWBARPOZ(list.browse), 10);
  EXPECT_EQ(SHOWBARLEPKED(list.browse, K_THUMB_DROPPED + 13), K_DOWN);
  EXPECT_EQ(list.position(), 100);
  EXPECT_EQ(SHOWBARLEPKED(list.browse, K_THUMB_DROPPED + 6), K_UP);
  EXPECT_EQ(list.position(), 1);
  EXPECT_EQ(SHOWBARLEPKED(list.browse, K_THUMB_DROPPED + 6), 0);
}

TEST_F(MenuTest, ShortListShowsTheFrameLineInsteadOfABar) {
  // The right edge of this frame is column 42, the very column of the scroll bar. The frame has to
  // be drawn first, because the ListBrowse constructor already calls SHOWBAR.
  screen().box(4, 8, 15, 42, BOXCHAR("double"), colour("W/B"));
  ListBrowse list(3, 5, 10, 14, 40, false);
  EXPECT_EQ(cells(5, 42, 1), "║");
  EXPECT_EQ(cells(14, 42, 1), "║");
}

TEST_F(MenuTest, CellModeClicksOnAManyColumnBrowse) {
  ListBrowse list(20, 5, 10, 14, 40);
  rt::widgets::BrowseColumn second;
  second.value = [] { return rt::core::Value("masik"); };
  second.width = 8;
  // The first column fills the whole width of 31 when built. It is narrowed to 10 so that the
  // second one fits beside it, and the browse is stabilized again before the column's screen
  // position is asked for.
  list.browse.column(0).width = 10;
  list.browse.add_column(std::move(second));
  browse_cargo(list.browse)->cell_mode = true;
  list.browse.stabilize();
  const int second_col = list.browse.column_screen_col(1);
  ASSERT_GT(second_col, 10);
  Menu bar{item("[Kilépés(Esc)]"_852, K_ESC)};
  MENUSOR(bar);

  backend().mouse(K_LBUTTONUP, 5, 12);  // the current cell
  EXPECT_EQ(ESEMENYKEZEL(bar, &list.browse), MenuKey(K_BROWSE_CELL));
  backend().mouse(K_LBUTTONUP, 5, second_col + 1);  // the current row, another column
  EXPECT_EQ(ESEMENYKEZEL(bar, &list.browse), MenuKey(K_BROWSE_ROW));
  // With true the call says whether the click would move the browse and leaves it where it is; the
  // plain call after it does the move, to the other column in the same row.
  EXPECT_TRUE(TBMOUSEMOVE(list.browse, true));
  EXPECT_EQ(list.browse.col_pos(), 0);  // only tested
  EXPECT_TRUE(TBMOUSEMOVE(list.browse));
  EXPECT_EQ(list.browse.col_pos(), 1);
  EXPECT_EQ(list.browse.row_pos(), 0);
}

TEST_F(MenuTest, OnlyActiveItemsCanBeClicked) {
  Menu bar{item("[Törlés(Del)]"_852, K_DEL, 0, false), item("[Új(Ins)]"_852, K_INS)};
  MENUSOR(bar);
  // An inactive item has a position as well, so this click does land on it. It is passed over
  // because the last argument allows active items only.
  backend().mouse(K_LBUTTONUP, 44, bar[0].first_col + 1);
  backend().mouse(K_LBUTTONUP, 44, bar[1].first_col + 1);
  EXPECT_EQ(ESEMENYKEZEL(bar, nullptr, nullptr, true), MenuKey(K_INS));
}

// ---- The browse-screen loop ---------------------------------------------------------------------

TEST_F(MenuTest, BrowseLoopMovesForWhatTheScreenIgnoresAndActsOnWhatItReports) {
  ListBrowse list(100, 5, 10, 14, 40);  // rows 5..14, scroll bar in column 42
  Menu bar{item("[Kiválaszt(Enter)]"_852, K_ENTER), item("[Frissít(F2)]"_852, K_F2)};
  MENUSOR(bar);
  std::string suffix;
  rt::widgets::BrowseColumn& column = list.browse.column(0);
  // The column text now depends on the suffix too, so that a key handler can change what the rows
  // show.
  column.value = [&list, &suffix] { return rt::core::Value("sor " + std::to_string(list.position()) + suffix); };
  std::vector<MenuKey> offered;
  std::vector<long long> chosen;
  int passes = 0;
  int waits_over = 0;
  const BrowseScreen list_screen{.browse = &list.browse,
                                 .bar = &bar,
                                 .before_wait = [&passes] { ++passes; },
                                 .after_wait = [&waits_over] { ++waits_over; },
                                 .on_key = [&](const MenuKey& key) {
                                   // Each key is recorded before it is judged, which lets the end
                                   // of the test check what the loop offers and in which order.
                                   offered.push_back(key);
                                   if (key == MenuKey(K_F2)) {
                                     // The suffix alters the text of the rows already on screen,
                                     // so the handler has to ask for a redraw to make it visible.
                                     suffix = "*";
                                     return KeyOutcome::redraw;
                                   }
                                   if (key == MenuKey('x')) return KeyOutcome::handled;
                                   // The position is noted at Enter, since this is where the
                                   // loop's earlier moves become visible to the test.
                                   if (key == MenuKey(K_ENTER)) chosen.push_back(list.position());
                                   return key == MenuKey(K_ENTER) || key == MenuKey(K_ESC) ? KeyOutcome::close
                                                                                            : KeyOutcome::ignored;
                                 }};
  struct Step {
    const char* what;
    std::function<void()> script;
    long long position;  // where the loop ended
  } steps[] = {
      // A page is the 10 rows shown.
      {"Down, PgDn and Up", [&] { backend().keys({K_DOWN, K_PGDN, K_UP, K_ENTER}); }, 2 + 10 - 1},
      {"End and Home", [&] { backend().keys({K_END, K_ENTER}); }, 100},
      {"Ctrl-PgUp", [&] { backend().keys({K_CTRL_PGUP, K_ENTER}); }, 1},
      {"the wheel", [&] { backend().mouse(K_MWBACKWARD, 8, 20); backend().keys({K_ENTER}); }, 2},
      {"a key the screen handles does not move",
       [&] { backend().keys({K_HOME, 'x', K_ENTER}); }, 1},
      {"a click moves, a click on the current row is Enter",
       [&] {
         backend().mouse(K_LBUTTONUP, 8, 20);
         backend().mouse(K_LBUTTONUP, 8, 20);
       },
       4},
      {"the thumb dropped on the last track row",
       [&] {
         // Home makes record 1 current, which has its thumb on row 6, where the press must land to
         // start a drag.
         backend().keys({K_HOME});
         backend().mouse(K_LBUTTONDOWN, 6, 42, true);
         backend().mouse(K_MOUSEMOVE, 13, 42, true);
         backend().mouse(K_LBUTTONUP, 13, 42);
         backend().keys({K_ENTER});
       },
       100},
  };
  // The browse is not reset between steps, so each one starts where the last ended and their order
  // matters: the wheel step reaches 2 because Ctrl-PgUp left the browse on 1.
  for (auto& step : steps) {
    chosen.clear();
    step.script();
    run_browse(list_screen);
    ASSERT_EQ(chosen.size(), 1u) << step.what;
    EXPECT_EQ(chosen[0], step.position) << step.what;
    EXPECT_EQ(backend().remaining(), 0u) << step.what;
  }
  // The two callbacks stay paired even for the wait whose key closes the screen.
  EXPECT_EQ(passes, waits_over);

  // The click on the current row is offered as it is first, then as Enter.
  offered.clear();
  // The thumb step left record 100 current on row 14, so this click hits the current row. The
  // handler ignores K_BROWSE_ROW, and the loop then offers Enter, which closes.
  backend().mouse(K_LBUTTONUP, 14, 20);
  run_browse(list_screen);
  EXPECT_EQ(offered, (std::vector<MenuKey>{MenuKey(K_BROWSE_ROW), MenuKey(K_ENTER)}));

  // Redraw: every row is read again before the next wait.
  snapshot_then([this] {
    // Ten rows with record 100 on the last one start at 100 - 10 + 1 = 91.
    EXPECT_EQ(cells(5, 10, 6), "sor 91");
    EXPECT_EQ(cells(14, 10, 7), "sor 100");
    backend().keys({K_F2});
    snapshot_then([this] {
      EXPECT_EQ(cells(5, 10, 7), "sor 91*");
      EXPECT_EQ(cells(14, 10, 8), "sor 100*");
      backend().keys({K_ESC});
    });
  });
  run_browse(list_screen);
}

// ---- Pick list ---------------------------------------------------------------------------------

std::vector<std::string> pick_rows(int n) {
  std::vector<std::string> rows;
  // Numbering starts at 1, like the index TBRTOMB returns, so the number in the text is the
  // expected result.
  for (int i = 1; i <= n; ++i) rows.push_back("tétel "_852 + std::to_string(i));
  return rows;
}

TEST_F(MenuTest, PickListReturnsTheChosenIndexOrZero) {
  backend().keys({K_DOWN, K_DOWN, K_ENTER});
  // Two steps down from row 1 give index 3. Zero is free to mean Esc because no row has that
  // index.
  EXPECT_EQ(TBRTOMB(pick_rows(5)), 3);
  backend().keys({K_DOWN, K_ESC});
  EXPECT_EQ(TBRTOMB(pick_rows(5)), 0);
  EXPECT_EQ(TBRTOMB(pick_rows(1)), 1);  // answered without waiting
  PickSpec shown;
  // A single row is normally returned without a wait. This flag makes the list appear, and then it
  // needs the Enter.
  shown.show_single = true;
  backend().keys({K_ENTER});
  EXPECT_EQ(TBRTOMB(pick_rows(1), {}, shown), 1);
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(MenuTest, PickListGeometryAndMouse) {
  // The dots make a cell that is not put back after the list closes stand out in the final
  // comparison.
  for (int row = 0; row < 45; ++row) screen().say(row, 0, std::string(100, '.'));
  const auto before = shot();
  std::vector<std::string> seen;
  snapshot_then([&] { seen = shot(); });
  // 5 rows: top INT((44 - 8) / 2) = 18, height 8; w = 40 (the bar): left INT((99 - 44) / 2) = 27
  backend().mouse(K_LBUTTONUP, 22, 40);  // the third row (rows from 20)
  backend().mouse(K_LBUTTONUP, 22, 40);  // a click on the selected row chooses it
  PickSpec geometry;
  geometry.title = "Valassz";
  EXPECT_EQ(TBRTOMB(pick_rows(5), {}, geometry), 3);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(rt::core::utf8_to_cp852(seen[18]).substr(27, 1), "\xC9");
  EXPECT_NE(seen[18].find("[Valassz]"), std::string::npos);
  EXPECT_NE(seen[20].find("tétel 1"), std::string::npos);
  EXPECT_NE(seen[24].find("tétel 5"), std::string::npos);
  // The bar is on the last row inside the frame. Its items with the gap after each, 18 + 4 + 14 +
  // 4, give the width of 40 used above.
  EXPECT_NE(seen[26].find("[Kiválaszt(Enter)]    [Kilépés(Esc)]"), std::string::npos);
  EXPECT_EQ(rt::core::utf8_to_cp852(seen[27]).substr(27, 1), "\xC8");
  EXPECT_EQ(shot(), before);
}

TEST_F(MenuTest, PickListWithItsOwnBarAtTheBottom) {
  std::vector<std::string> seen;
  snapshot_then([&] { seen = shot(); });
  backend().keys({K_F2, K_ESC});
  PickSpec geometry;
  geometry.place = "lent";
  EXPECT_EQ(TBRTOMB(pick_rows(4), Menu{item("[Új(F2)]"_852, K_F2, -1)}, geometry), 0);
  ASSERT_FALSE(seen.empty());
  // 4 rows at the bottom: top 43 - 4 - 3 = 36, height 7 (rows 36..44); the
  // Esc item joins the first item's row -1.
  EXPECT_NE(seen[36].find("╔"), std::string::npos);
  EXPECT_NE(seen[44].find("╚"), std::string::npos);
  // Level -1 is row 43, directly above the bottom edge of the box on row 44.
  EXPECT_NE(seen[43].find("[Új(F2)]    [Kilépés(Esc)]"), std::string::npos);
}

TEST_F(MenuTest, LongPickListOpensAtRowTenAndScrolls) {
  std::vector<std::string> seen;
  backend().keys({K_END});
  snapshot_then([&] { seen = shot(); });
  backend().keys({K_ENTER});
  EXPECT_EQ(TBRTOMB(pick_rows(40)), 40);
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen[10].find("╔"), std::string::npos);
  EXPECT_NE(seen[44].find("╚"), std::string::npos);  // height 33: rows 10..44
  EXPECT_NE(seen[42].find("tétel 40"), std::string::npos);  // 31 rows shown from row 12
  // With 31 rows shown and record 40 on the last, the first one is 40 - 31 + 1 = 10.
  EXPECT_NE(seen[12].find("tétel 10 "), std::string::npos);
}

}  // namespace
}  // namespace framework
