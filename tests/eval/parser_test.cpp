// The expression parser and its evaluation: values, syntax and math errors,
// the nesting limit, floating-point failures and the conversion message.
#include <cfenv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "eval/evaluationfailure.hpp"
#include "eval/uevaluador.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "tests/spanish.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

// Runs texts through the expression evaluator at two levels: TMathParser, whose fields hold the
// outcome after Parse, and Evaluate with EvaluateToReal, which give it as a record or as an
// exception. The tests built on the fixture read numerals with '.' as the decimal separator,
// whatever format was current before. Syntax and math faults end as ConversionError and
// floating-point failures as FloatError; where one text has both, the floating-point failure wins.
// A text too long for the parser's positions is a RangeError instead, whatever it contains.
class Parser : public ::testing::Test {
 protected:
  // Starts from the current format so that the other settings stay as they are; the separator
  // decides that "2.5E-3" is one number and that "1,5" stops at the comma.
  static FormatSettings Dot() {
    FormatSettings s = CurrentFormat();
    s.DecimalSeparator = '.';
    return s;
  }
  // googletest builds a new fixture object for each test, so the format is set before each body
  // runs.
  test::ScopedFormat dot_{Dot()};

  // Parse reports failure through the fields and not by throwing, so the caller must look at
  // Failed before it trusts Value.
  static TMathParser Parsed(std::string_view text) {
    TMathParser p;
    p.Expression = text;
    p.Parse();
    return p;
  }
};

// Nested(2) is "((1))". Depth 12 is the deepest the tests expect to parse; 13 must give
// StackOverflow.
std::string Nested(int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); }

// '1+(1+(...(1+1)...))' with the given number of parentheses.
std::string Chain(int depth) {
  // The value is depth + 2: Chain(1) is "1+(1+1)", which is 3, and Chain(3) is 5. Each level
  // leaves an addition pending as well as a parenthesis open, so the nesting limit comes much
  // sooner than with Nested: Chain(4) already overflows the stack.
  std::string s = "1+1";
  for (int i = 0; i < depth; ++i) s = "1+(" + s + ")";
  return s;
}

TEST_F(Parser, Values) {
  const struct {
    std::string text;
    long double value;
  } cases[] = {
      {"1+2*3^2", 19},
      {"1-2-3", -4},
      {"8/2/2", 2},
      {"2^3^2", 512},
      {"2^-2", 0.25L},
      {"2^2^-1", std::numbers::sqrt2_v<long double>},
      {"-1-1", -2},
      {"3--2", 5},
      {"3*-2", -6},
      {"-(-2)", 2},
      {"(-2)*(-2)", 4},
      {"2^0", 1},
      {"SQRT(0)", 0},
      {"SQRT(2)", std::numbers::sqrt2_v<long double>},
      {"ROUND(2.5)", 2},
      {"ROUND(3.5)", 4},
      {"ROUND(-2.5)", -2},
      {"ROUND(1000000000)", 1000000000},
      {"ROUND(-1000000000)", -1000000000},
      {"TRUNC(-2.7)", -2},
      {"TRUNC(1000000000)", 1000000000},
      {"ABS(-3)*2", 6},
      {"ATAN(1)*4", std::numbers::pi_v<long double>},
      {"LN(EXP(1))", 1},
      {"COS(0)+SIN(0)", 1},
      {"SQR(-3)", 9},
      {"EXP(0)", 1},
      {"  7 ", 7},
      {"1/3", 1.0L / 3},
      {"2.5E-3*4", 0.01L},
      {"-0", -0.0L},
      {Nested(12), 1},
      {Chain(3), 5},
  };
  for (const auto& c : cases) {
    const TMathParser p = Parsed(c.text);
    EXPECT_FALSE(p.Failed) << c.text;
    // exp and ln are not exact: within a few units of the last place
    EXPECT_NEAR(static_cast<double>(p.Value), static_cast<double>(c.value),
                std::abs(static_cast<double>(c.value)) * 1e-18)
        << c.text;
    // The comparison above takes 0 and -0 as equal, so the sign is tested apart: "-0" must keep
    // its minus.
    EXPECT_EQ(std::signbit(p.Value), std::signbit(c.value)) << c.text;
  }
}

