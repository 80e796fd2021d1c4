// The xBase expression language: index keys, FOR conditions, filters, relations
// and stored formulas, compiled once against a Resolver and evaluated per record.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/expr/functions.h"
#include "runtime/expr/resolver.h"

namespace rt::expr {

//! The settings an evaluation runs under.
struct Settings {
  //! SET EXACT: on, text "=" compares both sides without their trailing blanks;
  //! off, the right side only has to be a prefix of the left ("abc" = "ab"), and
  //! an empty right side always matches. The program runs with it on.
  bool exact = true;
};

//! What an expression yields over a blank record: what an index needs to know
//! of its keys before there is any record.
struct ResultShape {
  core::Type type = core::Type::nil;
  int length = 0;    //!< bytes of a text; 8 for a number or a date, 1 for a logical
  int decimals = 0;  //!< of a number
};

//! The language. Literals: numbers (12, 1.50, .5; the digits after the point are
//! the decimals), "text" and 'text', .T. .F. .Y. .N., NIL. Names: fields,
//! alias->field, FIELD->field, M->variable, variables, function calls; an
//! omitted argument is NIL. Operators by precedence: unary + - (and ! inside an
//! operand); ** ^; * / %; + -; = == != <> # < <= > >= $; .NOT. !; .AND.; .OR.
//! Text + concatenates, text - moves the left side's trailing blanks to the end,
//! date +/- days, date - date gives days; division and % by zero give 0; $ is
//! "left occurs in right"; text order is the 852 collation; == is byte for byte.
//! Built-in functions: UPPER LOWER STR STRZERO VAL LEFT RIGHT SUBSTR TRIM RTRIM
//! LTRIM ALLTRIM EMPTY LEN SPACE REPLICATE PADR PADL PADC AT RAT DTOS DTOC STOD
//! CTOD DATE YEAR MONTH DAY DOW ROUND INT FLOOR CEILING ABS MIN MAX IIF IF
//! DELETED RECNO VALTYPE.
//!
//! A compiled expression. Its nodes keep their last text results for reuse, so
//! one expression runs one evaluation at a time: it is not for sharing between
//! threads, and evaluating it again from inside its own evaluation (through a
//! registered function) throws ErrorCode::internal. Move-only; a moved-from
//! expression may only be assigned to or destroyed.
class Expression {
 public:
  //! Compiles `source`: names are bound through `resolver` (fields of the
  //! current area first, then `alias->field`, then variables), functions are the
  //! built-in ones and those of `functions`. Throws core::RuntimeError: syntax
  //! errors (ErrorCode::syntax, "Syntax error at <pos>: ..."), unknown names
  //! (no_var), unknown fields of an alias (no_field), unknown functions
  //! (no_func), a built-in called with a wrong count of arguments (argument).
  static Expression compile(std::string_view source, Resolver& resolver,
                            const FunctionRegistry& functions = application_functions());

  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  ~Expression();

  //! The text it was compiled from, to be saved and compiled again.
  const std::string& source() const;
  //! The result type when the compiler can tell it (fields, literals, built-in
  //! functions); nullopt when only evaluation tells (variables, registered functions).
  std::optional<core::Type> type() const;
  //! The fields the result is made of, when nothing else goes into it: no variable, no
  //! function of the registry, none of DATE() RECNO() DELETED() DTOC() CTOD() (the clock, the
  //! record's number and flag, the date format). Each field once, as the resolver bound it;
  //! nullopt when something else goes in. Two records alike in these fields give the same
  //! result, so a caller that sees them alike may keep the result it has.
  const std::optional<std::vector<FieldRef>>& fields_read() const;

  //! Evaluates over the current record(s) of `resolver`, which must be the
  //! resolver it was compiled with or one that hands out the same FieldRefs.
  //! A type error throws core::RuntimeError (ErrorCode::argument) naming the
  //! operation ("+", "SUBSTR") with the arguments in their display form.
  core::Value evaluate(Resolver& resolver, const Settings& settings = {}) const;
  //! A FOR condition or filter: a result that is not logical is an argument error.
  bool evaluate_logical(Resolver& resolver, const Settings& settings = {}) const;
  //! An index key: replaces `out` with the text result, reusing its storage;
  //! a result that is not text is an argument error.
  void evaluate_text(Resolver& resolver, std::string& out, const Settings& settings = {}) const;

  //! Type, length and decimals of the result over a blank record: every field
  //! reads as its empty value (blanks of its width, 0, .F., the empty date),
  //! so no record is needed; variables and functions are evaluated as usual.
  ResultShape infer_type_and_length(Resolver& resolver, const Settings& settings = {}) const;

 private:
  struct Program;
  explicit Expression(std::unique_ptr<Program> program);
  std::unique_ptr<Program> program_;
};

}  // namespace rt::expr
