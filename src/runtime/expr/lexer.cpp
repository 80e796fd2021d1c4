/*
 * Turns the source into a flat list of tokens in one pass from left to right, the first character
 * of each deciding how the rest is read. The list closes with an end token even for blank source,
 * so a reader has a current token at every point. Input that fits no token leaves through
 * throw_syntax with its 1-based position, and describe() words a token for such messages.
 */
#include "runtime/expr/lexer.h"

#include <fmt/format.h>

#include "runtime/core/error.h"
#include "runtime/core/numfmt.h"

namespace rt::expr {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

// Folds only a to z, by subtracting 32 ('t' is 116, 'T' is 84); bytes outside ASCII have to match
// exactly.
bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The dotted words: .T. .F. .Y. .N. .AND. .OR. .NOT. `word` is what stands between the dots.
bool dotted_word(std::string_view word, Token& t) {
  struct Entry {
    std::string_view word;
    Tok kind;
    bool logical;
  };
  // .NOT. gets the same kind as "!", so the parser has one negation token to handle. The logical
  // flag carries meaning only in the rows of kind Tok::logical.
  static constexpr Entry kWords[] = {
      {"T", Tok::logical, true},  {"Y", Tok::logical, true}, {"F", Tok::logical, false},
      {"N", Tok::logical, false}, {"AND", Tok::and_, false}, {"OR", Tok::or_, false},
      {"NOT", Tok::bang, false},
  };
  for (const auto& e : kWords) {
    if (!same_word(word, e.word)) continue;
    t.kind = e.kind;
    t.logical = e.logical;
    return true;
  }
  return false;
}

}  // namespace

void throw_syntax(std::size_t pos, std::string_view what) {
  core::Error e;
  e.code = core::ErrorCode::syntax;
  e.description = fmt::format("Syntax error at {}: {}", pos, what);
  throw core::RuntimeError(std::move(e));
}

std::string describe(const Token& t) {
  switch (t.kind) {
    case Tok::end: return "end of expression";
    case Tok::text: return fmt::format("\"{}\"", t.text);
    default: return fmt::format("'{}'", t.text);
  }
}

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = s.size();
  // Past the end this yields '\0', which is no digit, name character or point, so the scanning
  // loops below stop there without a bounds check of their own.
  auto at = [&](std::size_t k) { return k < n ? s[k] : '\0'; };
  while (true) {
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    Token t;
    t.pos = i + 1;
    if (i >= n) {
      out.push_back(std::move(t));
      return out;
    }
    const std::size_t start = i;
    const char c = s[i];
    // A point belongs to a number only when a digit follows it: .5 is a number, while 1.AND.2
    // gives 1, the dotted word and 2.
    if (is_digit(c) || (c == '.' && is_digit(at(i + 1)))) {
      while (is_digit(at(i))) ++i;
      if (at(i) == '.' && is_digit(at(i + 1))) {
        ++i;
        while (is_digit(at(i))) ++i;
      }
      const auto parsed = core::val(s.substr(start, i - start));
      t.kind = Tok::number;
      t.number = parsed.value;
      t.decimals = parsed.decimals;
    } else if (c == '"' || c == '\'') {
      // The text runs to the next quote of the same kind and there is no escape, so a text holding
      // one kind of quote must be written in the other.
      const std::size_t close = s.find(c, i + 1);
      if (close == std::string_view::npos) throw_syntax(t.pos, "unclosed quote");
      t.kind = Tok::text;
      t.text = std::string(s.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (is_name_start(c)) {
      while (is_name_char(at(i))) ++i;
      t.kind = Tok::name;
    } else if (c == '.') {
      std::size_t k = i + 1;
      while (is_name_start(at(k))) ++k;
      if (at(k) != '.' || !dotted_word(s.substr(i + 1, k - i - 1), t))
        throw_syntax(t.pos, "unknown word after '.'");
      i = k + 1;
    } else {
      struct Op {
        std::string_view text;
        Tok kind;
      };
      // Longest first, so "==" is not read as two "=".
      static constexpr Op kOps[] = {
          {"->", Tok::arrow},       {"**", Tok::power},      {"==", Tok::exact},   {"!=", Tok::not_equal},
          {"<>", Tok::not_equal},   {"<=", Tok::less_equal}, {">=", Tok::greater_equal},
          {"(", Tok::lparen},       {")", Tok::rparen},      {",", Tok::comma},    {"+", Tok::plus},
          {"-", Tok::minus},        {"*", Tok::star},        {"/", Tok::slash},    {"%", Tok::percent},
          {"^", Tok::power},        {"=", Tok::equal},       {"#", Tok::not_equal}, {"<", Tok::less},
          {">", Tok::greater},      {"$", Tok::dollar},      {"!", Tok::bang},
      };
      const Op* found = nullptr;
      for (const auto& op : kOps) {
        // Near the end of the source substr returns a shorter piece, which fails to equal a longer
        // operator instead of reading too far.
        if (s.substr(i, op.text.size()) == op.text) {
          found = &op;
          break;
        }
      }
      if (!found) {
        // As an unsigned value a byte above 127 is reported as 128 to 255 rather than as a
        // negative number.
        const auto byte = static_cast<unsigned char>(c);
        throw_syntax(t.pos, byte >= 32 && byte < 127 ? fmt::format("unexpected character '{}'", c)
                                                     : fmt::format("unexpected byte {}", byte));
      }
      t.kind = found->kind;
      i += found->text.size();
    }
    // A text token already has its contents without the quotes; the other kinds keep their
    // spelling as written, which names and describe() depend on.
    if (t.kind != Tok::text) t.text = std::string(s.substr(start, i - start));
    out.push_back(std::move(t));
  }
}

}  // namespace rt::expr
