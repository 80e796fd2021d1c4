/*
 * Builds strings of box-drawing bytes from short letter codes, and answers letter, digit and
 * accent questions from the run time's character tables. BOXCHAR and SETCODEPAGE work with the run
 * time's current code page; the other functions use it only when the caller names none. A page
 * switch does not reach strings built earlier: they keep the bytes of the old page, so frames have
 * to be built again after it.
 */
#include "framework/boxchar.h"

#include <cctype>
#include <utility>

#include "runtime/core/codepage.h"
#include "runtime/core/error.h"

namespace framework {
namespace {

using rt::core::CodePage;

// One row gives the same drawing in both code pages. A character with a single spelling has an
// empty alias, which would equal an empty code, so a lookup must rule that out first.
struct BoxChar {
  std::string_view style;
  std::string_view code, alias;  // a corner or tee has two spellings: RD and DR
  unsigned char cp852;
  unsigned char cp1250;
};

// Windows-1250 has no box-drawing characters of its own; its column holds the
// bytes the program has always used for them there.
// clang-format off
constexpr BoxChar kBoxChars[] = {
    {"single", "H",  "",   0xC4, 0x81},
    {"single", "V",  "",   0xB3, 0x82},
    {"single", "RD", "DR", 0xDA, 0x83},
    {"single", "LD", "DL", 0xBF, 0x84},
    {"single", "RU", "UR", 0xC0, 0x88},
    {"single", "LU", "UL", 0xD9, 0x8B},
    {"single", "RV", "VR", 0xC3, 0x90},
    {"single", "LV", "VL", 0xB4, 0x91},
    {"single", "DH", "HD", 0xC2, 0x92},
    {"single", "UH", "HU", 0xC1, 0x93},
    {"single", "HV", "VH", 0xC5, 0x94},
    {"double", "H",  "",   0xCD, 0x96},
    {"double", "V",  "",   0xBA, 0x97},
    {"double", "RD", "DR", 0xC9, 0x98},
    {"double", "LD", "DL", 0xBB, 0x9B},
    {"double", "RU", "UR", 0xC8, 0xA1},
    {"double", "LU", "UL", 0xBC, 0xA2},
    {"double", "RV", "VR", 0xCC, 0xA4},
    {"double", "LV", "VL", 0xB9, 0xA6},
    {"double", "DH", "HD", 0xCB, 0xA8},
    {"double", "UH", "HU", 0xCA, 0xAC},
    {"double", "HV", "VH", 0xCE, 0xAD},
    {"shade",  "L",  "",   0xB0, 0xB8},
    {"shade",  "M",  "",   0xB1, 0xBD},
    {"shade",  "D",  "",   0xB2, 0xFF},
    {"full",   "U",  "",   0xDF, 0xB2},
    {"full",   "L",  "",   0xDC, 0xB4},
    {"full",   "F",  "",   0xDB, 0xB7},
};
// clang-format on

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because accented letters are bytes above 127, and a
  // negative char passed to toupper is undefined behaviour.
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view codepage_name(CodePage cp) { return cp == CodePage::cp852 ? "HU852" : "HUWIN"; }

std::optional<CodePage> codepage_of(std::string_view name) {
  // Names match in any letter case: "hu852" finds cp852.
  const auto n = upper_ascii(name);
  if (n == "HU852") return CodePage::cp852;
  if (n == "HUWIN") return CodePage::cp1250;
  return std::nullopt;
}

// The table of the named code page, or of the current one when none is named.
std::optional<CodePage> table_for(std::optional<std::string_view> code_page) {
  // An empty result means that a name was given and is unknown; callers must test for it before
  // they ask for tables.
  return code_page ? codepage_of(*code_page) : rt::core::current_codepage();
}

bool first_has_class(std::string_view text, std::optional<std::string_view> code_page, unsigned char cls) {
  const auto cp = table_for(code_page);
  if (!cp || text.empty()) return false;
  // The class byte is a set of bits, so one character can belong to several classes; only the
  // first byte of the text is looked at.
  return rt::core::char_tables(*cp).cls[static_cast<unsigned char>(text[0])] & cls;
}

bool is_code_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string BOXCHAR(std::string_view style, std::string_view codes) {
  std::string st = lower_ascii(style);
  bool known = false;
  for (const auto& b : kBoxChars) known = known || b.style == st;
  if (!known) st = "single";
  const bool oem = rt::core::current_codepage() == CodePage::cp852;

  std::string out;
  size_t i = 0;
  while (i < codes.size()) {
    // Lower-case letters separate codes too: in "h10" the h is skipped and "10" is left as a piece
    // without letters, which draws nothing.
    if (!is_code_char(codes[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < codes.size() && is_code_char(codes[i])) ++i;
    const std::string_view piece = codes.substr(start, i - start);
    size_t letters = 0;
    while (letters < piece.size() && piece[letters] >= 'A' && piece[letters] <= 'Z') ++letters;
    const std::string_view code = piece.substr(0, letters);
    // A code without digits is drawn once, while "H0" draws nothing because its count is read as
    // 0.
    size_t count = 1;
    if (letters < piece.size()) {
      count = 0;
      // The limit is tested before each digit, so at most five significant digits count: "H123456"
      // repeats 12345 times. Reading stops at the first letter after the digits, so "H3V" draws
      // three H and drops the V.
      for (size_t d = letters; d < piece.size() && piece[d] >= '0' && piece[d] <= '9' && count < 10000; ++d)
        count = count * 10 + static_cast<size_t>(piece[d] - '0');
    }
    for (const auto& b : kBoxChars)
      if (b.style == st && !code.empty() && (b.code == code || b.alias == code)) {
        out.append(count, static_cast<char>(oem ? b.cp852 : b.cp1250));
        break;
      }
  }
  return out;
}

std::string SETCODEPAGE(std::optional<std::string_view> name) {
  // Taken before the switch, so the caller can pass the result back later to restore the page.
  std::string previous(codepage_name(rt::core::current_codepage()));
  if (!name) return previous;
  const auto cp = codepage_of(*name);
  // The error is thrown before anything is set, so an unknown name leaves the current page in
  // force.
  if (!cp) {
    rt::core::Error e;
    e.code = rt::core::ErrorCode::argument;
    e.subsystem = "SETCP";
    e.subcode = 9999;
    e.description = "Unsupported CodePage";
    e.operation = "SETCODEPAGE";
    e.args = {std::string(*name)};
    throw rt::core::RuntimeError(std::move(e));
  }
  rt::core::set_current_codepage(*cp);
  return previous;
}

bool ISALPHA(std::string_view text, std::optional<std::string_view> code_page) {
  return first_has_class(text, code_page, rt::core::kAlpha);
}

bool ISDIGIT(std::string_view text, std::optional<std::string_view> code_page) {
  return first_has_class(text, code_page, rt::core::kDigit);
}

std::string BVT_UNACCENT(std::string_view text, std::optional<std::string_view> code_page) {
  const auto cp = table_for(code_page);
  std::string out(text);
  if (!cp) return out;
  const unsigned char* unaccent = rt::core::char_tables(*cp).unaccent;
  // One byte gives one byte, so the length of the text and its columns stay the same.
  for (auto& c : out) c = static_cast<char>(unaccent[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace framework
