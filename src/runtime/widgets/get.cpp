// The input field (GET): one variable edited through its picture in a buffer,
// with cursor, insert and overstrike, number and date editing, undo and display.
#include "runtime/widgets/get.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/term/screen.h"

namespace rt::widgets {

using core::Type;
using core::Value;

// Edits one variable through a text buffer. Focusing reads the variable and formats it under a
// mask, the editing calls work on that buffer, and assigning parses it back and stores the result.
// The cursor is a buffer index, while editing runs over an ascending list of the indexes that can
// be typed on, so mask literals are stepped over. Focus comes before any key, as it fills the
// type, the slots and the value that undo restores. Two flags steer typing: one empties the field
// at the next character, the other tells that the last place has been filled.
EditSettings& edit_settings() {
  static EditSettings settings;
  return settings;
}

namespace {

// The mask is matched to the buffer by index, so it must keep the layout of the displayed date.
// The nines give the slots 0-3, 5, 6, 8 and 9.
constexpr std::string_view kDateMask = "9999.99.99";

}  // namespace

Get::Get(int row, int col, Getter get, Setter set, std::string name, std::string picture)
    : row_(row), col_(col), get_(std::move(get)), set_(std::move(set)), name_(std::move(name)) {
  set_picture(std::move(picture));
}

// The raw text is kept beside the parsed picture because display without focus formats from the
// text. The buffer is not rebuilt here: a focused field keeps its mask and slots until
// build_buffer runs again.
void Get::set_picture(std::string picture) {
  picture_text_ = std::move(picture);
  pic_ = core::parse_picture(picture_text_);
}

std::string Get::read_var() const {
  std::string out = core::upper(name_);
  for (const int s : subscripts_) out += "[" + std::to_string(s) + "]";
  return out;
}

// ---- Buffer -------------------------------------------------------------------

void Get::build_buffer(const Value& v) {
  // The type follows the value just read, so a variable that changed its type is edited under the
  // new one.
  type_ = v.type();
  mask_.clear();
  point_ = -1;
  decimals_ = 0;
  switch (type_) {
    case Type::text:
      mask_ = pic_.mask;
      // The scroll width is dropped so that the buffer holds the whole text; visible_offset picks
      // the part on screen.
      buffer_ = core::transform_text(v.as_text(), [&] {
        core::Picture p = pic_;
        p.scroll_width = 0;
        return p;
      }());
      break;
    case Type::number: {
      mask_ = pic_.has_mask() ? pic_.mask : core::default_number_mask(v.as_number(), v.decimals());
      const auto point = mask_.find('.');
      if (point != std::string::npos) {
        point_ = static_cast<int>(point);
        // Counts the digit places behind the point: "999.99" gives point_ 3 and decimals_ 2.
        decimals_ = static_cast<int>(std::count_if(mask_.begin() + point, mask_.end(), core::is_number_slot));
      }
      core::Picture p;
      p.mask = mask_;
      p.european = pic_.european;
      buffer_ = core::transform_number(v.as_number(), decimals_, p);
      break;
    }
    case Type::date:
      mask_ = kDateMask;
      buffer_ = core::date_to_display(v.as_date());
      break;
    case Type::logical:
      mask_ = pic_.has_mask() ? pic_.mask : "L";
      buffer_ = core::transform_logical(v.as_bool(), [&] {
        core::Picture p;
        p.mask = mask_;
        return p;
      }());
      break;
    default:
      // Other types get no buffer and so no slots: typing does nothing and assign leaves the
      // variable alone.
      buffer_.clear();
      break;
  }
  find_slots();
}

// Needs type_, mask_ and buffer_ set already. Scanning left to right keeps slots_ sorted, which
// the binary searches elsewhere rely on.
void Get::find_slots() {
  slots_.clear();
  for (int i = 0; i < static_cast<int>(buffer_.size()); ++i) {
    if (mask_.empty() && type_ == Type::text) {
      slots_.push_back(i);
      continue;
    }
    if (i >= static_cast<int>(mask_.size())) break;
    const char m = mask_[i];
    const bool slot = type_ == Type::number  ? core::is_number_slot(m)
                      : type_ == Type::date ? m == '9'
                      : type_ == Type::logical ? (m == 'L' || m == 'Y' || m == 'l' || m == 'y' || m == '#')
                                               : core::is_template_char(m);
    if (slot) slots_.push_back(i);
  }
}

// Gives the first slot at or after the cursor, or the last one when the cursor is beyond it; -1
// means there are no slots. In a date, position 4 is a dot, so the answer is slot 4, at buffer
// index 5.
int Get::slot_index() const {
  const auto it = std::lower_bound(slots_.begin(), slots_.end(), pos_);
  if (it == slots_.end()) return slots_.empty() ? -1 : static_cast<int>(slots_.size()) - 1;
  return static_cast<int>(it - slots_.begin());
}

int Get::section_begin(int k) const {
  if (type_ != Type::number || point_ < 0 || slots_[k] < point_) return 0;
  return static_cast<int>(std::lower_bound(slots_.begin(), slots_.end(), point_) - slots_.begin());
}

// Keeps shifts on one side of the point. With "999.99" the slots are 0, 1, 2, 4, 5: k = 1 ends at
// slot 2, k = 3 at slot 4.
int Get::section_end(int k) const {
  const int last = static_cast<int>(slots_.size()) - 1;
  if (type_ != Type::number || point_ < 0 || slots_[k] > point_) return last;
  return static_cast<int>(std::lower_bound(slots_.begin(), slots_.end(), point_) - slots_.begin()) - 1;
}

// k must be a valid slot number. Signs and points are refused here for numbers, since type_char
// deals with them earlier.
bool Get::accepts(int k, unsigned char c) const {
  switch (type_) {
    case Type::number:
    case Type::date: return core::is_digit(c);
    case Type::logical: return core::slot_accepts(mask_[slots_[k]] == '#' ? 'L' : mask_[slots_[k]], c);
    default: return mask_.empty() ? c >= 32 : core::slot_accepts(mask_[slots_[k]], c);
  }
}

unsigned char Get::store(int k, unsigned char c) const {
  // Upper case is needed because buffer_value compares with 'T' and 'Y' only.
  if (type_ == Type::logical) return core::upper_char(c);
  if (type_ != Type::text) return c;
  return core::slot_store(mask_.empty() ? 'X' : mask_[slots_[k]], c, pic_.upper);
}

Value Get::buffer_value() const {
  switch (type_) {
    case Type::text:
      return Value(core::untransform_text(buffer_, pic_, original_.is_text() ? original_.as_text() : std::string()));
    case Type::number: {
      core::Picture p;
      p.european = pic_.european;
      double v = core::round_half_away(core::untransform_number(buffer_, p), decimals_);
      if (v == 0) v = 0;  // no minus zero: a cleared sign stores 0
      return Value::number(v, decimals_);
    }
    case Type::date: return Value::date(core::ctod(buffer_));
    case Type::logical: {
      // The first slot alone decides; a blank or any other letter counts as false.
      const char c = slots_.empty() ? 'F' : buffer_[slots_[0]];
      return Value(c == 'T' || c == 'Y');
    }
    default: return original_;
  }
}

bool Get::bad_date() const {
  if (type_ != Type::date) return false;
  // A date without a single digit is empty, not bad; only digits that ctod turns into 0 are
  // reported.
  const bool blank = std::none_of(buffer_.begin(), buffer_.end(), [](char c) { return core::is_digit(c); });
  return !blank && core::ctod(buffer_) == 0;
}

// ---- Focus ---------------------------------------------------------------------

void Get::set_focus() {
  original_ = var_get();
  build_buffer(original_);
  focus_ = true;
  changed_ = false;
  type_out_ = slots_.empty();
  pos_ = slots_.empty() ? 0 : slots_.front();
  offset_ = 0;
  // The first character typed into a number replaces it, while text does so only if the picture
  // asks. Moving the cursor first drops the flag and keeps the old content.
  clear_ = pic_.clear_on_key || type_ == Type::number;
  exit_state = ExitState::none;
}

// Does not store the buffer; an edit not yet assigned is no longer shown, as display reads the
// variable again.
void Get::kill_focus() {
  focus_ = false;
  clear_ = false;
  offset_ = 0;
}

void Get::assign() {
  if (type_ == Type::text || type_ == Type::number || type_ == Type::date || type_ == Type::logical)
    var_put(buffer_value());
}

void Get::undo() {
  // The variable is written too, because an edit may already have been assigned.
  var_put(original_);
  build_buffer(original_);
  changed_ = false;
  type_out_ = slots_.empty();
  pos_ = slots_.empty() ? 0 : slots_.front();
}

void Get::update_buffer() {
  // original_ stays as it was at focus, so undo still returns to that value. The new mask can be
  // shorter, hence the clamp.
  build_buffer(var_get());
  if (!slots_.empty()) pos_ = std::clamp(pos_, slots_.front(), slots_.back());
}

// ---- Editing ---------------------------------------------------------------------

void Get::advance(int k) {
  if (k + 1 < static_cast<int>(slots_.size())) {
    pos_ = slots_[k + 1];
    type_out_ = false;
  } else {
    type_out_ = true;  // the field is full; the cursor stays on the last place
  }
}

void Get::clear_buffer() {
  for (int i = 0; i < static_cast<int>(buffer_.size()); ++i) {
    // Thousands separators before the point are blanked along with the digits, but the decimal
    // point stays: "1,234.50" keeps only its point.
    const bool literal_comma = type_ == Type::number && buffer_[i] == (pic_.european ? '.' : ',') &&
                               (point_ < 0 || i < point_);
    if (literal_comma || std::binary_search(slots_.begin(), slots_.end(), i)) buffer_[i] = ' ';
  }
  // Needs at least one slot; type_char returns early when there is none.
  pos_ = slots_.front();
  clear_ = false;
  edited();
}

void Get::type_char(unsigned char c) {
  if (slots_.empty()) return;
  if (type_ == Type::number) {
    if (c == '.' || c == ',') {
      if (clear_) clear_buffer();
      to_dec_pos();
      return;
    }
    if (c == '-' || c == '+') {
      if (clear_) clear_buffer();
      const bool negative = buffer_.find('-') != std::string::npos;
      // A plus never adds a sign, it only removes a minus; a minus switches between the two.
      if (c == '-' || negative) toggle_sign();
      return;
    }
  }
  // Tested before clearing, so that a refused key does not wipe the field. Clearing moves the
  // cursor to the first slot, which may take other characters, hence the second test.
  if (!accepts(slot_index(), c)) return;
  if (clear_) {
    clear_buffer();
    if (!accepts(slot_index(), c)) return;
  }
  if (edit_settings().insert)
    insert(c);
  else
    overstrike(c);
}

void Get::insert(unsigned char c) {
  const int k = slot_index();
  if (k < 0) return;
  clear_ = false;
  // Copies from the end of the section backwards, so no character is overwritten before it is
  // moved. The last one drops out: 9 typed on the 2 of "123" gives "192".
  for (int j = section_end(k); j > k; --j) buffer_[slots_[j]] = buffer_[slots_[j - 1]];
  buffer_[slots_[k]] = static_cast<char>(store(k, c));
  edited();
  advance(k);
}

void Get::overstrike(unsigned char c) {
  const int k = slot_index();
  if (k < 0) return;
  clear_ = false;
  buffer_[slots_[k]] = static_cast<char>(store(k, c));
  edited();
  advance(k);
}

void Get::left() {
  const int k = slot_index();
  clear_ = false;
  type_out_ = false;
  if (k > 0) pos_ = slots_[k - 1];
}

void Get::right() {
  const int k = slot_index();
  clear_ = false;
  if (k >= 0 && k + 1 < static_cast<int>(slots_.size())) pos_ = slots_[k + 1];
}

void Get::home() {
  clear_ = false;
  type_out_ = false;
  if (!slots_.empty()) pos_ = slots_.front();
}

void Get::end() {
  clear_ = false;
  type_out_ = false;
  if (slots_.empty()) return;
  int last = -1;
  for (int k = 0; k < static_cast<int>(slots_.size()); ++k)
    if (buffer_[slots_[k]] != ' ') last = k;
  // Lands behind the last character that is not blank: slot 2 for "AB" in five places, the last
  // slot when the field is full, the first when it is blank.
  pos_ = slots_[std::min(last + 1, static_cast<int>(slots_.size()) - 1)];
}

void Get::word_right() {
  clear_ = false;
  type_out_ = false;
  const int size = static_cast<int>(buffer_.size());
  int i = pos_;
  while (i < size && buffer_[i] != ' ') ++i;
  while (i < size && buffer_[i] == ' ') ++i;
  if (i >= size) {
    end();
    return;
  }
  const auto it = std::lower_bound(slots_.begin(), slots_.end(), i);
  if (it != slots_.end()) pos_ = *it;
}

void Get::word_left() {
  clear_ = false;
  type_out_ = false;
  int i = pos_;
  // One step back first, so that from the start of a word the cursor reaches the word before: in
  // "ab cd" it goes from 3 to 0.
  if (i > 0) --i;
  while (i > 0 && buffer_[i] == ' ') --i;
  while (i > 0 && buffer_[i - 1] != ' ') --i;
  const auto it = std::lower_bound(slots_.begin(), slots_.end(), i);
  if (it != slots_.end()) pos_ = *it;
}

void Get::del() {
  const int k = slot_index();
  if (k < 0) return;
  clear_ = false;
  const int e = section_end(k);
  // Only the section closes up, so decimals never slide over the point: deleting the 1 of "123.45"
  // gives "23 .45".
  for (int j = k; j < e; ++j) buffer_[slots_[j]] = buffer_[slots_[j + 1]];
  buffer_[slots_[e]] = ' ';
  edited();
}

void Get::back_space() {
  const int k = slot_index();
  if (k < 0) return;
  if (type_out_) {  // the cursor stands behind the last character typed
    type_out_ = false;
    del();
    return;
  }
  if (k == 0) return;
  left();
  del();
}

void Get::del_word_right() {
  const int k = slot_index();
  if (k < 0) return;
  const int n = static_cast<int>(slots_.size());
  int j = k;
  while (j < n && buffer_[slots_[j]] != ' ') ++j;
  while (j < n && buffer_[slots_[j]] == ' ') ++j;
  // The cursor stays put while del pulls the rest in, so repeating it removes the word and the
  // blanks after it: "ab cd" from 0 takes three calls and leaves "cd".
  for (int i = std::max(j - k, 1); i > 0; --i) del();
}

void Get::del_word_left() {
  // Taken before word_left moves the cursor; the difference is the number of characters to delete.
  // Without slots both are -1 and nothing happens.
  const int k = slot_index();
  word_left();
  const int start = slot_index();
  for (int i = k - start; i > 0; --i) del();
}

void Get::del_end() {
  const int k = slot_index();
  if (k < 0) return;
  clear_ = false;
  for (int j = k; j < static_cast<int>(slots_.size()); ++j) buffer_[slots_[j]] = ' ';
  edited();
}

void Get::to_dec_pos() {
  if (type_ != Type::number || slots_.empty()) return;
  clear_ = false;
  // The sign is remembered apart from the value, since a zero cannot carry it through the
  // formatting.
  const bool negative = buffer_.find('-') != std::string::npos;
  core::Picture p;
  p.mask = mask_;
  p.european = pic_.european;
  const double v = std::fabs(core::untransform_number(buffer_, p));
  // Formatting the number afresh lines up digits typed from the left with the point.
  buffer_ = core::transform_number(negative ? -v : v, decimals_, p);
  if (negative && v == 0) toggle_sign();  // "-" typed before any digit
  edited();
  type_out_ = false;
  if (point_ < 0) {
    pos_ = slots_.back();
    return;
  }
  // The cursor goes to the first decimal: index 5 under "9999.99". If no slot follows the point,
  // it takes the last one.
  const auto it = std::lower_bound(slots_.begin(), slots_.end(), point_);
  pos_ = it != slots_.end() ? *it : slots_.back();
}

void Get::toggle_sign() {
  if (type_ != Type::number || slots_.empty()) return;
  clear_ = false;
  const auto minus = buffer_.find('-');
  if (minus != std::string::npos) {
    buffer_[minus] = ' ';
    edited();
    return;
  }
  // A mask that starts with the point has no place for a sign, and section_end(0) would then
  // answer for the decimals.
  const bool no_integer_part = point_ >= 0 && slots_.front() > point_;
  const int int_end = no_integer_part ? -1 : section_end(0);
  if (int_end < 0) return;
  int first_digit = -1;
  for (int k = 0; k <= int_end && first_digit < 0; ++k)
    if (core::is_digit(static_cast<unsigned char>(buffer_[slots_[k]]))) first_digit = k;
  if (first_digit < 0) {
    // No digit yet: the sign is typed where the cursor stands.
    const int k = std::min(slot_index(), int_end);
    buffer_[slots_[k]] = '-';
    edited();
    advance(k);
    return;
  }
  // Takes the nearest blank left of the first digit: "  12.00" becomes " -12.00". With no blank
  // there, the number stays unchanged.
  for (int k = first_digit - 1; k >= 0; --k) {
    if (buffer_[slots_[k]] == ' ') {
      buffer_[slots_[k]] = '-';
      edited();
      return;
    }
  }
}

std::string Get::copy_text() const {
  if (focus_) return core::alltrim(buffer_);
  return core::alltrim(core::transform(var_get(), picture_text_));
}

void Get::set_cursor_col(int screen_col) {
  if (slots_.empty()) return;
  clear_ = false;
  type_out_ = false;
  // Turns the screen column into a buffer index: a field at column 10 scrolled by 5 and clicked at
  // 12 gives 7. A literal there leads to the next slot.
  const int p = visible_offset() + screen_col - col_;
  const auto it = std::lower_bound(slots_.begin(), slots_.end(), p);
  pos_ = it != slots_.end() ? *it : slots_.back();
}

// ---- Display ------------------------------------------------------------------------

int Get::visible_offset() const {
  const int width = pic_.scroll_width;
  // Scrolls just far enough to show the cursor, and remembers the offset between calls although
  // the method is const. With width 10 and offset 0, position 12 gives offset 3.
  if (!focus_ || width <= 0 || static_cast<int>(buffer_.size()) <= width) return offset_ = 0;
  if (pos_ < offset_) offset_ = pos_;
  if (pos_ >= offset_ + width) offset_ = pos_ - width + 1;
  return offset_;
}

std::string Get::display_text() const {
  std::string shown;
  if (focus_) {
    const int width = pic_.scroll_width > 0 ? pic_.scroll_width : static_cast<int>(buffer_.size());
    shown = buffer_.substr(visible_offset(), width);
  } else {
    shown = core::transform(var_get(), picture_text_);
  }
  if (password_) {
    // Trailing blanks are left unmasked, so the stars show the typed length; blanks inside the
    // text are starred.
    const std::size_t typed = core::rtrim_view(shown).size();
    for (std::size_t i = 0; i < typed; ++i) shown[i] = '*';
  }
  return shown;
}

int Get::cursor_col() const { return col_ + pos_ - visible_offset(); }

bool Get::hit(int row, int col) const {
  // Measured on the text as displayed, so a scrolling field with focus answers only for its
  // visible width.
  return row == row_ && col >= col_ && col < col_ + static_cast<int>(display_text().size());
}

void Get::display(term::Screen& screen) const {
  // Without colours of its own the field takes pairs 5 and 2 of the screen; its own colour string
  // is read by pairs 1 and 2.
  term::Attr unselected = screen.colour_pair(5), selected = screen.colour_pair(2);
  if (!colour_.empty()) {
    const auto colour_set = term::parse_colour_string(colour_);
    unselected = colour_set.pair(1);
    selected = colour_set.pair(2);
  }
  screen.say(row_, col_, display_text(), focus_ ? selected : unselected);
  if (focus_) screen.set_pos(row_, cursor_col());
}

}  // namespace rt::widgets
