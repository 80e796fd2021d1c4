// The list box of form fields: a framed list or a one-line drop-down field that
// opens into one, with incremental search, mouse hits, a scroll bar and `changed`.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/term/screen.h"

namespace framework {

// ---- What HitTest reports besides an item index ------------------------------------

inline constexpr int kHitFrameTopLeft = -1;
inline constexpr int kHitFrameTop = -2;
inline constexpr int kHitFrameTopRight = -3;
inline constexpr int kHitFrameRight = -4;
inline constexpr int kHitFrameBottomRight = -5;
inline constexpr int kHitFrameBottom = -6;
inline constexpr int kHitFrameBottomLeft = -7;
inline constexpr int kHitFrameLeft = -8;
inline constexpr int kHitCaption = -1025;     //!< the caption left of the box
inline constexpr int kHitDropText = -2049;    //!< the text of a drop-down's line
inline constexpr int kHitDropButton = -4097;  //!< the last column of a drop-down's line
// The scroll bar's own codes; Scroll takes the same codes as actions.
inline constexpr int kScrollThumbDrag = -3073;  //!< the thumb: drag it until the button is released
inline constexpr int kScrollUnitDec = -3074;    //!< the up arrow: one item up
inline constexpr int kScrollUnitInc = -3075;    //!< the down arrow: one item down
inline constexpr int kScrollBlockDec = -3076;   //!< the track above the thumb: one page up
inline constexpr int kScrollBlockInc = -3077;   //!< the track below the thumb: one page down

//! A caption as shown: without the "&" that marks its hot letter.
std::string caption_text(std::string_view caption);
//! Writes a caption at (row, col) in `attr` with its hot letter in `hot`.
void say_caption(int row, int col, std::string_view caption, rt::term::Attr attr, rt::term::Attr hot);

//! One row of a list box: the text shown and the value it stands for.
struct ListBoxItem {
  ListBoxItem(std::string text) : text(std::move(text)) {}  // NOLINT: a bare text is an item
  ListBoxItem(const char* text) : text(text) {}               // NOLINT
  ListBoxItem(std::string text, std::string data) : text(std::move(text)), data(std::move(data)) {}

  std::string text;                 //!< shown in the list
  std::optional<std::string> data;  //!< handed to the field; none: the text stands for it
  //! The data, or the text when there is none.
  const std::string& value() const { return data ? *data : text; }
  friend bool operator==(const ListBoxItem&, const ListBoxItem&) = default;
};

//! The vertical scroll bar of a list: an arrow on its first and last row, the
//! track between them and a thumb that stands for the first visible item.
struct ListBoxScroll {
  int start = 0;    //!< row of the up arrow
  int end = 0;      //!< row of the down arrow
  int offset = 0;   //!< its column
  int total = 0;    //!< the list's item count
  int current = 1;  //!< the first visible item
  int last_top = 1; //!< the largest first visible item (the list full at the bottom)

  //! The track row the thumb stands on.
  int thumb_row() const;
  //! The first visible item that a thumb on `row` stands for.
  int item_at(int row) const;
  //! One of the kScroll codes for a cell of the bar, 0 elsewhere.
  int hit_test(int row, int col) const;
  void display(rt::term::Screen& screen, rt::term::Attr attr) const;
};

class HBListBox {
 public:
  using Block = std::function<void(HBListBox&)>;

  //! A list over the rectangle; a drop-down list shows one line at `top` and
  //! opens below it, a plain list is open at once. `autoDropDown` = drop_down.
  HBListBox(int top, int left, int bottom, int right, bool drop_down = false);

  // ---- Items -------------------------------------------------------------------------
  //! Appends an item; the first one becomes the top item.
  void AddItem(std::string text, std::optional<std::string> data = std::nullopt);
  //! Inserts before item n (1 <= n < count); nothing otherwise.
  void InsItem(int n, std::string text, std::optional<std::string> data = std::nullopt);
  //! Removes item n, keeping Value, TextValue, Buffer and the top item within the new count.
  void DelItem(int n);
  void replaceAllItems(const std::vector<ListBoxItem>& items);
  //! Parts of item n; empty outside 1..count.
  std::optional<std::string> GetData(int n) const;
  std::optional<ListBoxItem> GetItem(int n) const;
  std::string GetText(int n) const;
  void SetData(int n, std::optional<std::string> data);
  void SetItem(int n, ListBoxItem item);
  void SetText(int n, std::string text);
  int ItemCount() const { return static_cast<int>(aItems.size()); }
  const std::vector<ListBoxItem>& items() const { return aItems; }