// Pairs of rows stand on either side of a limit. ROUND(1000000000.5) fails although it would round
// to 1000000000, so the range applies to the argument, not the result. A power needs a base above
// zero, even for a whole exponent: "0^2" fails, and so does "-2^2", because the minus belongs to
// the 2 before the power is taken.
TEST_F(Parser, LimitsOfPowersAndFunctions) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"EXP(11356)", true},
      {"EXP(-11356)", true},
      {"EXP(11357)", false},
      {"EXP(-11357)", false},
      {"SIN(9E18)", true},
      {"SIN(9.1E18)", false},
      {"COS(-9E18)", true},
      {"COS(-9.1E18)", false},
      {"LN(0)", false},
      {"LN(-1)", false},
      {"LN(1E-4000)", true},
      {"SQRT(-1)", false},
      {"SQRT(-0)", true},
      {"ROUND(1000000000.5)", false},
      {"ROUND(-1000000000.5)", false},
      {"TRUNC(1000000001)", false},
      {"SQR(1E2466)", true},
      {"SQR(1.0000001E2466)", false},
      {"SQR(-1E2466)", true},
      {"10^4931", true},
      {"10^4932", false},
      {"0.1^4931", true},
      {"0.1^4932", false},
      {"0^2", false},
      {"(-8)^(1/3)", false},
      {"-2^2", false},
      {"(-2)^2", false},
      {"1/0", false},
      {"1/-0", false},
      {"0/0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.text).Failed, !c.ok) << c.text;
}

// ErrorKind and MathError are independent: "1/0+" sets both, as the division by zero does not stop
// the parse, which goes on to miss an operand. A leading minus may stand once, so "--2" fails
// where "3--2" is 5, and a leading plus is not accepted.
TEST_F(Parser, SyntaxErrorsStopTheParse) {
  using E = TErrorKind;
  const struct {
    std::string text;
    TErrorKind kind;
    bool mathError;
  } cases[] = {
      {"--2", E::OperandExpected, false},
      {"+1", E::OperandExpected, false},
      {"", E::OperandExpected, false},
      {"1+", E::OperandExpected, false},
      {"1/0+", E::OperandExpected, true},
      {"2(3)", E::OperatorExpected, false},
      {"3 4", E::OperatorExpected, false},
      {"1)", E::OperatorExpected, false},
      {"SQRT 4", E::OpenParenExpected, false},
      {"SQRT", E::OpenParenExpected, false},
      {"(1", E::CloseParenExpected, false},
      {"(1 2)", E::CloseParenExpected, false},
      {"SQRT(4", E::CloseParenExpected, false},
      {"1E", E::InvalidNumber, true},
      {"2*1E", E::InvalidNumber, true},
      {"!", E::None, true},
      {"2*!", E::None, true},
      {"2!", E::OperatorExpected, false},
      {"pi", E::OperandExpected, false},
      {"1,5", E::OperatorExpected, false},
      {Nested(13), E::StackOverflow, false},
      {Chain(4), E::StackOverflow, false},
  };
  for (const auto& c : cases) {
    const TMathParser p = Parsed(c.text);
    EXPECT_TRUE(p.Failed) << c.text;
    EXPECT_EQ(p.Value, 0.0L) << c.text;
    // None here does not mean success: "!" fails with no kind and just MathError set, so Failed is
    // what tells.
    EXPECT_EQ(p.ErrorKind, c.kind) << c.text;
    EXPECT_EQ(p.MathError, c.mathError) << c.text;
  }
}

TEST_F(Parser, ParseCanBeRepeated) {
  TMathParser p;
  p.Expression = "1/0";
  p.Parse();
  EXPECT_TRUE(p.Failed);
  // The same object is used again; the second Parse must clear the failure left by the first.
  p.Expression = "2*3";
  p.Parse();
  EXPECT_FALSE(p.Failed);
  EXPECT_EQ(p.Value, 6.0L);
  EXPECT_EQ(p.ErrorKind, TErrorKind::None);
}

TEST_F(Parser, TextLengthIsLimitedBySixteenBitPositions) {
  // One digit and 65533 spaces make 65534 characters, the longest text accepted here.
  std::string text = "1" + std::string(65533, ' ');
  EXPECT_EQ(EvaluateToReal(text), 1.0L);
  // With 65535 characters the length is refused. The text with "x" in front would be a syntax
  // error at its first character, so a RangeError there shows that the length is tested before the
  // parse.
  text += ' ';
  EXPECT_THROW(EvaluateToReal(text), RangeError);
  // However early the parse would stop.
  EXPECT_THROW(EvaluateToReal("x" + text), RangeError);
}

