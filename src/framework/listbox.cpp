// The list box of form fields: a framed list or a one-line drop-down field that
// opens into one, with incremental search, mouse hits, a scroll bar and `changed`.
#include "framework/listbox.h"

#include <algorithm>

#include "framework/boxchar.h"
#include "framework/cells.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/term/colour.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace framework {

namespace {

using rt::term::screen;

using rt::term::Attr;



// The scroll bar's characters: arrows, track and thumb (code page 852).
constexpr unsigned char kArrowUp = 0x1E;
constexpr unsigned char kArrowDown = 0x1F;
constexpr unsigned char kTrack = 0xB0;
constexpr unsigned char kThumb = 0xFE;

bool starts_with(std::string_view text, std::string_view prefix, bool case_sensitive) {
  if (text.size() < prefix.size()) return false;
  const auto head = text.substr(0, prefix.size());
  return case_sensitive ? head == prefix : rt::core::lower(head) == rt::core::lower(prefix);
}

// Nothing is trimmed here; a caller that wants trailing blanks ignored, as FindText does, trims
// first.
bool same_text(std::string_view a, std::string_view b, bool case_sensitive) {
  return case_sensitive ? a == b : rt::core::lower(a) == rt::core::lower(b);
}

// The default colours, or colours built from the current setting when the
// program changed it from plain W/N.
std::string default_colours() {
  auto& s = screen();
  if (s.colour_pair(1) == rt::term::kDefaultAttr) return "W/N,W+/N,W+/N,N/W,W/N,W/N,W+/N,W/N";
  const auto pair = [&](int n) { return rt::term::colour_text(s.colour_pair(n)); };
  // The order is that of ColorSpec, not of the screen's pairs: both unfocused item colours come
  // from pair 5, the focused list from 1 and its current item from 2, the frame from 3, the
  // caption from 1, its hot letter from 4 and the style character from 1.
  return pair(5) + "," + pair(5) + "," + pair(1) + "," + pair(2) + "," + pair(3) + "," + pair(1) + "," + pair(4) +
         "," + pair(1);
}

}  // namespace

// Only the first "&" goes, the same one say_caption looks for; a later one is shown as text.
std::string caption_text(std::string_view caption) { return rt::core::strtran(caption, "&", "", 1, 1); }

void say_caption(int row, int col, std::string_view caption, Attr attr, Attr hot) {
  auto& s = screen();
  s.say(row, col, caption_text(caption), attr);
  // Once the "&" is dropped, the hot letter moves into its place, so the position of the "&" is
  // also the letter's column: in "Fi&le" it is 2, where the "l" of "File" stands.
  const auto amp = caption.find('&');
  if (amp != std::string_view::npos && amp + 1 < caption.size())
    s.put_char(row, col + static_cast<int>(amp), static_cast<unsigned char>(caption[amp + 1]), hot);
}

// ---- Scroll bar -----------------------------------------------------------------------------

int ListBoxScroll::thumb_row() const {
  const int track = end - start - 1;
  // Besides covering a track of one row or none, this keeps the division below from dividing by
  // zero when the whole list fits.
  if (track <= 1 || last_top <= 1) return start + 1;
  const int step = std::clamp(current, 1, last_top) - 1;
  // Scales the item step to the track and rounds to the nearest row. With start 5, end 11 and
  // last_top 9 the track has 5 rows; item 5 gives (4 * 4 + 4) / 8 = 2, row 8, and item 9 gives row
  // 10, the last above the arrow.
  return start + 1 + (step * (track - 1) + (last_top - 1) / 2) / (last_top - 1);
}

// The inverse of thumb_row, with the same rounding: in a bar from 5 to 11 with last_top 9, row 8
// gives 1 + (2 * 8 + 2) / 4 = 5. Rows beyond the track are clamped to its ends, so a drag that
// leaves the bar stops at the first or last position.
int ListBoxScroll::item_at(int row) const {
  const int track = end - start - 1;
  if (track <= 1 || last_top <= 1) return 1;
  const int step = std::clamp(row - start - 1, 0, track - 1);
  return 1 + (step * (last_top - 1) + (track - 1) / 2) / (track - 1);
}

int ListBoxScroll::hit_test(int row, int col) const {
  if (col != offset || row < start || row > end) return 0;
  if (row == start) return kScrollUnitDec;
  if (row == end) return kScrollUnitInc;
  const int thumb = thumb_row();
  if (row == thumb) return kScrollThumbDrag;
  return row < thumb ? kScrollBlockDec : kScrollBlockInc;
}

