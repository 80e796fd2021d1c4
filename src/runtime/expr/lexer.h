// Tokens of the xBase expression language: literals, names, operators and the
// dotted words (.T., .AND. ...), each with its 1-based position for error messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rt::expr {

enum class Tok {
  end,
  number,   //!< 12, 1.50, .5
  text,     //!< "..." or '...'
  logical,  //!< .T. .F. .Y. .N.
  name,     //!< a field, variable, alias or function name
  arrow,    //!< ->
  lparen,
  rparen,
  comma,
  plus,
  minus,
  star,
  slash,
  percent,
  power,     //!< ** or ^
  equal,     //!< =
  exact,     //!< ==
  not_equal, //!< != <> #
  less,
  less_equal,
  greater,
  greater_equal,
  dollar,   //!< $
  bang,     //!< ! and .NOT.
  and_,     //!< .AND.
  or_,      //!< .OR.
};

struct Token {
  Tok kind = Tok::end;
  std::size_t pos = 0;  //!< 1-based byte position in the source
  std::string text;     //!< the literal's contents, or the name as written
  double number = 0;
  int decimals = 0;     //!< digits written after the decimal point
  bool logical = false;
};

//! Splits `source` into tokens, the last one Tok::end; a character that starts
//! no token, an unclosed quote or an unknown dotted word is a syntax error.
std::vector<Token> tokenize(std::string_view source);

//! Throws the syntax error "Syntax error at <pos>: <what>" (ErrorCode::syntax).
[[noreturn]] void throw_syntax(std::size_t pos, std::string_view what);

//! The token's text as a reader would name it in an error message.
std::string describe(const Token& t);

}  // namespace rt::expr
