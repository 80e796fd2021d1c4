#include "framework/listbox.h"

#include <gtest/gtest.h>

#include "runtime/core/literal.h"
#include "ui_fixture.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using namespace rt::term;

class ListBoxTest : public testing::UiTest {
 protected:
  std::vector<ListBoxItem> kinds{{"Bank", "B"}, {"Belföld"_852, "F"}, {"Export", "X"}};
  std::vector<ListBoxItem> numbers() const {
    std::vector<ListBoxItem> items;
    for (int i = 1; i <= 10; ++i) items.emplace_back("sor " + std::to_string(i));
    return items;
  }
};

TEST_F(ListBoxTest, IncrementalSearchShowsTheTypedTextOverTheItem) {
  auto box = _LISTBOX_(5, 10, 9, 25, 1, kinds);
  EXPECT_EQ(box->FindText("b", 0, false), 2);  // an empty search starts after the current item
  box->SELECT(2);
  EXPECT_EQ(box->FindText("E", 0, false), 2);
  EXPECT_EQ(box->SearchText, "be");
  EXPECT_EQ(cells(7, 11, 7), "belföld");
  EXPECT_EQ(box->FindText("x", 0, false), 0);  // no "bex": the search stays
  EXPECT_EQ(box->SearchText, "be");
  EXPECT_EQ(box->FindText("", 0, false), 2);
  EXPECT_EQ(box->SearchText, "b");
  EXPECT_EQ(cells(7, 11, 7), "belföld");
  box->ClearSearch();
  box->DISPLAY();
  EXPECT_EQ(cells(7, 11, 7), "Belföld");

  box->ClearSearch();
  EXPECT_EQ(box->FindText("e"), 0);  // case-sensitive by default
  EXPECT_EQ(box->FindText("E"), 3);
  EXPECT_EQ(box->FindData("x", 1, false, true), 3);
  EXPECT_EQ(box->FindData("F", 3), 2);  // from the third item on, wrapping to the first
  EXPECT_EQ(box->FindData("Q"), 0);
}

TEST_F(ListBoxTest, SelectOutsideTheItemsChangesNothing) {
  int selections = 0;
  auto box = _LISTBOX_(5, 10, 9, 25, 2, kinds, {}, {}, {}, {}, [&](HBListBox&) { ++selections; });
  EXPECT_EQ(selections, 1);
  for (const int bad : {0, -1, 4}) {
    EXPECT_EQ(box->SELECT(bad), 2);
    EXPECT_EQ(box->TextValue, "F");
  }
  EXPECT_EQ(selections, 1);
  EXPECT_EQ(box->SELECT(std::string_view("X")), 3);
  EXPECT_EQ(box->SELECT(std::string_view("none")), 3);
  EXPECT_EQ(box->TextValue, "X");
  EXPECT_EQ(box->Buffer, rt::core::Value("X"));
}

TEST_F(ListBoxTest, ChangedComparesWithTheItemOnFocus) {
  auto box = _LISTBOX_(5, 10, 9, 25, 3, kinds);
  EXPECT_FALSE(box->changed());  // no focus taken yet
  box->SetFocus();
  box->PrevItem();
  box->PrevItem();
  box->NextItem();
  box->NextItem();
  box->NextItem();  // stays on the last
  EXPECT_EQ(box->Value, 3);
  EXPECT_FALSE(box->changed());
  box->PrevItem();
  EXPECT_TRUE(box->changed());
  box->KillFocus();
  EXPECT_TRUE(box->changed());
}

TEST_F(ListBoxTest, HitTestOfADropDownList) {
  auto box = _LISTBOX_(4, 20, 9, 30, 1, kinds, "&Fajta", {}, {}, {}, {}, true, true);
  EXPECT_EQ(cells(4, 14, 17), "Fajta Bank      ▼");
  struct Case {
    int row, col, closed, open;
  };
  for (const Case& c : {
           Case{4, 22, kHitDropText, kHitDropText},
           Case{4, 30, kHitDropButton, kHitDropButton},
           Case{4, 14, kHitCaption, kHitCaption},
           Case{4, 18, kHitCaption, kHitCaption},
           Case{4, 19, 0, 0},
           Case{5, 20, 0, kHitFrameTopLeft},
           Case{5, 25, 0, kHitFrameTop},
           Case{5, 30, 0, kHitFrameTopRight},
           Case{6, 30, 0, kScrollUnitDec},
           Case{7, 30, 0, kScrollThumbDrag},
           Case{8, 30, 0, kScrollUnitInc},
           Case{9, 30, 0, kHitFrameBottomRight},
           Case{9, 25, 0, kHitFrameBottom},
           Case{9, 20, 0, kHitFrameBottomLeft},
           Case{7, 20, 0, kHitFrameLeft},
           Case{6, 22, 0, 1},
           Case{8, 29, 0, 3},
           Case{10, 22, 0, 0},
       }) {
    EXPECT_EQ(box->HitTest(c.row, c.col), c.closed) << c.row << "," << c.col;
    box->Open();
    EXPECT_EQ(box->HitTest(c.row, c.col), c.open) << c.row << "," << c.col;
    box->CLOSE();
  }
  auto plain = _LISTBOX_(12, 20, 16, 30, 1, kinds);
  EXPECT_EQ(plain->HitTest(14, 30), kHitFrameRight);
  EXPECT_EQ(plain->HitTest(12, 20), kHitFrameTopLeft);
  EXPECT_EQ(plain->HitTest(13, 25), 1);
}