// The message quotes the text exactly as given, outer spaces included, and is the same for syntax
// and math errors.
TEST_F(Parser, FailedEvaluationIsTheConversionError) {
  for (const char* text : {"abc", "", "1/0", "2^", "  1 + ", "LN(0)*2", "1E"}) {
    EXPECT_THROW_SPANISH(EvaluateToReal(text), ConversionError,
                         W("Error: no se puede evaluar \"") + text + W("\" a un número real"));
  }
}

// Overflow needs finite operands whose result is beyond long double, as 1e4000*1e4000 = 1e8000.
// Invalid comes from infinite numerals with no defined result, such as infinity less infinity or
// infinity times 0.
TEST_F(Parser, FloatingPointFailuresInsideTheEvaluation) {
  using FK = FloatErrorKind;
  const struct {
    const char* text;
    FloatErrorKind kind;
  } cases[] = {
      {"1e4000*1e4000", FK::Overflow},
      {"1E4932+1E4932", FK::Overflow},
      {"-1E4932-1E4932", FK::Overflow},
      {"1E4932/1E-10", FK::Overflow},
      {"1E9999-1E9999", FK::Invalid},
      {"1E9999*0", FK::Invalid},
      {"1E9999/1E9999", FK::Invalid},
      {"1^1E9999", FK::Invalid},
      // the exponent's logarithm itself overflows before its limit is tested
      {"1E4000^1E4932", FK::Overflow},
      // the overflow does not depend on the math error before it
      {"LN(0)+1E4000*1E4000", FK::Overflow},
  };
  for (const auto& c : cases) {
    // A ConversionError is not caught here, so it would leave the test body and fail the test.
    try {
      const long double v = EvaluateToReal(c.text);
      ADD_FAILURE() << c.text << " gave " << static_cast<double>(v);
    } catch (const FloatError& e) {
      EXPECT_EQ(e.Kind(), c.kind) << c.text;
    }
  }
}

TEST_F(Parser, FlagsRaisedBeforeTheEvaluationDoNotCount) {
  for (const int flag : {FE_OVERFLOW, FE_DIVBYZERO, FE_INVALID}) {
    // Floating-point flags stay up until they are cleared, so one left by earlier arithmetic could
    // be taken for a failure of "2*3".
    std::feraiseexcept(flag);
    EXPECT_EQ(EvaluateToReal("2*3"), 6.0L) << flag;
  }
}

// Arithmetic on an operand that is already infinite raises no overflow, so 1E9999+1 is a plain
// infinity; a result too small, as 1E-4000*1E-4000, becomes 0 without an error.
TEST_F(Parser, InfiniteNumeralsAreNoError) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const struct {
    const char* text;
    long double value;
  } cases[] = {
      {"1E9999", inf},
      {"-1E9999", -inf},
      {"1E9999+1", inf},
      {"1E9999*1E9999", inf},
      {"1/1E9999", 0},
      {"SQRT(1E9999)", inf},
      {"LN(1E9999)", inf},
      {"ABS(-1E9999)", inf},
      {"1E-9999", 0},
      {"1E-4000*1E-4000", 0},
      {"ATAN(1E9999)*2", std::numbers::pi_v<long double>},
  };
  for (const auto& c : cases) EXPECT_EQ(EvaluateToReal(c.text), c.value) << c.text;
  // Out of the functions' domains they are math errors, not floating-point ones.
  for (const char* text :
       {"EXP(1E9999)", "SIN(1E9999)", "SQR(1E9999)", "1E9999^2", "ROUND(-1E9999)", "(1/0)*1E9999",
        "SQR(1E3000)", "1E4000/0", "EXP(1E4000)"})
    EXPECT_THROW(EvaluateToReal(text), ConversionError) << text;
}