  // ---- Selection ----------------------------------------------------------------------
  //! Makes item `position` (1..count; anything else changes nothing) current,
  //! keeps it visible, redraws and runs sBlock; returns Value.
  int SELECT(int position);
  //! The same for the first item whose data (or text) equals `value`.
  int SELECT(std::string_view value);
  //! Clear the search and, with focus, select the next item (staying on the
  //! last) or the previous one (from none to the first, staying on the first).
  void NextItem();
  void PrevItem();
  //! Incremental search by one more character; an empty one removes the last
  //! character of the search. The index of the item found (Value after a
  //! removal), 0 when none. `start` 0: the current item, or the next one when
  //! the search text is empty.
  int FindText(std::string_view character, int start = 0, bool case_sensitive = true, bool exact = false);
  //! The first item from `start` (wrapping to the first) whose data (or text)
  //! begins with `value` (equals it when exact); 0 when none.
  int FindData(std::string_view value, int start = 1, bool case_sensitive = true, bool exact = false) const;
  //! No items: a form skips the field.
  bool TypeOut() const { return aItems.empty(); }
  void ClearSearch() { SearchText.clear(); }
  //! The current item differs in text or data from the one current when the
  //! field took focus.
  bool changed() const;

  // ---- Focus, opening, drawing ----------------------------------------------------------
  void SetFocus();
  void KillFocus();
  //! Saves the screen under the list and draws it open; the search text is
  //! cleared unless `keep_search`.
  void Open(bool keep_search = false);
  //! Puts back the screen under an open list.
  void CLOSE();
  void DISPLAY();
  //! What lies at a window position: an item index, a frame, scroll-bar,
  //! caption or drop-down code, 0 for nothing of the list.
  int HitTest(int row, int col) const;
  //! Runs a scroll-bar action (the kScroll codes).
  void Scroll(int code);

  // ---- Geometry and parts -----------------------------------------------------------------
  int nTop() const { return TOP; }
  int nLeft() const { return Left; }
  int nBottom() const { return BOTTOM; }
  int nRight() const { return right; }
  int nTopItem() const { return TopItem; }
  bool lDropDown() const { return dropdown; }
  const std::string& caption() const { return cCaption; }
  ListBoxScroll* vScroll() { return vScrolls ? &*vScrolls : nullptr; }
  void SetTop(int top);
  void SetRight(int r);
  void SetBottom(int bottom);
  //! The caption; its column defaults to left of the box.
  void SetCaption(std::string caption);
  //! A plain list stays open.
  void SetDropDown(bool on);
  //! Attaches a scroll bar (or removes it); its total follows the item count.
  void SetScroll(std::optional<ListBoxScroll> bar);
  //! First visible item, limited so that the list stays full.
  void SetTopItem(int n);
  //! Rows of items an open list shows.
  int visible_rows() const;

  // ---- State (named as the program's other controls name it) -------------------------------
  std::string ClassName = "LISTBOX";
  //! The value handed to the field: the item index while it holds a number,
  //! else the current item's data or text.
  rt::core::Value Buffer;
  int CapCol = 0;             //!< caption position
  int CapRow = 0;
  rt::core::Value Cargo;      //!< free slot of the program
  bool HasFocus = false;
  std::string MESSAGE;        //!< the field's hint text
  std::string TextValue;      //!< data or text of the current item
  std::string Style = "\x1F";  //!< its first character ends a drop-down's line (the down triangle)
  Block sBlock;               //!< run after each selection
  Block fBlock;               //!< run when focus is taken or dropped
  std::string hotbox;         //!< frame with focus
  std::string coldBox;        //!< frame without focus
  //! 1 items, 2 current item (both without focus), 3 items, 4 current item
  //! (with focus), 5 frame and search text, 6 caption, 7 its hot letter, 8 the style character.
  std::string ColorSpec;
  bool ISOPEN = false;
  int Value = 0;              //!< current item, 0 none
  std::string SearchText;     //!< typed so far (lower case in a case-insensitive search)
  bool autoDropDown = false;  //!< open when focus is taken

 private:
  rt::term::Attr colour(int n) const;
  int frame_top() const { return dropdown ? TOP + 1 : TOP; }
  //! Makes item n current without redrawing or running sBlock.
  void choose(int n);
  void keep_visible();
  void sync_scroll();
  void drag_thumb();

  std::vector<ListBoxItem> aItems;
  std::optional<ListBoxScroll> vScrolls;
  bool old_item_set_ = false;          // focus was taken at least once
  std::optional<ListBoxItem> oldItem;  // the item current then; none when there was none
  int TOP, Left, BOTTOM, right;
  int TopItem = 1;
  bool dropdown;
  std::string cCaption;
  std::optional<rt::term::SavedRegion> aScreen;  // under an open list
  rt::term::CursorShape nCursor = rt::term::CursorShape::normal;
};

//! A list box for a form field: items given as texts or {text, data}; the
//! caption goes left of the box; `scroll_bar` puts a bar on the right frame
//! side (one row lower for a drop-down list); item `selected` is selected.
std::shared_ptr<HBListBox> _LISTBOX_(int top, int left, int bottom, int right, int selected = 1,
                                     const std::vector<ListBoxItem>& items = {}, std::string_view caption = {},
                                     std::string_view message = {}, std::string_view colour = {},
                                     HBListBox::Block focus_block = {}, HBListBox::Block select_block = {},
                                     bool drop_down = false, bool scroll_bar = false);

}  // namespace framework
