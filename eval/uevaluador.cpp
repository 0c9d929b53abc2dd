// Expression evaluator.
#include "eval/uevaluador.hpp"

#include <array>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "eval/evaluationfailure.hpp"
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
  const char* const begin = s.data() + (Position - 1);
  long double v;
  const NumeralResult numeral = ReadNumeral(begin, s.data() + s.size(), separator, v);
  const auto length = static_cast<std::size_t>(numeral.ptr - begin);
  if (!numeral.ok && length == 1 && *begin == separator) {
    TokenLength = 0;
    return TTokenKind::BadToken;
  }
  if (!numeral.ok) {
    MathError = true;
    ErrorKind = TErrorKind::InvalidNumber;
    Advance(1);
    TokenLength = 0;
    return TTokenKind::ErrorToken;
  }
  CurrentToken.Value = v;
  CurrentToken.ValueUnset = false;
  Advance(length);
  TokenLength = static_cast<std::uint16_t>(length);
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

namespace {

using enum TTokenKind;

constexpr int kTokenKinds = 12;

// The grammar's non-terminals, numbered as the groups of the goto table.
enum class NonTerminal : std::uint8_t { E = 1, T, F, G, H, P };
constexpr int kNonTerminals = 7;  // 1..6 used

// The productions, in the order of the grammar table.
enum class Production : std::uint8_t {
  EPlusT,         // E -> E '+' T
  EMinusT,        // E -> E '-' T
  EfromT,         // E -> T
  TTimesF,        // T -> T '*' F
  TDivideF,       // T -> T '/' F
  TfromF,         // T -> F
  GPowerF,        // F -> G '^' F
  FfromG,         // F -> G
  MinusH,         // G -> '-' H
  GfromH,         // G -> H
  HfromP,         // H -> P
  Parenthesised,  // P -> '(' E ')'
  PfromNumber,    // P -> Number
  FunctionCall,   // P -> FunctionName '(' E ')'
};
constexpr int kProductions = 14;

// The automaton's states, under the numbers of its tables. A state is named
// after what the records on top of the stack hold when it is entered. 7, 18
// and 26 are unused numbers: no transition leads there. InnerSum and
// ArgumentSum read the same tokens; they are two states so that the ')'
// after them leads to different reductions, ParenClosed keeping the value
// and CallClosed applying the function whose name lies below the '('.
enum State : std::uint8_t {
  Start = 0,                 // nothing read yet: an operand must come
  WholeSum = 1,              // E at the outer level: '+', '-' or the end of the text
  Product = 2,               // T: '*' or '/' extends it, else it is a whole E
  Factor = 3,                // F, a power: a complete factor of a product
  Signed = 4,                // G: '^' raises it, else it is a whole F
  Negation = 5,              // a unary '-': an operand without a sign must come
  Operand = 6,               // H: becomes a G
  Primary = 8,               // P: becomes an H
  ParenOpened = 9,           // a plain '(': an operand must come
  NumberRead = 10,           // a numeral: becomes a P
  FunctionRead = 11,         // a function name: its '(' must come
  PlusRead = 12,             // E '+': an operand must come
  MinusRead = 13,            // E '-': an operand must come
  TimesRead = 14,            // T '*': an operand must come
  DivideRead = 15,           // T '/': an operand must come
  CaretRead = 16,            // G '^': an operand must come
  Negated = 17,              // '-' H: becomes a G
  InnerSum = 19,             // '(' E inside plain parentheses: '+', '-' or the ')'
  CallOpened = 20,           // a function name and its '(': an operand must come
  SumPlusProduct = 21,       // E '+' T: '*' or '/' extends the T, else reduce
  SumMinusProduct = 22,      // E '-' T: '*' or '/' extends the T, else reduce
  ProductTimesFactor = 23,   // T '*' F: becomes a T
  ProductDivideFactor = 24,  // T '/' F: becomes a T
  BaseCaretFactor = 25,      // G '^' F: becomes an F
  ParenClosed = 27,          // '(' E ')': becomes a P
  ArgumentSum = 28,          // name '(' E, a function's argument: '+', '-' or the ')'
  CallClosed = 29,           // name '(' E ')': the call, becomes a P
};
constexpr int kStates = 30;
constexpr std::uint8_t kNoState = 0xFF;

// ---- grammar ----

// A grammar symbol: a token kind or a non-terminal.
struct Symbol {
  bool terminal = false;
  std::uint8_t code = 0;
  constexpr Symbol() = default;
  constexpr Symbol(TTokenKind k) : terminal(true), code(static_cast<std::uint8_t>(k)) {}
  constexpr Symbol(NonTerminal n) : code(static_cast<std::uint8_t>(n)) {}
  constexpr bool operator==(const Symbol&) const = default;
};

struct Rule {
  NonTerminal left;
  std::uint8_t length;
  Symbol right[4];
};

constexpr Rule MakeRule(NonTerminal left, std::initializer_list<Symbol> right) {
  Rule r{left, static_cast<std::uint8_t>(right.size()), {}};
  std::uint8_t i = 0;
  for (Symbol s : right) r.right[i++] = s;
  return r;
}

// Indexed by Production.
constexpr auto kRules = [] {
  using N = NonTerminal;
  return std::to_array<Rule>({
      MakeRule(N::E, {N::E, Plus, N::T}),
      MakeRule(N::E, {N::E, Minus, N::T}),
      MakeRule(N::E, {N::T}),
      MakeRule(N::T, {N::T, Times, N::F}),
      MakeRule(N::T, {N::T, Divide, N::F}),
      MakeRule(N::T, {N::F}),
      MakeRule(N::F, {N::G, Power, N::F}),
      MakeRule(N::F, {N::G}),
      MakeRule(N::G, {Minus, N::H}),
      MakeRule(N::G, {N::H}),
      MakeRule(N::H, {N::P}),
      MakeRule(N::P, {OpenParen, N::E, CloseParen}),
      MakeRule(N::P, {Number}),
      MakeRule(N::P, {FunctionName, OpenParen, N::E, CloseParen}),
  });
}();
static_assert(kRules.size() == kProductions);

// ---- action table ----

enum class Op : std::uint8_t {
  NoRow,        // the state has no action row
  Shift,        // arg: the state pushed with the lookahead
  Reduce,       // arg: the Production, of two symbols or more
  Replace,      // a reduction by a one-symbol Production: the record only changes state
  Accept,       // the whole text is one E
  Stop,         // an ErrorToken where an operand belongs: a math error
  SyntaxError,  // arg: the TErrorKind
};

// left, of a reduction, saves the parse loop a look into the grammar.
struct alignas(4) Action {
  Op op = Op::NoRow;
  std::uint8_t arg = 0;
  NonTerminal left{};
};

constexpr bool IsReduction(Action a) { return a.op == Op::Reduce || a.op == Op::Replace; }

constexpr Action ShiftTo(State s) { return {Op::Shift, s}; }
constexpr Action ReduceBy(Production p) {
  const Rule& r = kRules[static_cast<int>(p)];
  return {r.length == 1 ? Op::Replace : Op::Reduce, static_cast<std::uint8_t>(p), r.left};
}
constexpr Action kAccept{Op::Accept, 0};
constexpr Action kStopOnErrorToken{Op::Stop, 0};
constexpr Action Expected(TErrorKind k) { return {Op::SyntaxError, static_cast<std::uint8_t>(k)}; }

struct OnToken {
  TTokenKind token;
  Action action;
};

struct ActionTable {
  Action at[kStates][kTokenKinds];

