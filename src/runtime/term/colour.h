// Colour attributes of the cell screen and the colour strings that name them
// ("W+/B,N/W,,GR+/N"): the only place where colour strings are read or written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt::term {

//! A cell's colour: foreground in the low 4 bits, background in the high 4 bits.
//! Bit 3 of each half is "bright" ("+" on the foreground, "*" on the background).
using Attr = std::uint8_t;

//! The eight base colours in the screen's own numbering; + kBright for the light ones.
enum Colour : std::uint8_t {
  kBlack = 0,    //!< N
  kBlue = 1,     //!< B
  kGreen = 2,    //!< G
  kCyan = 3,     //!< BG (also written GB)
  kRed = 4,      //!< R
  kMagenta = 5,  //!< RB
  kBrown = 6,    //!< GR (bright: yellow)
  kWhite = 7,    //!< W (light grey; bright: white)
  kBright = 8,
};

constexpr Attr make_attr(int fg, int bg) { return static_cast<Attr>((fg & 15) | ((bg & 15) << 4)); }
constexpr int attr_fg(Attr a) { return a & 15; }
constexpr int attr_bg(Attr a) { return (a >> 4) & 15; }

//! The attribute that the screen starts with: W/N.
inline constexpr Attr kDefaultAttr = make_attr(kWhite, kBlack);

//! Up to nine colour pairs, as a colour string gives them. The pairs are, by
//! convention: 1 standard, 2 selected, 3 border, 4 background, 5 unselected;
//! browses use all nine for their own roles.
struct ColourSpec {
  static constexpr int kMaxPairs = 9;
  //! The pairs as written; nullopt for an empty pair ("W/B,,N/W") or one not written.
  std::array<std::optional<Attr>, kMaxPairs> pairs{};
  //! How many pairs the string had, empty ones included (0 for an empty string).
  int count = 0;

  //! Pair n (1-based). An empty or missing pair gives the default of its slot:
  //! W/N, N/W, N/N, N/N, N/W for slots 1..5, W/N for 6..9; an n outside 1..9 gives pair 1.
  Attr pair(int n) const;
  //! These pairs with every empty or missing pair taken from `base` (how a new
  //! colour setting keeps the slots it does not name).
  ColourSpec over(const ColourSpec& base) const;
};

//! Reads one pair "fg/bg". Letters N B G R W combine (BG = GB = cyan, GR = brown,
//! RB = magenta); a number may stand for a colour (its low 4 bits count). "+" anywhere makes the
//! foreground bright, "*" anywhere (on either side of the slash) the background.
//! Monochrome letters: "U" (underline) is shown blue, "I" (inverse) is N/W,
//! "X" (blank) is N/N. Blanks and unknown characters are skipped; a missing
//! background is N. nullopt when the pair has nothing but blanks.
std::optional<Attr> parse_colour_pair(std::string_view text);

//! Reads a colour string of comma-separated pairs; pairs after the ninth are ignored.
ColourSpec parse_colour_string(std::string_view text);

//! The first pair of a colour string as an attribute (W/N when it has none): the
//! standard colour that a routine given one colour string draws with.
Attr attr_of(std::string_view colours);

//! The canonical text of one attribute: "W+/B", "R/GR*", "N/N".
std::string colour_text(Attr a);

//! The canonical text of a set of pairs: every written pair, empty ones as "" ("W/B,,N/W").
std::string colour_text(const ColourSpec& pairs);

}  // namespace rt::term