TEST_F(ListBoxTest, ScrollBarCodesMoveTheTopItem) {
  // Ten rows in a window of four: the top item runs from 1 to 7.
  auto box = _LISTBOX_(5, 10, 10, 20, 1, numbers(), {}, {}, {}, {}, {}, false, true);
  ASSERT_NE(box->vScroll(), nullptr);
  EXPECT_EQ(box->HitTest(7, 20), kScrollThumbDrag);
  EXPECT_EQ(box->HitTest(8, 20), kScrollBlockInc);
  struct Step {
    int code, top;
  };
  for (const Step& s : {Step{kScrollUnitInc, 2}, Step{kScrollBlockInc, 6}, Step{kScrollBlockInc, 7},
                        Step{kScrollUnitInc, 7}, Step{kScrollUnitDec, 6}, Step{kScrollBlockDec, 2},
                        Step{kScrollUnitDec, 1}, Step{kScrollUnitDec, 1}}) {
    box->Scroll(s.code);
    EXPECT_EQ(box->nTopItem(), s.top) << s.code;
    EXPECT_EQ(cells(6, 11, 5), "sor " + std::to_string(s.top)) << s.code;
  }
  EXPECT_EQ(box->Value, 1);  // scrolling moves the window, not the choice

  // Drag the thumb from its first track row to the last: the list ends at the bottom.
  backend().mouse(K_LBUTTONDOWN, 7, 20, true);
  EXPECT_EQ(rt::term::terminal().input().inkey(), K_LBUTTONDOWN);
  backend().mouse(K_MOUSEMOVE, 8, 20, true);
  backend().mouse(K_LBUTTONUP, 8, 20);
  box->Scroll(box->HitTest(7, 20));
  EXPECT_EQ(box->nTopItem(), 7);
  EXPECT_EQ(cells(9, 11, 6), "sor 10");
  EXPECT_EQ(box->HitTest(7, 20), kScrollBlockDec);
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(ListBoxTest, SelectionKeepsTheItemVisible) {
  auto box = _LISTBOX_(5, 10, 10, 20, 9, numbers());
  EXPECT_EQ(box->nTopItem(), 6);
  EXPECT_EQ(cells(9, 11, 5), "sor 9");
  box->SELECT(2);
  EXPECT_EQ(box->nTopItem(), 2);
  box->SetTopItem(40);
  EXPECT_EQ(box->nTopItem(), 7);
}

TEST_F(ListBoxTest, ItemsAddedInsertedAndDeleted) {
  auto empty = _LISTBOX_(5, 10, 9, 25, 1, {});
  EXPECT_TRUE(empty->TypeOut());
  EXPECT_EQ(empty->Value, 0);

  auto box = _LISTBOX_(5, 10, 9, 25, 3, kinds);
  EXPECT_FALSE(box->TypeOut());
  box->InsItem(1, "Adó"_852, "A");
  box->InsItem(9, "never");
  EXPECT_EQ(box->ItemCount(), 4);
  EXPECT_EQ(box->GetText(1), "Adó"_852);
  box->SELECT(4);
  box->DelItem(4);
  EXPECT_EQ(box->Value, 3);
  EXPECT_EQ(box->TextValue, "F");
  EXPECT_FALSE(box->GetData(9).has_value());
  box->replaceAllItems({"egy", "ketto"});
  EXPECT_EQ(box->ItemCount(), 2);
  EXPECT_EQ(box->Value, 0);
  EXPECT_EQ(box->GetItem(2)->value(), "ketto");
}

TEST_F(ListBoxTest, DropDownOpensOverTheScreenAndCloseRestoresIt) {
  screen().say(6, 22, "beneath");
  auto box = _LISTBOX_(4, 20, 9, 30, 3, kinds, {}, {}, {}, {}, {}, true);
  EXPECT_FALSE(box->ISOPEN);
  box->SetFocus();  // a drop-down list opens when it takes focus
  EXPECT_TRUE(box->ISOPEN);
  EXPECT_EQ(cells(6, 20, 11), "│Bank     │");
  box->FindText("e", 0, false);
  box->Open(true);  // already open: the search stays
  EXPECT_EQ(box->SearchText, "e");
  box->KillFocus();
  EXPECT_FALSE(box->ISOPEN);
  EXPECT_EQ(cells(6, 20, 11), "  beneath  ");
  EXPECT_EQ(cells(4, 20, 11), "Export    ▼");
}

}  // namespace
}  // namespace framework