  // The rows of states: the listed tokens' actions, otherwise for any other.
  constexpr void Row(std::initializer_list<State> states, std::initializer_list<OnToken> on,
                     Action otherwise) {
    for (State s : states) {
      for (Action& a : at[s]) a = otherwise;
      for (OnToken o : on) at[s][static_cast<int>(o.token)] = o.action;
    }
  }
  constexpr Action Of(std::uint8_t state, TTokenKind token) const {
    return at[state][static_cast<int>(token)];
  }
};

constexpr ActionTable kActions = [] {
  using P = Production;
  using K = TErrorKind;
  ActionTable t{};
  // The states where an operand must come.
  t.Row({Start, ParenOpened, PlusRead, MinusRead, TimesRead, DivideRead, CaretRead, CallOpened},
        {{Number, ShiftTo(NumberRead)},
         {FunctionName, ShiftTo(FunctionRead)},
         {Minus, ShiftTo(Negation)},
         {OpenParen, ShiftTo(ParenOpened)},
         {ErrorToken, kStopOnErrorToken}},
        Expected(K::OperandExpected));
  t.Row({WholeSum}, {{EndOfText, kAccept}, {Plus, ShiftTo(PlusRead)}, {Minus, ShiftTo(MinusRead)}},
        Expected(K::OperatorExpected));
  t.Row({Product}, {{Times, ShiftTo(TimesRead)}, {Divide, ShiftTo(DivideRead)}},
        ReduceBy(P::EfromT));
  t.Row({Factor}, {}, ReduceBy(P::TfromF));
  t.Row({Signed}, {{Power, ShiftTo(CaretRead)}}, ReduceBy(P::FfromG));
  t.Row({Negation},
        {{Number, ShiftTo(NumberRead)},
         {FunctionName, ShiftTo(FunctionRead)},
         {OpenParen, ShiftTo(ParenOpened)}},
        Expected(K::OperandExpected));
  t.Row({Operand}, {}, ReduceBy(P::GfromH));
  t.Row({Primary}, {}, ReduceBy(P::HfromP));
  t.Row({NumberRead}, {}, ReduceBy(P::PfromNumber));
  t.Row({FunctionRead}, {{OpenParen, ShiftTo(CallOpened)}}, Expected(K::OpenParenExpected));
  t.Row({Negated}, {}, ReduceBy(P::MinusH));
  t.Row(
      {InnerSum},
      {{Plus, ShiftTo(PlusRead)}, {Minus, ShiftTo(MinusRead)}, {CloseParen, ShiftTo(ParenClosed)}},
      Expected(K::CloseParenExpected));
  t.Row({SumPlusProduct}, {{Times, ShiftTo(TimesRead)}, {Divide, ShiftTo(DivideRead)}},
        ReduceBy(P::EPlusT));
  t.Row({SumMinusProduct}, {{Times, ShiftTo(TimesRead)}, {Divide, ShiftTo(DivideRead)}},
        ReduceBy(P::EMinusT));
  t.Row({ProductTimesFactor}, {}, ReduceBy(P::TTimesF));
  t.Row({ProductDivideFactor}, {}, ReduceBy(P::TDivideF));
  t.Row({BaseCaretFactor}, {}, ReduceBy(P::GPowerF));
  t.Row({ParenClosed}, {}, ReduceBy(P::Parenthesised));
  t.Row({ArgumentSum},
        {{Plus, ShiftTo(PlusRead)}, {Minus, ShiftTo(MinusRead)}, {CloseParen, ShiftTo(CallClosed)}},
        Expected(K::CloseParenExpected));
  t.Row({CallClosed}, {}, ReduceBy(P::FunctionCall));
  return t;
}();

// ---- goto table ----

struct GotoTable {
  std::uint8_t next[kNonTerminals][kStates];

