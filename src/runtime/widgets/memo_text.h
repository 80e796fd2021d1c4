// Memo texts as the editor and the lists see them: hard lines, word wrap at a
// width, and the soft line breaks (byte 141 + LF) that a wrapped save leaves in them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt::widgets {

//! The soft line break an editor with word wrap stores where it wrapped.
inline constexpr std::string_view kSoftBreak = "\x8D\n";
//! The hard line break of memo texts.
inline constexpr std::string_view kHardBreak = "\r\n";

//! The text without its soft breaks: the wrapped words join again.
std::string remove_soft_breaks(std::string_view text);

//! The hard lines of a text (soft breaks removed). A break is CR LF or a lone
//! LF; a break at the very end does not start another line; "" has no lines.
std::vector<std::string> hard_lines(std::string_view text);

//! One wrapped screen line: a slice [begin, end) of its hard line. A wrap
//! keeps the blank it broke at on the end of the upper slice, so the slices of
//! a hard line joined give it back.
struct WrappedLine {
  int hard = 0;   //!< index of the hard line
  int begin = 0;  //!< byte offsets in the hard line
  int end = 0;
};

//! Wraps one hard line at `width` columns: at the last blank that fits, or in
//! the middle of a word longer than the width. An empty line gives one slice.
std::vector<WrappedLine> wrap_line(std::string_view line, int width, int hard_index = 0);

//! Wraps every hard line.
std::vector<WrappedLine> wrap_lines(const std::vector<std::string>& lines, int width);

//! The wrapped screen lines of a text as text, trailing blanks kept.
std::vector<std::string> wrapped_text(std::string_view text, int width);

//! MLCOUNT(): the number of screen lines the text wraps to at `width`.
int memo_line_count(std::string_view text, int width);

//! Joins hard lines with CR LF; with `soft_breaks`, a soft break is put at
//! every wrap at `width`, as a wrapping editor saves.
std::string join_lines(const std::vector<std::string>& lines, int width, bool soft_breaks);

}  // namespace rt::widgets
