#include "runtime/term/colour.h"

#include <algorithm>
#include <cctype>

namespace rt::term {
namespace {

constexpr Attr kSlotDefaults[ColourSpec::kMaxPairs] = {
    make_attr(kWhite, kBlack), make_attr(kBlack, kWhite), make_attr(kBlack, kBlack),
    make_attr(kBlack, kBlack), make_attr(kBlack, kWhite), make_attr(kWhite, kBlack),
    make_attr(kWhite, kBlack), make_attr(kWhite, kBlack), make_attr(kWhite, kBlack),
};

constexpr const char* kLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

bool is_blank(std::string_view s) {
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

// One side of a pair: letters OR together (B 1, G 2, R 4, W 7, N 0), digits
// give a colour number; monochrome letters as documented in the header.
struct Side {
  int colour = 0;
  bool inverse = false;
};

Side read_side(std::string_view s) {
  Side side;
  int number = -1;
  for (char ch : s) {
    const int c = std::toupper(static_cast<unsigned char>(ch));
    if (std::isdigit(c)) {
      number = ((number < 0 ? 0 : number) * 10 + (c - '0')) % 16;  // the low 4 bits, without overflow
      continue;
    }
    switch (c) {
      case 'B':
        side.colour |= kBlue;
        break;
      case 'G':
        side.colour |= kGreen;
        break;
      case 'R':
        side.colour |= kRed;
        break;
      case 'W':
        side.colour |= kWhite;
        break;
      case 'U':
        side.colour |= kBlue;
        break;
      case 'I':
        side.inverse = true;
        break;
      default:
        break;  // N and X add nothing; '+', '*', blanks and unknown letters are read elsewhere or skipped
    }
  }
  if (number >= 0) side.colour = number;
  return side;
}

}  // namespace

Attr ColourSpec::pair(int n) const {
  if (n < 1 || n > kMaxPairs) n = 1;
  const auto& p = pairs[static_cast<size_t>(n - 1)];
  return p ? *p : kSlotDefaults[n - 1];
}

ColourSpec ColourSpec::over(const ColourSpec& base) const {
  ColourSpec out = base;
  for (int i = 0; i < kMaxPairs; ++i)
    if (pairs[static_cast<size_t>(i)]) out.pairs[static_cast<size_t>(i)] = pairs[static_cast<size_t>(i)];
  out.count = std::max(count, base.count);
  return out;
}

std::optional<Attr> parse_colour_pair(std::string_view text) {
  if (is_blank(text)) return std::nullopt;
  const auto slash = text.find('/');
  const std::string_view fg_text = text.substr(0, slash);
  const std::string_view bg_text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
  Side fg = read_side(fg_text);
  Side bg = read_side(bg_text);
  if (fg.inverse || bg.inverse) {
    fg.colour = kBlack;
    bg.colour = kWhite;
  }
  if (text.find('+') != std::string_view::npos) fg.colour |= kBright;
  if (text.find('*') != std::string_view::npos) bg.colour |= kBright;
  return make_attr(fg.colour, bg.colour);
}

ColourSpec parse_colour_string(std::string_view text) {
  ColourSpec pairs;
  if (text.empty()) return pairs;
  size_t start = 0;
  while (pairs.count < ColourSpec::kMaxPairs) {
    const auto comma = text.find(',', start);
    const auto piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    pairs.pairs[static_cast<size_t>(pairs.count)] = parse_colour_pair(piece);
    ++pairs.count;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return pairs;
}

Attr attr_of(std::string_view colours) { return parse_colour_string(colours).pair(1); }

std::string colour_text(Attr a) {
  std::string s = kLetters[attr_fg(a) & 7];
  if (attr_fg(a) & kBright) s += '+';
  s += '/';
  s += kLetters[attr_bg(a) & 7];
  if (attr_bg(a) & kBright) s += '*';
  return s;
}

std::string colour_text(const ColourSpec& pairs) {
  std::string s;
  for (int i = 0; i < pairs.count; ++i) {
    if (i > 0) s += ',';
    if (const auto& p = pairs.pairs[static_cast<size_t>(i)]) s += colour_text(*p);
  }
  return s;
}

}  // namespace rt::term
