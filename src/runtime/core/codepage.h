// Code pages of the program: 852 inside (tables, screen, keys), 1250 where text
// meets Windows-style files, UTF-8 at the terminal, in XML and in zip names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rt::core {

enum class CodePage : std::uint8_t { cp852, cp1250 };

//! The character tables of one code page, indexed by byte.
struct CharTables {
  const char32_t* unicode;        //!< byte -> Unicode code point (U+FFFD where undefined)
  const unsigned char* upper;     //!< byte -> its upper-case byte, or itself
  const unsigned char* lower;     //!< byte -> its lower-case byte, or itself
  const unsigned char* unaccent;  //!< byte -> the ASCII letter without accent, or itself
  const unsigned char* cls;       //!< bit set of CharClass
};

enum CharClass : unsigned char { kAlpha = 1, kDigit = 2, kUpper = 4, kLower = 8 };

const CharTables& char_tables(CodePage cp);

// The run-time tables that ISALPHA, UPPER and the input pictures use; 852 unless
// the program switches them.
CodePage current_codepage();
void set_current_codepage(CodePage cp);

// Case and class through the 852 tables: index keys and UPPER always use 852,
// whatever the run-time switch says.
unsigned char upper_char(unsigned char c);
unsigned char lower_char(unsigned char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
std::string unaccent(std::string_view s);
bool is_alpha(unsigned char c);  // by the current run-time tables
bool is_digit(unsigned char c);
bool is_upper(unsigned char c);
bool is_lower(unsigned char c);

// The collation of index keys and text comparison: byte order, except that each
// Hungarian accented letter sorts right after its base letter.
unsigned char collation_weight(unsigned char c);
int collate(std::string_view a, std::string_view b);

// ---- Conversions ------------------------------------------------------------------------
// The one conversion policy of the program. Application code converts text between 852,
// 1250 and UTF-8 through these six functions and nothing else; the framework's OEMTOANSI,
// UTF8TOOEM and the like are their names, not other converters.
//
//   Rule 1: glibc iconv converts. The character tables above serve case, letter classes,
//           accents and collation; they are never a second converter.
//   Rule 2: a character the target lacks (a box-drawing byte on its way to 1250, a byte
//           1250 leaves undefined), a malformed or cut-off UTF-8 sequence, each becomes one
//           '?', and the text goes on after it: nothing is cut off or dropped silently.
//   Rule 3: from UTF-8 the target transliterates first ("€" becomes "EUR"); only what has no
//           transliteration becomes '?'.
std::string cp852_to_utf8(std::string_view s);
std::string utf8_to_cp852(std::string_view s);
std::string cp852_to_1250(std::string_view s);
std::string cp1250_to_852(std::string_view s);
std::string cp1250_to_utf8(std::string_view s);
std::string utf8_to_cp1250(std::string_view s);

//! What a converter does with a character it cannot convert.
enum class Unconvertible : std::uint8_t {
  replace,  //!< one '?' for it, then on (the program's policy, rule 2)
  stop,     //!< the result ends before it (the raw ICONV face of the library)
};

//! A converter between any two encodings iconv knows ("CP852", "UTF-8//TRANSLIT").
class Iconv {
 public:
  Iconv(std::string from, std::string to);
  ~Iconv();
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  //! Converts; an unconvertible or malformed sequence (a UTF-8 sequence as a whole) is
  //! handled as `bad` says.
  std::string convert(std::string_view in, Unconvertible bad = Unconvertible::replace) const;
  bool valid() const { return handle_ != reinterpret_cast<void*>(-1); }
  const std::string& from() const { return from_; }
  const std::string& to() const { return to_; }

 private:
  std::string from_, to_;
  void* handle_;
};

// Hex form of bytes (upper-case digits) and back; decoding stops at the first
// character that is no hex digit pair.
std::string hex_encode(std::string_view bytes);
std::string hex_decode(std::string_view hex);

}  // namespace rt::core