// Evaluate says what EvaluateToReal gives, without raising: the value, or
// the floating-point failure (which comes first) or the fault and position
// of the conversion error; Raise raises that very error.
TEST_F(Parser, AnEvaluationSaysWhatTheRaisedErrorWould) {
  using FK = FloatErrorKind;
  using EF = ExpressionFault;
  // Positions count from 1, and 0 goes with no fault. "LN(0)" has 5 characters and gives 6, just
  // past its end; in the last row the math error at the start is reported at 20, past all 19
  // characters, since the parse runs on to the end.
  const struct {
    const char* text;
    long double value;
    bool floatFailed;
    FloatErrorKind floatKind;
    ExpressionFault fault;
    int position;
  } cases[] = {
      {"1/4", 0.25L, false, FK::Invalid, EF::None, 0},
      {"1E9999", std::numeric_limits<long double>::infinity(), false, FK::Invalid, EF::None, 0},
      {"4+", 0, false, FK::Invalid, EF::OperandExpected, 3},
      {"LN(0)", 0, false, FK::Invalid, EF::Arithmetic, 6},
      {"1E", 0, false, FK::Invalid, EF::InvalidNumber, 2},
      {"1e4000*1e4000", 0, true, FK::Overflow, EF::None, 0},
      {"1E9999*0", 0, true, FK::Invalid, EF::None, 0},
      // the floating-point failure before the math error
      {"LN(0)+1E4000*1E4000", 0, true, FK::Overflow, EF::Arithmetic, 20},
  };
  for (const auto& c : cases) {
    const Evaluation e = Evaluate(c.text);
    EXPECT_EQ(e.Ok(), !c.floatFailed && c.fault == EF::None) << c.text;
    EXPECT_EQ(e.Value, c.value) << c.text;
    EXPECT_EQ(e.FloatFailed, c.floatFailed) << c.text;
    // FloatKind has a meaning only beside FloatFailed; the Invalid in the other rows is a filler.
    if (c.floatFailed) {
      EXPECT_EQ(e.FloatKind, c.floatKind) << c.text;
    }
    EXPECT_EQ(e.Fault, c.fault) << c.text;
    EXPECT_EQ(e.Position, c.position) << c.text;
    if (e.Ok()) {
      EXPECT_EQ(EvaluateToReal(c.text), c.value) << c.text;
      // A successful evaluation has nothing to raise, so the part below is for failed rows.
      continue;
    }
    // The same error from the fields and from EvaluateToReal.
    for (const bool raised : {true, false}) {
      // Both ways must throw the same type: the catch that is entered checks that it is the one
      // the row expects, with the same kind, or the same message, fault and position.
      try {
        if (raised)
          RaiseEvaluationFailure(e, c.text);
        else
          EvaluateToReal(c.text);
        ADD_FAILURE() << c.text;
      } catch (const FloatError& f) {
        EXPECT_TRUE(c.floatFailed) << c.text;
        EXPECT_EQ(f.Kind(), c.floatKind) << c.text;
      } catch (const ConversionError& f) {
        EXPECT_FALSE(c.floatFailed) << c.text;
        EXPECT_EQ(test::Spanish(f),
                  std::string("Error: no se puede evaluar \"") + c.text + W("\" a un número real"))
            << c.text;
        EXPECT_EQ(f.Fault(), c.fault) << c.text;
        EXPECT_EQ(f.Position(), c.position) << c.text;
      }
    }
  }
  // A failure leaves no flag up for the next evaluation.
  EXPECT_TRUE(Evaluate("2*3").Ok());
}

// Without the fixture the current format applies, which is harmless as no text here has a decimal
// separator. For "2 3" the position is 4, past the 3 and not at it.
TEST(ExpressionErrors, CarryWhyAndWhereBesideTheDocumentedMessage) {
  const struct {
    const char* text;
    ExpressionFault fault;
    int position;
  } rows[] = {
      {"(7", ExpressionFault::CloseParenExpected, 3}, {"4+", ExpressionFault::OperandExpected, 3},
      {"2 3", ExpressionFault::OperatorExpected, 4},  {"1E", ExpressionFault::InvalidNumber, 2},
      {"LN(0)", ExpressionFault::Arithmetic, 6},
  };
  for (const auto& r : rows) {
    try {
      EvaluateToReal(r.text);
      ADD_FAILURE() << r.text;
    } catch (const ConversionError& e) {
      EXPECT_EQ(test::Spanish(e),
                std::string("Error: no se puede evaluar \"") + r.text + W("\" a un número real"))
          << r.text;
      EXPECT_EQ(e.Fault(), r.fault) << r.text;
      EXPECT_EQ(e.Position(), r.position) << r.text;
    }
  }
  // An error made from a message alone carries no fault, so a handler can tell it from an
  // expression's error.
  EXPECT_EQ(ConversionError("\"x\" is an invalid integer").Fault(), ExpressionFault::None);
}

}  // namespace
}  // namespace borx
