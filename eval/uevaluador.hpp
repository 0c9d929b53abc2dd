// The expression evaluator: a scanner that cuts an arithmetic expression into
// tokens on demand and a shift-reduce automaton, driven by fixed action and
// goto tables, that computes every sub-expression in extended precision the
// moment its production is reduced. Every real number of a model file passes
// through here.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/errors.hpp"

namespace borx {

enum class TTokenKind : std::uint8_t {
  Plus = 0,
  Minus = 1,
  Times = 2,
  Divide = 3,
  Power = 4,
  OpenParen = 5,
  CloseParen = 6,
  Number = 7,
  FunctionName = 8,
  EndOfText = 9,
  BadToken = 10,
  ErrorToken = 11,
};

// Why a parse stopped: the reasons the conversion error carries too (the
// parser itself never sets Arithmetic; MathError says that).
using TErrorKind = ExpressionFault;

// A token as the scanner fills it and the parser stacks it. The value and
// the function name are kept side by side (a record uses one of them).
struct TokenRecord {
  // The value first: the record then packs into 32 bytes.
  long double Value = 0;
  std::uint8_t State = 0;
  char FunctionName[6] = {};  // upper case, at most 5 letters, NUL-terminated
  // The value is meaningless: a math error happened in this sub-expression.
  // Arithmetic on such a value is skipped, so an operation the parse only
  // runs on after a math error cannot raise a floating-point error.
  bool ValueUnset = false;
};
static_assert(sizeof(TokenRecord) == 32);

class TMathParser {
 public:
  static constexpr int kStackSize = 15;
  // The longest text a 16-bit Position can scan.
  static constexpr std::size_t kMaxLength = 65534;

  // The text to evaluate; the caller keeps it alive during Parse.
  std::string_view Expression;
  TokenRecord CurrentToken;
  bool MathError = false;
  TokenRecord Stack[kStackSize + 1];  // entries 1..15
  std::uint8_t StackTop = 0;
  TErrorKind ErrorKind = TErrorKind::None;
  std::uint16_t TokenLength = 0;
  TTokenKind CurrentKind = TTokenKind::Plus;
  std::uint16_t Position = 0;  // 1-based index of the next character
  bool Failed = false;
  long double Value = 0;  // result of the last Parse; 0 when it failed

  // Evaluates Expression into Failed and Value. Raises only the range error
  // (a text longer than kMaxLength) and the table consistency errors; the
  // floating-point flags are the caller's to test (FloatGuard).
  void Parse();

  // The scanner: the kind of the next token, advancing Position past it.
  // Public so that the token sequence can be checked on its own.
  TTokenKind NextToken();
  // True, consuming the name, when the identifier at Position is name.
  bool IsFunctionName(std::string_view name);

 private:
  // The grammar, the automaton's states and its action and goto tables are
  // the parser's own, in the source file.
  void Push(const TokenRecord& record);
  TokenRecord Pop();
  void Shift(std::uint8_t state);
  // Applies a production of two symbols or more (its number in the grammar)
  // and pushes the result; Parse applies the one-symbol productions in place.
  void Reduce(std::uint8_t production);
  void Advance(std::size_t count);
  TTokenKind ScanNumeral(char separator);
  void ApplyFunction(const char* name);
};

// What an evaluation came to, the error that says a failure neither built
// nor raised: a malformed expression costs about what its parse does.
struct Evaluation {
  long double Value = 0;  // when Ok()
  // A floating-point failure of the arithmetic, which comes first.
  bool FloatFailed = false;
  FloatErrorKind FloatKind = FloatErrorKind::Invalid;
  // Why the text is no expression (None: it is one) and where, as the
  // conversion error says them.
  ExpressionFault Fault = ExpressionFault::None;
  int Position = 0;

  bool Ok() const noexcept { return !FloatFailed && Fault == ExpressionFault::None; }
};

// The text evaluated as an expression. Raises only the range error of a
// text longer than TMathParser::kMaxLength.
Evaluation Evaluate(std::string_view text);

// The text evaluated as an expression; a text that fails raises the
// conversion error "Error: no se puede evaluar "text" a un número real".
// A floating-point overflow (or invalid operation) inside the evaluation is
// the floating-point error; an infinite numeral is no error.
long double EvaluateToReal(std::string_view text);

}  // namespace borx