void ListBoxScroll::display(rt::term::Screen& s, Attr attr) const {
  if (end <= start) return;
  s.put_char(start, offset, kArrowUp, attr);
  for (int r = start + 1; r < end; ++r) s.put_char(r, offset, kTrack, attr);
  // A bar of two rows has no track, and thumb_row would then name the row of the down arrow.
  if (end - start > 1) s.put_char(thumb_row(), offset, kThumb, attr);
  s.put_char(end, offset, kArrowDown, attr);
}

// ---- The list box -------------------------------------------------------------------------------

HBListBox::HBListBox(int top, int left, int bottom, int right_col, bool drop_down)
    : hotbox(BOXCHAR("single")),
      coldBox(BOXCHAR("single")),
      ColorSpec(default_colours()),
      autoDropDown(drop_down),
      TOP(top),
      Left(left),
      BOTTOM(bottom),
      right(right_col),
      dropdown(drop_down) {
  ISOPEN = !drop_down;
}

// The string is parsed at each call, so a new ColorSpec takes effect at the next drawing.
Attr HBListBox::colour(int n) const { return rt::term::parse_colour_string(ColorSpec).pair(n); }

// The rows strictly between the two frame lines: from 5 to 10 a plain list shows 4 items, a
// drop-down list 3, because its frame starts one row lower.
int HBListBox::visible_rows() const { return std::max(0, BOTTOM - frame_top() - 1); }

void HBListBox::AddItem(std::string text, std::optional<std::string> data) {
  aItems.push_back(ListBoxItem(std::move(text)));
  aItems.back().data = std::move(data);
  if (aItems.size() == 1) TopItem = 1;
  sync_scroll();
}

// Item numbers count from 1 throughout, hence the n - 1 wherever the vector is reached.
void HBListBox::InsItem(int n, std::string text, std::optional<std::string> data) {
  if (n < 1 || n >= ItemCount()) return;
  ListBoxItem item(std::move(text));
  item.data = std::move(data);
  aItems.insert(aItems.begin() + (n - 1), std::move(item));
  sync_scroll();
}

void HBListBox::DelItem(int n) {
  if (n < 1 || n > ItemCount()) return;
  aItems.erase(aItems.begin() + (n - 1));
  const int count = ItemCount();
  // True only when the last item was current and has gone: of 3 items with Value 3, deleting one
  // leaves item 2 current. This goes through choose, so sBlock does not run and nothing is drawn.
  if (Value > count) {
    if (count > 0) {
      choose(count);
    } else {
      Value = 0;
      TextValue.clear();
      // Buffer keeps its kind, so a field bound to a number gets 0 and not an empty text.
      Buffer = Buffer.is_number() ? rt::core::Value::number(0) : rt::core::Value(TextValue);
    }
  }
  // The inner max keeps the clamp's bounds in order when the list has become empty.
  TopItem = std::clamp(TopItem, 1, std::max(1, count));
  sync_scroll();
}

// The vector must not be this list's own items(), as the clear comes before the copying. No item
// is current afterwards until the caller selects one.
void HBListBox::replaceAllItems(const std::vector<ListBoxItem>& items) {
  aItems.clear();
  Value = 0;
  TopItem = 1;
  for (const auto& item : items) AddItem(item.text, item.data);
}

// No value means either an index out of range or an item without data; GetItem tells the two
// apart.
std::optional<std::string> HBListBox::GetData(int n) const {
  if (n < 1 || n > ItemCount()) return std::nullopt;
  return aItems[n - 1].data;
}

std::optional<ListBoxItem> HBListBox::GetItem(int n) const {
  if (n < 1 || n > ItemCount()) return std::nullopt;
  return aItems[n - 1];
}

std::string HBListBox::GetText(int n) const { return n < 1 || n > ItemCount() ? std::string() : aItems[n - 1].text; }

void HBListBox::SetData(int n, std::optional<std::string> data) {
  if (n >= 1 && n <= ItemCount()) aItems[n - 1].data = std::move(data);
}

void HBListBox::SetItem(int n, ListBoxItem item) {
  if (n >= 1 && n <= ItemCount()) aItems[n - 1] = std::move(item);
}

void HBListBox::SetText(int n, std::string text) {
  if (n >= 1 && n <= ItemCount()) aItems[n - 1].text = std::move(text);
}

// Needs n within 1..count and does not check it; SELECT and DelItem make sure of it before
// calling.
void HBListBox::choose(int n) {
  Value = n;
  TextValue = aItems[n - 1].value();
  Buffer = Buffer.is_number() ? rt::core::Value::number(n) : rt::core::Value(TextValue);
}