  // After a reduction to symbol with one of the states on top: to.
  constexpr void Go(NonTerminal symbol, std::initializer_list<State> tops, State to) {
    for (State s : tops) next[static_cast<int>(symbol)][s] = to;
  }
  constexpr std::uint8_t Of(NonTerminal symbol, std::uint8_t top) const {
    return next[static_cast<int>(symbol)][top];
  }
};

constexpr GotoTable kGoto = [] {
  using N = NonTerminal;
  GotoTable g{};
  for (auto& row : g.next)
    for (std::uint8_t& s : row) s = kNoState;
  g.Go(N::E, {Start}, WholeSum);
  g.Go(N::E, {ParenOpened}, InnerSum);
  g.Go(N::E, {CallOpened}, ArgumentSum);
  g.Go(N::T, {Start, ParenOpened, CallOpened}, Product);
  g.Go(N::T, {PlusRead}, SumPlusProduct);
  g.Go(N::T, {MinusRead}, SumMinusProduct);
  g.Go(N::F, {Start, ParenOpened, PlusRead, MinusRead, CallOpened}, Factor);
  g.Go(N::F, {TimesRead}, ProductTimesFactor);
  g.Go(N::F, {DivideRead}, ProductDivideFactor);
  g.Go(N::F, {CaretRead}, BaseCaretFactor);
  g.Go(N::G,
       {Start, ParenOpened, PlusRead, MinusRead, TimesRead, DivideRead, CaretRead, CallOpened},
       Signed);
  g.Go(N::H,
       {Start, ParenOpened, PlusRead, MinusRead, TimesRead, DivideRead, CaretRead, CallOpened},
       Operand);
  g.Go(N::H, {Negation}, Negated);
  g.Go(N::P,
       {Start, Negation, ParenOpened, PlusRead, MinusRead, TimesRead, DivideRead, CaretRead,
        CallOpened},
       Primary);
  return g;
}();

// ---- consistency of the tables ----
// Proven at compile time, so that the errors GotoState and Parse raise for a
// missing entry cannot happen.

constexpr bool HasRow(int s) { return kActions.at[s][0].op != Op::NoRow; }

// The symbol every transition into s is made on, or none (terminal false,
// code 0) if there is no transition into s; clash when two differ.
struct Access {
  bool any;
  bool clash;
  Symbol symbol;
  constexpr void Add(Symbol x) {
    if (any && !(symbol == x)) clash = true;
    any = true;
    symbol = x;
  }
};

constexpr std::array<Access, kStates> AccessingSymbols() {
  std::array<Access, kStates> acc{};
  for (int s = 0; s < kStates; ++s) {
    for (int k = 0; k < kTokenKinds; ++k) {
      const Action a = kActions.at[s][k];
      if (a.op == Op::Shift) acc[a.arg].Add(Symbol(static_cast<TTokenKind>(k)));
    }
    for (int n = 1; n < kNonTerminals; ++n)
      if (kGoto.next[n][s] != kNoState) acc[kGoto.next[n][s]].Add(static_cast<NonTerminal>(n));
  }
  return acc;
}

// Every transition leads to a state with a row, every state with a row but
// Start is entered, and always on the same symbol.
constexpr bool TransitionsConsistent() {
  const auto acc = AccessingSymbols();
  for (int s = 0; s < kStates; ++s) {
    for (const Action a : kActions.at[s])
      if (IsReduction(a) && a.arg >= kProductions) return false;
    if (acc[s].clash) return false;
    if (acc[s].any != (HasRow(s) && s != Start)) return false;
  }
  return !acc[Start].any;
}

// The states whose transition on symbol leads into one of the states in set.
constexpr std::uint32_t Predecessors(std::uint32_t set, Symbol symbol) {
  std::uint32_t from = 0;
  for (int s = 0; s < kStates; ++s) {
    for (int to = 0; to < kStates; ++to) {
      if ((set >> to & 1U) == 0) continue;
      bool leads = false;
      if (symbol.terminal)
        leads =
            kActions.at[s][symbol.code].op == Op::Shift && kActions.at[s][symbol.code].arg == to;
      else
        leads = kGoto.next[symbol.code][s] == to;
      if (leads) from |= 1U << s;
    }
  }
  return from;
}

// Each reduction finds its right-hand side on the stack, and the goto table
// has an entry for every state it can uncover.
constexpr bool ReductionsConsistent() {
  const auto acc = AccessingSymbols();
  for (int t = 0; t < kStates; ++t) {
    for (int k = 0; k < kTokenKinds; ++k) {
      const Action a = kActions.at[t][k];
      if (!IsReduction(a)) continue;
      const Rule& r = kRules[a.arg];
      std::uint32_t states = 1U << t;
      for (int i = r.length - 1; i >= 0; --i) {
        for (int s = 0; s < kStates; ++s)
          if ((states >> s & 1U) != 0 && !(acc[s].symbol == r.right[i])) return false;
        states = Predecessors(states, r.right[i]);
      }
      if (states == 0) return false;
      for (int s = 0; s < kStates; ++s)
        if ((states >> s & 1U) != 0 && kGoto.Of(r.left, static_cast<std::uint8_t>(s)) == kNoState)
          return false;
    }
  }
  return true;
}

static_assert(kStates <= 32, "the consistency checks keep sets of states in 32 bits");
static_assert(TransitionsConsistent());
static_assert(ReductionsConsistent());

constexpr const char* kGotoUndefined[kNonTerminals] = {
    nullptr,
    "uevaluador.GotoState INDEFINIDO 1",
    "uevaluador.GotoState INDEFINIDO 2",
    "uevaluador.GotoState INDEFINIDO 3",
    "uevaluador.GotoState INDEFINIDO 4",
    "uevaluador.GotoState INDEFINIDO 5",
    "uevaluador.GotoState INDEFINIDO 6",
};

[[noreturn, gnu::cold, gnu::noinline]] void ThrowGotoUndefined(NonTerminal symbol) {
  throw Error(kGotoUndefined[static_cast<int>(symbol)]);
}

// The state after a reduction to symbol, with top the state of the record
// then on top of the stack.
inline std::uint8_t GotoState(NonTerminal symbol, std::uint8_t top) {
  const std::uint8_t next = kGoto.Of(symbol, top);
  if (next == kNoState) [[unlikely]]
    ThrowGotoUndefined(symbol);
  return next;
}

}  // namespace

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

