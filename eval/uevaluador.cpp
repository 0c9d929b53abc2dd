// Expression evaluator.
#include "eval/uevaluador.hpp"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/formatsettings.hpp"
#include "platform/fpcheck.hpp"
#include "platform/numtext.hpp"

namespace borx {

namespace {

// In the order the scanner tries them: SQRT before SQR.
constexpr std::string_view kFunctionNames[] = {"ABS",   "ATAN", "COS",  "EXP", "LN",
                                               "ROUND", "SIN",  "SQRT", "SQR", "TRUNC"};

constexpr long double kExpLimit = 11356.0L;
constexpr long double kTrigLimit = 9e18L;
constexpr long double kIntLimit = 1000000000.0L;
constexpr long double kSqrLimit = 1E2466L;

constexpr char Upper(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool IsIdentChar(char c) noexcept {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Within [lo, hi]; false for a NaN, which only an invalid operation (already
// flagged) can have made.
constexpr bool Within(long double x, long double lo, long double hi) noexcept {
  return x >= lo && x <= hi;
}

// The states whose action row expects an operand.
constexpr bool IsOperandState(std::uint8_t s) noexcept {
  return s == 0 || s == 9 || s == 12 || s == 13 || s == 14 || s == 15 || s == 16 || s == 20;
}

}  // namespace

// ---- scanner --------------------------------------------------------------

void TMathParser::Advance(std::size_t count) {
  // Only a text longer than Parse accepts can get here.
  const std::size_t next = Position + count;
  if (next > 0xFFFF) throw RangeError();
  Position = static_cast<std::uint16_t>(next);
}

TTokenKind TMathParser::NextToken() {
  const std::string_view s = Expression;
  while (Position <= s.size() && s[Position - 1] == ' ') Advance(1);
  if (Position > s.size()) {
    TokenLength = 0;
    return TTokenKind::EndOfText;
  }
  const char separator = CurrentFormat().DecimalSeparator;
  const char c = Upper(s[Position - 1]);
  if (c == '!') {
    TokenLength = 0;
    return TTokenKind::ErrorToken;
  }
  if (IsDigit(c) || c == separator) return ScanNumeral(separator);
  if (c >= 'A' && c <= 'Z') {
    for (std::string_view name : kFunctionNames) {
      if (IsFunctionName(name)) {
        TokenLength = static_cast<std::uint16_t>(name.size());
        return TTokenKind::FunctionName;
      }
    }
    std::size_t end = Position - 1;
    while (end < s.size() && IsIdentChar(s[end])) ++end;
    Advance(end - (Position - 1));
    TokenLength = 0;
    return TTokenKind::BadToken;
  }
  TTokenKind kind;
  switch (c) {
    case '+':
      kind = TTokenKind::Plus;
      break;
    case '-':
      kind = TTokenKind::Minus;
      break;
    case '*':
      kind = TTokenKind::Times;
      break;
    case '/':
      kind = TTokenKind::Divide;
      break;
    case '^':
      kind = TTokenKind::Power;
      break;
    case '(':
      kind = TTokenKind::OpenParen;
      break;
    case ')':
      kind = TTokenKind::CloseParen;
      break;
    default:
      TokenLength = 0;
      return TTokenKind::BadToken;
  }
  Advance(1);
  TokenLength = 1;
  return kind;
}

TTokenKind TMathParser::ScanNumeral(char separator) {
  const std::string_view s = Expression;
  const std::size_t begin = Position - 1;
  std::size_t i = begin;
  bool seenSeparator = false;
  while (i < s.size()) {
    if (IsDigit(s[i])) {
      ++i;
    } else if (s[i] == separator && !seenSeparator) {
      seenSeparator = true;
      ++i;
    } else {
      break;
    }
  }
  if (i - begin == 1 && seenSeparator) {
    TokenLength = 0;
    return TTokenKind::BadToken;
  }
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    for (int k = 0; k < 4 && i < s.size() && IsDigit(s[i]); ++k) ++i;
  }
  // The conversion takes the text as it stands: a leading separator reads
  // as "0" before it, and 'e' as 'E'.
  long double v;
  if (!TextToExtended(s.substr(begin, i - begin), separator, v)) {
    MathError = true;
    ErrorKind = TErrorKind::InvalidNumber;
    Advance(1);
    TokenLength = 0;
    return TTokenKind::ErrorToken;
  }
  CurrentToken.Value = v;
  CurrentToken.ValueUnset = false;
  Advance(i - begin);
  TokenLength = static_cast<std::uint16_t>(i - begin);
  return TTokenKind::Number;
}

bool TMathParser::IsFunctionName(std::string_view name) {
  const std::string_view s = Expression;
  const std::size_t begin = Position - 1;
  std::size_t end = begin;
  while (end < s.size() && IsIdentChar(s[end])) ++end;
  if (end - begin != name.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k)
    if (Upper(s[begin + k]) != name[k]) return false;
  std::memcpy(CurrentToken.FunctionName, name.data(), name.size());
  CurrentToken.FunctionName[name.size()] = '\0';
  Advance(name.size());
  return true;
}

// ---- parser ---------------------------------------------------------------

void TMathParser::Push(const TokenRecord& record) {
  if (StackTop == kStackSize) {
    ErrorKind = TErrorKind::StackOverflow;
    return;
  }
  Stack[++StackTop] = record;
}

TokenRecord TMathParser::Pop() { return Stack[StackTop--]; }

void TMathParser::Shift(std::uint8_t state) {
  CurrentToken.State = state;
  Push(CurrentToken);
  CurrentKind = NextToken();
}

std::uint8_t TMathParser::GotoState(NonTerminal symbol, std::uint8_t top) {
  switch (symbol) {
    case NonTerminal::E:
      if (top == 0) return 1;
      if (top == 9) return 19;
      if (top == 20) return 28;
      throw Error("uevaluador.GotoState INDEFINIDO 1");
    case NonTerminal::T:
      if (top == 0 || top == 9 || top == 20) return 2;
      if (top == 12) return 21;
      if (top == 13) return 22;
      throw Error("uevaluador.GotoState INDEFINIDO 2");
    case NonTerminal::F:
      if (top == 0 || top == 9 || top == 12 || top == 13 || top == 20) return 3;
      if (top == 14) return 23;
      if (top == 15) return 24;
      if (top == 16) return 25;
      throw Error("uevaluador.GotoState INDEFINIDO 3");
    case NonTerminal::G:
      if (IsOperandState(top)) return 4;
      throw Error("uevaluador.GotoState INDEFINIDO 4");
    case NonTerminal::H:
      if (IsOperandState(top)) return 6;
      if (top == 5) return 17;
      throw Error("uevaluador.GotoState INDEFINIDO 5");
    case NonTerminal::P:
      if (IsOperandState(top) || top == 5) return 8;
      throw Error("uevaluador.GotoState INDEFINIDO 6");
  }
  throw Error("Invalid reduction");
}

void TMathParser::ApplyFunction(const char* name) {
  const long double x = CurrentToken.Value;
  const std::string_view n = name;
  long double r;
  bool ok = true;
  if (n == "ABS") {
    r = std::fabs(x);
  } else if (n == "ATAN") {
    r = std::atan(x);
  } else if (n == "COS") {
    ok = Within(x, -kTrigLimit, kTrigLimit);
    r = ok ? std::cos(x) : 0;
  } else if (n == "EXP") {
    ok = Within(x, -kExpLimit, kExpLimit);
    r = ok ? std::exp(x) : 0;
  } else if (n == "LN") {
    ok = x > 0;
    r = ok ? std::log(x) : 0;
  } else if (n == "ROUND") {
    ok = Within(x, -kIntLimit, kIntLimit);
    r = ok ? static_cast<long double>(std::llrint(x)) : 0;  // halves to even
  } else if (n == "SIN") {
    ok = Within(x, -kTrigLimit, kTrigLimit);
    r = ok ? std::sin(x) : 0;
  } else if (n == "SQRT") {
    ok = x >= 0;
    r = ok ? std::sqrt(x) : 0;
  } else if (n == "SQR") {
    ok = Within(x, -kSqrLimit, kSqrLimit);
    r = ok ? x * x : 0;
  } else if (n == "TRUNC") {
    ok = Within(x, -kIntLimit, kIntLimit);
    r = ok ? static_cast<long double>(static_cast<long long>(x)) : 0;
  } else {
    throw Error("Invalid reduction");
  }
  if (ok) {
    CurrentToken.Value = r;
  } else {
    MathError = true;
    CurrentToken.ValueUnset = true;
  }
}

TMathParser::NonTerminal TMathParser::LeftSide(Production production) {
  switch (production) {
    case Production::EPlusT:
    case Production::EMinusT:
    case Production::EfromT:
      return NonTerminal::E;
    case Production::TTimesF:
    case Production::TDivideF:
    case Production::TfromF:
      return NonTerminal::T;
    case Production::GPowerF:
    case Production::FfromG:
      return NonTerminal::F;
    case Production::MinusH:
    case Production::GfromH:
      return NonTerminal::G;
    case Production::HfromP:
      return NonTerminal::H;
    case Production::Parenthesised:
    case Production::PfromNumber:
    case Production::FunctionCall:
      return NonTerminal::P;
  }
  throw Error("Invalid reduction");
}

void TMathParser::Reduce(Production production) {
  switch (production) {
    case Production::EfromT:
    case Production::TfromF:
    case Production::FfromG:
    case Production::GfromH:
    case Production::HfromP:
    case Production::PfromNumber: {
      // Popping the record and pushing it back with the new state, done in
      // place: the copy in CurrentToken is never read before a shift or
      // reduction sets it again (a shifted Number got its value from the
      // scanner after the last reduction).
      Stack[StackTop].State = GotoState(LeftSide(production), Stack[StackTop - 1].State);
      return;
    }
    case Production::EPlusT:
    case Production::EMinusT:
    case Production::TTimesF:
    case Production::TDivideF:
    case Production::GPowerF: {
      const TokenRecord right = Pop();
      Pop();
      const TokenRecord left = Pop();
      CurrentToken = left;
      if (left.ValueUnset || right.ValueUnset) {
        CurrentToken.ValueUnset = true;
        break;
      }
      const long double x = left.Value;
      const long double y = right.Value;
      bool ok = true;
      long double r = 0;
      switch (production) {
        case Production::EPlusT:
          r = x + y;
          break;
        case Production::EMinusT:
          r = x - y;
          break;
        case Production::TTimesF:
          r = x * y;
          break;
        case Production::TDivideF:
          ok = y != 0;
          if (ok) r = x / y;
          break;
        default: {  // power, always through the logarithm
          ok = x > 0;
          if (ok) {
            const long double l = std::log(x) * y;
            ok = Within(l, -kExpLimit, kExpLimit);
            if (ok) r = std::exp(l);
          }
          break;
        }
      }
      if (ok) {
        CurrentToken.Value = r;
      } else {
        MathError = true;
        CurrentToken.ValueUnset = true;
      }
      break;
    }
    case Production::MinusH: {
      CurrentToken = Pop();
      Pop();
      if (!CurrentToken.ValueUnset) CurrentToken.Value = -CurrentToken.Value;
      break;
    }
    case Production::Parenthesised:
      Pop();
      CurrentToken = Pop();
      Pop();
      break;
    case Production::FunctionCall: {
      Pop();
      CurrentToken = Pop();
      Pop();
      const TokenRecord function = Pop();
      if (!CurrentToken.ValueUnset) ApplyFunction(function.FunctionName);
      break;
    }
    default:
      throw Error("Invalid reduction");
  }
  CurrentToken.State = GotoState(LeftSide(production), Stack[StackTop].State);
  Push(CurrentToken);
}

void TMathParser::Parse() {
  // Position is 16 bits wide: a longer text is out of its range, however
  // early the parse would stop.
  if (Expression.size() > kMaxLength) {
    static_assert(kMaxLength == 65534);
    RangeError e;
    e.SetDetail("the field is longer than 65,534 characters");
    throw e;
  }
  Position = 1;
  StackTop = 0;
  ErrorKind = TErrorKind::None;
  MathError = false;
  Failed = false;
  TokenRecord start;
  Push(start);
  CurrentKind = NextToken();
  bool done = false;
  while (!done && ErrorKind == TErrorKind::None) {
    const TTokenKind k = CurrentKind;
    const std::uint8_t state = Stack[StackTop].State;
    if (IsOperandState(state)) {
      switch (k) {
        case TTokenKind::Number:
          Shift(10);
          break;
        case TTokenKind::FunctionName:
          Shift(11);
          break;
        case TTokenKind::Minus:
          Shift(5);
          break;
        case TTokenKind::OpenParen:
          Shift(9);
          break;
        case TTokenKind::ErrorToken:
          MathError = true;
          done = true;
          break;
        default:
          ErrorKind = TErrorKind::OperandExpected;
          break;
      }
      continue;
    }
    switch (state) {
      case 1:
        if (k == TTokenKind::EndOfText)
          done = true;
        else if (k == TTokenKind::Plus)
          Shift(12);
        else if (k == TTokenKind::Minus)
          Shift(13);
        else
          ErrorKind = TErrorKind::OperatorExpected;
        break;
      case 2:
        if (k == TTokenKind::Times)
          Shift(14);
        else if (k == TTokenKind::Divide)
          Shift(15);
        else
          Reduce(Production::EfromT);
        break;
      case 3:
        Reduce(Production::TfromF);
        break;
      case 4:
        if (k == TTokenKind::Power)
          Shift(16);
        else
          Reduce(Production::FfromG);
        break;
      case 5:
        if (k == TTokenKind::Number)
          Shift(10);
        else if (k == TTokenKind::FunctionName)
          Shift(11);
        else if (k == TTokenKind::OpenParen)
          Shift(9);
        else
          ErrorKind = TErrorKind::OperandExpected;
        break;
      case 6:
        Reduce(Production::GfromH);
        break;
      case 8:
        Reduce(Production::HfromP);
        break;
      case 10:
        Reduce(Production::PfromNumber);
        break;
      case 11:
        if (k == TTokenKind::OpenParen)
          Shift(20);
        else
          ErrorKind = TErrorKind::OpenParenExpected;
        break;
      case 17:
        Reduce(Production::MinusH);
        break;
      case 19:
      case 28:
        if (k == TTokenKind::Plus)
          Shift(12);
        else if (k == TTokenKind::Minus)
          Shift(13);
        else if (k == TTokenKind::CloseParen)
          Shift(state == 19 ? 27 : 29);
        else
          ErrorKind = TErrorKind::CloseParenExpected;
        break;
      case 21:
      case 22:
        if (k == TTokenKind::Times)
          Shift(14);
        else if (k == TTokenKind::Divide)
          Shift(15);
        else
          Reduce(state == 21 ? Production::EPlusT : Production::EMinusT);
        break;
      case 23:
        Reduce(Production::TTimesF);
        break;
      case 24:
        Reduce(Production::TDivideF);
        break;
      case 25:
        Reduce(Production::GPowerF);
        break;
      case 27:
        Reduce(Production::Parenthesised);
        break;
      case 29:
        Reduce(Production::FunctionCall);
        break;
      default:
        throw Error("Bad token state");
    }
  }
  if (MathError || ErrorKind != TErrorKind::None) {
    Failed = true;
    Value = 0;
  } else {
    Failed = false;
    Value = Stack[StackTop].Value;
  }
}

// ---- text to real ---------------------------------------------------------

long double EvaluateToReal(std::string_view text) {
  TMathParser parser;
  parser.Expression = text;
  // The conversion of a numeral raises no flag (an infinite one included),
  // so whatever is raised during the parse comes from the arithmetic. The
  // flags are mostly clear already, and clearing them reloads the whole x87
  // environment, which costs a third of a short evaluation: clear only when
  // one of those that are tested is up.
  if (std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID) != 0) ClearFloatFlags();
  parser.Parse();
  CheckFloatFlags();
  if (parser.Failed) {
    std::string msg = "Error: no se puede evaluar \"";
    msg.append(text);
    msg += W("\" a un número real");
    throw ConversionError(std::move(msg));
  }
  return parser.Value;
}

}  // namespace borx
