// Text to real and the next real field of a line, and the proof that the
// shortcut for plain numerals gives exactly what the evaluator gives.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "eval/uevaluador.hpp"
#include "model/uauxiliares.hpp"
#include "numeric/xmatdefs.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "tests/spanish.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

FormatSettings WithSeparator(char separator) {
  FormatSettings s = CurrentFormat();
  s.DecimalSeparator = separator;
  return s;
}

std::string Message(std::string_view text) {
  return W("Error: no se puede evaluar \"") + std::string(text) + W("\" a un número real");
}

std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, 8);
  return b;
}

class TextToRealTest : public ::testing::Test {
 protected:
  test::ScopedFormat dot_{WithSeparator('.')};
};

TEST_F(TextToRealTest, NextRealCutsTheFieldAndEvaluatesIt) {
  const struct {
    const char* line;
    double value;
    const char* rest;
  } cases[] = {
      {"1/3 2", 1.0 / 3, "2"}, {"2*3", 6, ""},       {"-0.5e1", -5, ""},
      {".25", 0.25, ""},       {"1,5", 1, "5"},      {"  0.125;\t7", 0.125, "\t7"},
      {"SQRT(4) x", 2, "x"},   {"1E-3,", 0.001, ""},
  };
  for (const auto& c : cases) {
    std::string_view view = c.line;
    EXPECT_EQ(NextReal(view), c.value) << c.line;
    EXPECT_EQ(view, c.rest) << c.line;
    std::string line = c.line;
    EXPECT_EQ(NextReal(line), c.value) << c.line;
    EXPECT_EQ(line, c.rest) << c.line;
  }
}

TEST_F(TextToRealTest, NextRealsReadsAsNextRealOneAfterTheOther) {
  // The deformer lines' reader takes common numerals in place: every line
  // gives the values, the rest and the error of NextReal called in turn.
  const char* lines[] = {
      "1 2.5 -3", "  0.1;;-0.0,\t7e-3 x",
      "1/3 2 3",  "-.5 -5. 1e-27",
      "1e5 2 3",  "0.30000000000000004 1 2",
      "1 2",      "1 2 -",
      "1 2 +3",   "1.5e 2 3",
      "1 abc 3",  "12345678901234567890 1 2",
      "1 2 3",    "9e-28 1 1",
      "1 2 3\r",  "--1 2 3",
  };
  for (const char* text : lines) {
    std::string_view bulk = text, each = text;
    double got[3] = {}, want[3] = {};
    std::string bulkError, eachError;
    try {
      NextReals(bulk, got, 3);
    } catch (const Error& e) {
      bulkError = e.what();
    }
    try {
      for (double& x : want) x = NextReal(each);
    } catch (const Error& e) {
      eachError = e.what();
    }
    EXPECT_EQ(bulkError, eachError) << text;
    EXPECT_EQ(bulk, each) << text;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Bits(got[k]), Bits(want[k])) << text << " value " << k;
  }
}

TEST_F(TextToRealTest, Failures) {
  std::string empty;
  EXPECT_THROW_SPANISH(NextReal(empty), ConversionError, Message(""));
  std::string abc = "abc 1";
  EXPECT_THROW_SPANISH(NextReal(abc), ConversionError, Message("abc"));
  EXPECT_EQ(abc, "1");  // the field is gone even though it failed
  EXPECT_THROW_SPANISH(TextToReal("7;"), ConversionError, Message("7;"));
  for (const char* text : {"1e400", "-1e400", "1E308*10", "1E4000*1E-3000"}) {
    try {
      TextToReal(text);
      ADD_FAILURE() << text;
    } catch (const FloatError& e) {
      EXPECT_EQ(e.Kind(), FloatErrorKind::Overflow) << text;
    }
  }
  EXPECT_EQ(TextToReal("  7 "), 7);
}

TEST_F(TextToRealTest, InfinityAndSignedZeroPassThrough) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1E9999", inf},   {"-1E9999", -inf},
      {"-0", -0.0},      {"0", 0.0},
      {"-0.0E5", -0.0},  {"1E-400", 0.0},
      {"-1E-400", -0.0}, {"(-0)", -0.0},
      {"1E9999*2", inf}, {"4.9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
  };
  for (const auto& c : cases) EXPECT_EQ(Bits(TextToReal(c.text)), Bits(c.value)) << c.text;
}