// Scrolls by the least that brings the current item into view: with 4 rows from item 1, Value 6
// moves the top to 3, showing 3 to 6. At least one row is assumed, since with 0 the top would land
// past the current item.
void HBListBox::keep_visible() {
  const int rows = std::max(1, visible_rows());
  if (Value > 0 && Value < TopItem) TopItem = Value;
  if (Value >= TopItem + rows) TopItem = Value - rows + 1;
  sync_scroll();
}

// The bar holds copies of the list's figures, so whatever changes the items, the rows or TopItem
// must end here. With 10 items and 4 rows the last top is 7; a list that fits gives 1.
void HBListBox::sync_scroll() {
  if (!vScrolls) return;
  vScrolls->total = ItemCount();
  vScrolls->last_top = std::max(1, ItemCount() - visible_rows() + 1);
  vScrolls->current = TopItem;
}

int HBListBox::SELECT(int position) {
  if (position < 1 || position > ItemCount()) return Value;
  choose(position);
  keep_visible();
  DISPLAY();
  // Runs last, so the block sees the new Value, TextValue and Buffer. A block that itself selects
  // comes back through here, and the Value returned is the one it leaves.
  if (sBlock) sBlock(*this);
  return Value;
}

int HBListBox::SELECT(std::string_view value) {
  for (int i = 1; i <= ItemCount(); ++i)
    if (aItems[i - 1].value() == value) return SELECT(i);
  return Value;
}

void HBListBox::NextItem() {
  ClearSearch();
  if (!HasFocus || aItems.empty()) return;
  // On the last item this selects it again, so sBlock still runs.
  SELECT(std::min(Value + 1, ItemCount()));
}

void HBListBox::PrevItem() {
  ClearSearch();
  if (!HasFocus || aItems.empty()) return;
  SELECT(Value <= 1 ? 1 : Value - 1);
}

// Finds but does not select: the caller passes the index on to SELECT. The search text grows only
// on a hit, so a character that matches nothing is dropped and the search so far stays.
int HBListBox::FindText(std::string_view character, int start, bool case_sensitive, bool exact) {
  if (character.empty()) {
    if (!SearchText.empty()) SearchText.pop_back();
    DISPLAY();
    return Value;
  }
  const int count = ItemCount();
  if (count == 0) return 0;
  std::string wanted = SearchText + std::string(case_sensitive ? character : rt::core::lower(character));
  // A longer search may still fit the current item, so it starts there; a first character starts
  // one further on, so that it moves to the next match.
  if (start < 1 || start > count) start = SearchText.empty() ? Value + 1 : Value;
  if (start < 1 || start > count) start = 1;
  for (int k = 0; k < count; ++k) {
    // Wraps round so that each item is tried once: with 5 items and start 4 the order is 4, 5, 1,
    // 2, 3.
    const int i = (start - 1 + k) % count + 1;
    const std::string& text = aItems[i - 1].text;
    const bool hit = exact ? same_text(rt::core::rtrim(text), wanted, case_sensitive)
                           : starts_with(text, wanted, case_sensitive);
    if (hit) {
      SearchText = std::move(wanted);
      DISPLAY();
      return i;
    }
  }
  return 0;
}

// Unlike FindText it neither uses nor changes the search text, and draws nothing.
int HBListBox::FindData(std::string_view value, int start, bool case_sensitive, bool exact) const {
  const int count = ItemCount();
  if (count == 0) return 0;
  if (start < 1 || start > count) start = 1;
  for (int k = 0; k < count; ++k) {
    const int i = (start - 1 + k) % count + 1;
    const std::string& data = aItems[i - 1].value();
    if (exact ? same_text(data, value, case_sensitive) : starts_with(data, value, case_sensitive)) return i;
  }
  return 0;
}

// Compares contents, not indexes: moving to an identical item is no change, while editing the
// current item's text is. It still answers after focus is lost, until the next SetFocus takes a
// new starting item.
bool HBListBox::changed() const { return old_item_set_ && GetItem(Value) != oldItem; }

void HBListBox::SetFocus() {
  if (HasFocus) return;
  HasFocus = true;
  nCursor = screen().set_cursor(rt::term::CursorShape::none);
  DISPLAY();
  if (fBlock) fBlock(*this);
  // Taken after fBlock, so a selection made by that block counts as the starting state and not as
  // a change.
  oldItem = GetItem(Value);
  old_item_set_ = true;
  if (dropdown && autoDropDown && !ISOPEN) Open();
}

