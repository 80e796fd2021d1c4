/*
 * Builds the syntax tree by recursive descent over the token list: each precedence level has a
 * method that calls the next tighter one, from parse_or down to parse_primary, which starts again
 * at parse_or inside parentheses and call arguments. One cursor moves forward through the tokens
 * and looks one token ahead. Names are only recorded here, not looked up. Two limits share
 * kMaxDepth: one on the recursion of the descent, the other on the height of the tree built.
 */
#include "runtime/expr/parser.h"

#include <algorithm>
#include <utility>

#include "runtime/expr/lexer.h"

namespace rt::expr {

// Gives one spelling per operator, whatever the source used: != and # come back as <>, and ^ as
// **.
std::string_view op_name(Op op) {
  switch (op) {
    case Op::add: return "+";
    case Op::sub: return "-";
    case Op::mul: return "*";
    case Op::div: return "/";
    case Op::mod: return "%";
    case Op::power: return "**";
    case Op::equal: return "=";
    case Op::exact: return "==";
    case Op::not_equal: return "<>";
    case Op::less: return "<";
    case Op::less_equal: return "<=";
    case Op::greater: return ">";
    case Op::greater_equal: return ">=";
    case Op::contains: return "$";
    case Op::and_: return ".AND.";
    case Op::or_: return ".OR.";
    case Op::not_: return ".NOT.";
    case Op::negate: return "-";
    case Op::plus: return "+";
  }
  return "?";
}

namespace {

using SyntaxTree = std::unique_ptr<Syntax>;

class Parser {
 public:
  // The whole source is split first, so an unclosed quote at the end is reported before a grammar
  // error further left.
  explicit Parser(std::string_view source) : tokens_(tokenize(source)) {}

  SyntaxTree parse_all() {
    SyntaxTree n = parse_or();
    // Without this check "1 2" would parse as 1 and silently drop the rest; it throws at position
    // 3 instead.
    if (peek().kind != Tok::end) throw_syntax(peek().pos, "unexpected " + describe(peek()));
    return n;
  }

 private:
  // Counts the recursion of the descent: each level of parentheses, each
  // prefix operator and each call argument goes one deeper.
  class DepthGuard {
   public:
    DepthGuard(Parser& p) : p_(p) {
      // When this throws, the destructor does not run and depth_ stays raised; the exception ends
      // the whole parse, so the count is not read again.
      if (++p_.depth_ > kMaxDepth) throw_syntax(p_.peek().pos, "expression nested too deeply");
    }
    ~DepthGuard() { --p_.depth_; }

   private:
    Parser& p_;
  };

  const Token& peek() const { return tokens_[next_]; }
  // The cursor stops on the end token, which keeps peek() within the list however often this is
  // called. The returned reference outlives later calls, because tokens_ does not change after
  // construction.
  const Token& take() { return tokens_[next_ < tokens_.size() - 1 ? next_++ : next_]; }
  bool accept(Tok kind) {
    if (peek().kind != kind) return false;
    take();
    return true;
  }
  void expect(Tok kind, std::string_view what) {
    if (!accept(kind)) throw_syntax(peek().pos, std::string(what) + " expected, found " + describe(peek()));
  }

  static SyntaxTree make(Syntax::Kind kind, std::size_t pos) {
    auto n = std::make_unique<Syntax>();
    n->kind = kind;
    n->pos = pos;
    return n;
  }
  static SyntaxTree operation(Op op, std::size_t pos, SyntaxTree a, SyntaxTree b = nullptr) {
    auto n = make(b ? Syntax::Kind::binary : Syntax::Kind::unary, pos);
    n->op = op;
    // A chain such as a + b + c + d is parsed in a loop, so DepthGuard does not see it grow, yet
    // each operator puts the tree one level higher. The height is therefore limited here as well.
    // It has to be read before the operands are moved away below.
    n->height = 1 + std::max(a->height, b ? b->height : 0);
    if (n->height > kMaxDepth) throw_syntax(pos, "expression nested too deeply");
    n->args.push_back(std::move(a));
    if (b) n->args.push_back(std::move(b));
    return n;
  }

  // One level of left-associative binary operators.
  template <class Next>
  SyntaxTree binary_level(Next next, std::initializer_list<std::pair<Tok, Op>> ops) {
    // Each turn makes the tree so far the left operand of the next operator, so 10 - 3 - 2 becomes
    // (10 - 3) - 2.
    SyntaxTree left = (this->*next)();
    while (true) {
      const auto it = std::find_if(ops.begin(), ops.end(), [&](const auto& p) { return p.first == peek().kind; });
      if (it == ops.end()) return left;
      // Taken before the right side is parsed, since that moves the cursor; errors then point at
      // the operator itself.
      const std::size_t pos = take().pos;
      left = operation(it->second, pos, std::move(left), (this->*next)());
    }
  }