TEST_F(TextToRealTest, RoundsTheExtendedValueToDouble) {
  // The decimal value lies just above the halfway point between 1 and its
  // double successor, but its extended value is the halfway point itself,
  // which rounds to even: two roundings, as the evaluator does them.
  EXPECT_EQ(TextToReal("1.000000000000000111022302462515654043"), 1.0);
  EXPECT_EQ(TextToReal("-1.000000000000000111022302462515654043"), -1.0);
}

// Either the value's bits or the kind of failure and its message.
struct Outcome {
  std::uint64_t bits = 0;
  int failure = 0;  // 0 none, 1 conversion, 2 float, 3 range
  std::string message;
  bool operator==(const Outcome&) const = default;
};

template <class F>
Outcome OutcomeOf(F f) {
  Outcome o;
  try {
    o.bits = Bits(f());
  } catch (const ConversionError& e) {
    o.failure = 1;
    o.message = e.what();
  } catch (const FloatError& e) {
    o.failure = 2;
    o.message = e.what();
  } catch (const RangeError& e) {
    o.failure = 3;
  }
  return o;
}

// The whole way: evaluation, then rounding to double, an overflow of the
// rounding being the floating-point error.
double Evaluated(std::string_view text) {
  const long double x = EvaluateToReal(text);
  const auto d = static_cast<double>(x);
  if (std::isinf(d) && !std::isinf(x)) throw FloatError(FloatErrorKind::Overflow);
  return d;
}

class Numerals {
 public:
  explicit Numerals(std::uint64_t seed, char separator) : rng_(seed), sep_(separator) {}

  std::string Next() {
    std::string s;
    if (Pick(2)) s += '-';
    for (int z = Pick(4) == 0 ? static_cast<int>(Pick(4)) : 0; z > 0; --z) s += '0';
    const int n = 1 + static_cast<int>(Pick(25));
    std::string digits;
    for (int i = 0; i < n; ++i) digits += static_cast<char>('0' + Pick(10));
    if (Pick(3) != 0) digits.insert(Pick(digits.size() + 1), 1, sep_);
    s += digits;
    if (Pick(4) != 0) {
      s += Pick(2) ? 'E' : 'e';
      const int sign = static_cast<int>(Pick(3));
      const int e = static_cast<int>(Pick(331));
      if (sign == 1) s += '-';
      if (sign == 2) s += '+';
      std::string ed = std::to_string(e);
      // now and then leading zeros, up to more digits than the scanner takes
      if (Pick(8) == 0) ed.insert(0, Pick(4), '0');
      if (Pick(64) == 0) ed.clear();
      s += ed;
    }
    // Now and then something only the evaluator can take, or nobody.
    switch (Pick(200)) {
      case 0:
        s += "*2";
        break;
      case 1:
        s.insert(0, " ");
        break;
      case 2:
        s = "-" + s;
        break;
      case 3:
        s += sep_;
        break;
      case 4:
        s = s.substr(0, s.size() / 2);
        break;
      default:
        break;
    }
    return s;
  }

 private:
  std::uint64_t Pick(std::uint64_t n) { return rng_() % n; }
  std::mt19937_64 rng_;
  char sep_;
};

TEST_F(TextToRealTest, PlainNumeralsGiveTheEvaluatorsBits) {
  for (const char sep : {'.', ','}) {
    test::ScopedFormat f(WithSeparator(sep));
    Numerals gen(sep == '.' ? 1 : 2, sep);
    const int count = sep == '.' ? 1000000 : 100000;
    for (int i = 0; i < count; ++i) {
      const std::string s = gen.Next();
      const Outcome fast = OutcomeOf([&] { return TextToReal(s); });
      const Outcome full = OutcomeOf([&] { return Evaluated(s); });
      ASSERT_EQ(fast, full) << "'" << s << "' separator " << sep;
    }
  }
}

}  // namespace
}  // namespace borx