void HBListBox::KillFocus() {
  if (!HasFocus) return;
  // Cleared first, so that fBlock and the drawing below already see the list without focus.
  HasFocus = false;
  if (fBlock) fBlock(*this);
  if (dropdown && ISOPEN) CLOSE();
  DISPLAY();
  screen().set_cursor(nCursor);
}

void HBListBox::Open(bool keep_search) {
  if (!keep_search) ClearSearch();
  // Saved only on the way from closed to open; a second Open would otherwise save the list itself
  // as the background. The field's own line at TOP is not covered and so not saved.
  if (dropdown && !ISOPEN) aScreen = screen().save_region(TOP + 1, Left, BOTTOM, right);
  ISOPEN = true;
  DISPLAY();
}

void HBListBox::CLOSE() {
  // A plain list cannot be closed. The drop-down's line is not redrawn here; KillFocus does that
  // afterwards.
  if (!ISOPEN || !dropdown) return;
  if (aScreen) screen().restore_region(*aScreen);
  aScreen.reset();
  ISOPEN = false;
}

void HBListBox::DISPLAY() {
  auto& s = screen();
  rt::term::DispBatch batch(s);
  const Attr items = colour(HasFocus ? 3 : 1);
  const Attr current = colour(HasFocus ? 4 : 2);
  const int width = right - Left + 1;
  if (dropdown) {
    const std::string text = Value > 0 ? aItems[Value - 1].text : std::string();
    // While the list is open its current row carries the highlight, so the line takes the plain
    // item colour.
    const Attr line = HasFocus ? (ISOPEN ? colour(3) : colour(4)) : colour(2);
    // The text stops one column short, leaving the last one for the style character: from 10 to 20
    // it fills 10 to 19.
    s.say(TOP, Left, rt::core::padr(text, width - 1), line);
    s.put_char(TOP, right, static_cast<unsigned char>(Style.empty() ? ' ' : Style[0]), colour(8));
  }
  if (ISOPEN) {
    const int ft = frame_top();
    s.box(ft, Left, BOTTOM, right, HasFocus ? hotbox : coldBox, colour(5));
    const int rows = visible_rows();
    // A current item below the last row pulls the top down; one above the window is left out of
    // sight.
    if (Value >= TopItem + rows) TopItem = Value - rows + 1;
    sync_scroll();
    // Drawn after the frame, which would overwrite a bar standing on its right side.
    if (vScrolls) vScrolls->display(s, colour(5));
    const int inner = right - Left - 1;
    for (int k = 0; k < rows; ++k) {
      // Rows past the last item are written as blanks, which wipes what stood there before.
      const int i = TopItem + k;
      const std::string text = i <= ItemCount() ? aItems[i - 1].text : std::string();
      s.say(ft + 1 + k, Left + 1, rt::core::padr(text, inner), i == Value ? current : items);
    }
    // The typed part is laid over the start of the current item, and only while that item is in
    // view.
    if (!SearchText.empty() && Value >= TopItem && Value < TopItem + rows)
      s.say(ft + 1 + Value - TopItem, Left + 1, SearchText.substr(0, static_cast<size_t>(std::max(0, inner))),
            colour(5));
  }
  if (!cCaption.empty()) say_caption(CapRow, CapCol - 1, cCaption, colour(6), colour(7));
}

int HBListBox::HitTest(int row, int col) const {
  if (ISOPEN) {
    // The bar goes first because it may share the right frame column, which would otherwise answer
    // for its cells.
    if (vScrolls)
      if (const int code = vScrolls->hit_test(row, col)) return code;
    const int ft = frame_top();
    if (row >= ft && row <= BOTTOM && col >= Left && col <= right) {
      if (row == ft) return col == Left ? kHitFrameTopLeft : col == right ? kHitFrameTopRight : kHitFrameTop;
      if (row == BOTTOM)
        return col == Left ? kHitFrameBottomLeft : col == right ? kHitFrameBottomRight : kHitFrameBottom;
      if (col == Left) return kHitFrameLeft;
      if (col == right) return kHitFrameRight;
      // With top item 3 and the frame on row 5, row 7 is item 4. An empty row gives an index above
      // the count, which SELECT ignores.
      return TopItem + row - ft - 1;
    }
  }
  if (dropdown && row == TOP && col >= Left && col <= right) return col == right ? kHitDropButton : kHitDropText;
  if (!cCaption.empty() && row == CapRow && col >= CapCol - 1 && col < CapCol - 1 + len(caption_text(cCaption)))
    return kHitCaption;
  return 0;
}