void TMathParser::Reduce(std::uint8_t production) {
  if (production >= kProductions) throw Error("Invalid reduction");
  const Rule& rule = kRules[production];
  const auto p = static_cast<Production>(production);
  switch (p) {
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
      switch (p) {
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
  CurrentToken.State = GotoState(rule.left, Stack[StackTop].State);
  Push(CurrentToken);
}

void TMathParser::Parse() {
  // Position is 16 bits wide: a longer text is out of its range, however
  // early the parse would stop.
  if (Expression.size() > kMaxLength) {
    RangeError e;
    e.SetFieldLimit(kMaxLength);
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
  // The top record's state, kept at hand: the chain of one-symbol
  // reductions then does not wait for its own stores.
  std::uint8_t state = Stack[StackTop].State;
  while (!done && ErrorKind == TErrorKind::None) {
    const Action a = kActions.Of(state, CurrentKind);
    switch (a.op) {
      case Op::Shift:
        Shift(a.arg);
        state = Stack[StackTop].State;
        break;
      case Op::Replace:
        // Popping the record and pushing it back with the new state, done
        // in place: the copy in CurrentToken is never read before a shift or
        // reduction sets it again (a shifted Number got its value from the
        // scanner after the last reduction).
        state = GotoState(a.left, Stack[StackTop - 1].State);
        Stack[StackTop].State = state;
        break;
      case Op::Reduce:
        Reduce(a.arg);
        state = Stack[StackTop].State;
        break;
      case Op::Accept:
        done = true;
        break;
      case Op::Stop:
        MathError = true;
        done = true;
        break;
      case Op::SyntaxError:
        ErrorKind = static_cast<TErrorKind>(a.arg);
        break;
      case Op::NoRow:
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

namespace {

// The parser's reason, for the error that carries it.
ExpressionFault FaultOf(const TMathParser& p) {
  if (p.ErrorKind != TErrorKind::None) return p.ErrorKind;
  return p.MathError ? ExpressionFault::Arithmetic : ExpressionFault::None;
}

}  // namespace

Evaluation Evaluate(std::string_view text) {
  TMathParser parser;
  parser.Expression = text;
  // The conversion of a numeral raises no flag (an infinite one included),
  // so whatever is raised during the parse comes from the arithmetic. The
  // flags are mostly clear already, and clearing them reloads the whole x87
  // environment, which costs a third of a short evaluation: clear only when
  // one of those that are tested is up.
  if (std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID) != 0) ClearFloatFlags();
  parser.Parse();
  Evaluation e;
  e.FloatFailed = TakeFloatFlag(e.FloatKind);
  if (parser.Failed) {
    e.Fault = FaultOf(parser);
    e.Position = parser.Position;
  } else if (!e.FloatFailed) {
    e.Value = parser.Value;
  }
  return e;
}

namespace {

// The raise, in the frame of its caller: unwinding costs a good part of
// a microsecond a frame, more than the failed evaluation itself.
[[noreturn, gnu::always_inline]] inline void RaiseFailure(const Evaluation& e,
                                                          std::string_view text) {
  if (e.FloatFailed) throw FloatError(e.FloatKind);
  throw ConversionError(N_("Error: cannot evaluate \"%1$s\" to a real number"), {std::string(text)},
                        e.Fault, e.Position);
}

}  // namespace

void RaiseEvaluationFailure(const Evaluation& e, std::string_view text) { RaiseFailure(e, text); }

long double EvaluateToReal(std::string_view text) {
  const Evaluation e = Evaluate(text);
  if (!e.Ok()) RaiseFailure(e, text);
  return e.Value;
}

}  // namespace borx