  SyntaxTree parse_or() { return binary_level(&Parser::parse_and, {{Tok::or_, Op::or_}}); }
  SyntaxTree parse_and() { return binary_level(&Parser::parse_not, {{Tok::and_, Op::and_}}); }
  // Sits above the comparisons, so .NOT. a = b negates the whole comparison. It calls itself for
  // the operand, which allows .NOT. .NOT. a.
  SyntaxTree parse_not() {
    if (peek().kind != Tok::bang) return parse_comparison();
    DepthGuard guard(*this);
    const std::size_t pos = take().pos;
    return operation(Op::not_, pos, parse_not());
  }
  SyntaxTree parse_comparison() {
    return binary_level(&Parser::parse_sum, {{Tok::equal, Op::equal},
                                             {Tok::exact, Op::exact},
                                             {Tok::not_equal, Op::not_equal},
                                             {Tok::less, Op::less},
                                             {Tok::less_equal, Op::less_equal},
                                             {Tok::greater, Op::greater},
                                             {Tok::greater_equal, Op::greater_equal},
                                             {Tok::dollar, Op::contains}});
  }
  SyntaxTree parse_sum() { return binary_level(&Parser::parse_product, {{Tok::plus, Op::add}, {Tok::minus, Op::sub}}); }
  SyntaxTree parse_product() {
    return binary_level(&Parser::parse_power, {{Tok::star, Op::mul}, {Tok::slash, Op::div}, {Tok::percent, Op::mod}});
  }
  // Powers group from the left like the other levels: 2 ** 3 ** 2 is (2 ** 3) ** 2, or 64, not
  // 512. Operands come from parse_unary, so -2 ** 2 is (-2) ** 2 and 2 ** -1 needs no parentheses.
  SyntaxTree parse_power() { return binary_level(&Parser::parse_unary, {{Tok::power, Op::power}}); }

  // A sign, or a "!" inside an operand ("x = !y"), binds tighter than any binary operator.
  SyntaxTree parse_unary() {
    const Tok kind = peek().kind;
    if (kind != Tok::minus && kind != Tok::plus && kind != Tok::bang) return parse_primary();
    DepthGuard guard(*this);
    const std::size_t pos = take().pos;
    const Op op = kind == Tok::minus ? Op::negate : kind == Tok::plus ? Op::plus : Op::not_;
    return operation(op, pos, parse_unary());
  }

  SyntaxTree parse_primary() {
    DepthGuard guard(*this);
    const Token& t = take();
    switch (t.kind) {
      case Tok::number: {
        auto n = make(Syntax::Kind::literal, t.pos);
        n->value = core::Value::number(t.number, t.decimals);
        return n;
      }
      case Tok::text: {
        auto n = make(Syntax::Kind::literal, t.pos);
        n->value = core::Value(t.text);
        return n;
      }
      case Tok::logical: {
        auto n = make(Syntax::Kind::literal, t.pos);
        n->value = core::Value(t.logical);
        return n;
      }
      case Tok::lparen: {
        // Parentheses leave no node of their own; the grouping survives only in the shape of the
        // tree.
        SyntaxTree inner = parse_or();
        expect(Tok::rparen, "')'");
        return inner;
      }
      case Tok::name: return parse_name(t);
      default: throw_syntax(t.pos, "unexpected " + describe(t));
    }
  }

  SyntaxTree parse_name(const Token& t) {
    // The part before the arrow is kept as written, and FIELD and M get no special treatment here:
    // they too become the alias of a field node.
    if (accept(Tok::arrow)) {
      const Token& field = take();
      if (field.kind != Tok::name) throw_syntax(field.pos, "field name expected after '->', found " + describe(field));
      auto n = make(Syntax::Kind::field, t.pos);
      n->alias = t.text;
      n->name = field.text;
      return n;
    }
    // The parenthesis alone decides: a name followed by "(" is a call, even if a field has the
    // same name.
    if (!accept(Tok::lparen)) {
      auto n = make(Syntax::Kind::name, t.pos);
      n->name = t.text;
      return n;
    }
    auto n = make(Syntax::Kind::call, t.pos);
    n->name = t.text;
    // F() has no arguments, whereas F(,) has two omitted ones: the loop below adds a NIL before
    // the comma and another before the closing parenthesis.
    if (accept(Tok::rparen)) return n;
    do {
      if (peek().kind == Tok::comma || peek().kind == Tok::rparen) {
        n->args.push_back(make(Syntax::Kind::literal, peek().pos));  // an omitted argument is NIL
      } else {
        n->args.push_back(parse_or());
      }
      // A call stands one level above its tallest argument; checking after each argument stops at
      // the first that is too tall.
      n->height = std::max(n->height, 1 + n->args.back()->height);
      if (n->height > kMaxDepth) throw_syntax(t.pos, "expression nested too deeply");
    } while (accept(Tok::comma));
    expect(Tok::rparen, "')'");
    return n;
  }

  std::vector<Token> tokens_;
  std::size_t next_ = 0;
  int depth_ = 0;
};

}  // namespace

std::unique_ptr<Syntax> parse(std::string_view source) { return Parser(source).parse_all(); }

}  // namespace rt::expr