// Moves the window only; the current item stays as it is. SetTopItem keeps each step within the
// list, so no case checks the ends.
void HBListBox::Scroll(int code) {
  const int rows = std::max(1, visible_rows());
  switch (code) {
    case kScrollThumbDrag: drag_thumb(); return;
    case kScrollUnitDec: SetTopItem(TopItem - 1); break;
    case kScrollUnitInc: SetTopItem(TopItem + 1); break;
    case kScrollBlockDec: SetTopItem(TopItem - rows); break;
    case kScrollBlockInc: SetTopItem(TopItem + rows); break;
    default: return;
  }
  DISPLAY();
}

void HBListBox::drag_thumb() {
  if (!vScrolls) return;
  auto& input = rt::term::terminal().input();
  // The thumb follows the mouse until the left button comes up.
  while (input.left_down()) {
    const int key = input.inkey();
    // The release is handled like a move, so the list ends where the button came up. Other keys
    // read during the drag are dropped.
    if (key == rt::term::K_MOUSEMOVE || key == rt::term::K_LBUTTONUP) {
      SetTopItem(vScrolls->item_at(input.mouse_row()));
      DISPLAY();
    }
    if (key == rt::term::K_LBUTTONUP) break;
  }
}

void HBListBox::SetTop(int top) {
  TOP = top;
  // The up arrow stands on the first item row, just under the frame, which a drop-down list has
  // one row lower.
  if (vScrolls) vScrolls->start = dropdown ? top + 2 : top + 1;
  sync_scroll();
}

void HBListBox::SetRight(int r) {
  right = r;
  if (vScrolls) vScrolls->offset = r;
}

void HBListBox::SetBottom(int bottom) {
  BOTTOM = bottom;
  if (vScrolls) vScrolls->end = bottom - 1;
  sync_scroll();
}

void HBListBox::SetCaption(std::string caption) {
  cCaption = std::move(caption);
  // Only a position still at 0, 0 is filled in, so one set beforehand is kept. CapCol counts from
  // 1 when drawn: with Left 20 and "Ne&v" it is 17, the text fills 16 to 18, and column 19 stays
  // blank before the box.
  if (CapCol == 0 && CapRow == 0) {
    CapRow = TOP;
    CapCol = Left - len(caption_text(cCaption));
  }
}

void HBListBox::SetDropDown(bool on) {
  if (on == dropdown) return;
  // Must come before the flag changes, since CLOSE does nothing for a plain list and the saved
  // screen would not be put back.
  if (!on && ISOPEN) CLOSE();
  dropdown = on;
  if (!on) ISOPEN = true;
  if (vScrolls) vScrolls->start = dropdown ? TOP + 2 : TOP + 1;
  sync_scroll();
}

void HBListBox::SetScroll(std::optional<ListBoxScroll> bar) {
  vScrolls = std::move(bar);
  // Overwrites the total, current and last_top the caller gave; only the bar's position is the
  // caller's to set.
  sync_scroll();
}

void HBListBox::SetTopItem(int n) {
  const int last_top = std::max(1, ItemCount() - visible_rows() + 1);
  TopItem = std::clamp(n, 1, last_top);
  sync_scroll();
}

std::shared_ptr<HBListBox> _LISTBOX_(int top, int left, int bottom, int right, int selected,
                                     const std::vector<ListBoxItem>& items, std::string_view caption,
                                     std::string_view message, std::string_view colour,
                                     HBListBox::Block focus_block, HBListBox::Block select_block, bool drop_down,
                                     bool scroll_bar) {
  auto box = std::make_shared<HBListBox>(top, left, bottom, right, drop_down);
  for (const auto& item : items) box->AddItem(item.text, item.data);
  if (!caption.empty()) {
    box->CapRow = top;
    box->CapCol = left - len(caption_text(caption));
    box->SetCaption(std::string(caption));
  }
  box->MESSAGE = std::string(message);
  if (!colour.empty()) box->ColorSpec = std::string(colour);
  // Both blocks are in place before the selection below, so sBlock already runs once for the
  // initial item, whereas fBlock waits for focus.
  box->fBlock = std::move(focus_block);
  box->sBlock = std::move(select_block);
  if (scroll_bar) box->SetScroll(ListBoxScroll{drop_down ? top + 2 : top + 1, bottom - 1, right});
  // Selecting draws: a field's list box shows from the start, as its GET would.
  box->SELECT(selected);
  return box;
}

}  // namespace framework
