#include "runtime/term/backend.h"

#include <algorithm>

#include "runtime/core/codepage_tables.h"

namespace rt::term {
namespace {

// The PC glyphs of the control bytes, as the text screens of old showed them.
constexpr char32_t kControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

}  // namespace

Deadline::Deadline(std::chrono::milliseconds timeout)
    : forever_(timeout == Backend::kForever),
      end_(forever_ ? std::chrono::steady_clock::time_point::max() : std::chrono::steady_clock::now() + timeout) {}

std::chrono::milliseconds Deadline::left() const {
  if (forever_) return Backend::kForever;
  const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
  return std::max(std::chrono::milliseconds(0), rest);
}

char32_t cell_glyph(unsigned char ch) {
  if (ch < 32) return kControlGlyphs[ch];
  if (ch == 127) return U'\u2302';
  // The soft hyphen has no width on many terminals, which would shift the
  // rest of the row: show it as the hyphen it stands for.
  if (ch == 0xF0) return U'-';
  return core::tables::k852_unicode[ch];
}

std::string glyphs_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    const char32_t cp = cell_glyph(static_cast<unsigned char>(c));
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace rt::term
