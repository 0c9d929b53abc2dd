/*
 * Checks FloatToText, which turns an extended-precision number into text in one of five formats.
 * Most tests are tables of Case rows run through ExpectAll, which passes a settings object
 * explicitly, the built-in defaults unless a test gives another. The tables fix the order of the
 * work: the value is rounded first, and the rounded digits then decide the sign and whether fixed
 * or scientific notation is used. The regional fixture repeats some rows with other separators and
 * under another C locale, and the last test covers the process settings and the floating-point
 * flags.
 */
#include <cfenv>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "platform/cp1252.hpp"
#include "platform/numtext.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

using FF = FloatFormat;

// The value is a long double, so the suffix of a literal matters: 0.15 is the nearest double
// widened, 0.15L the nearest extended value, and the two can round differently. The digits field
// means decimals for Fixed, Number and Currency, but the least number of exponent digits for
// General and Exponent.
struct Case {
  long double value;
  FloatFormat format;
  int precision;
  int digits;
  const char* text;
};

// Reports the row's index and parameters on a failure, as the text alone would not tell which row
// of a table went wrong.
void ExpectAll(const Case* cases, std::size_t n, const FormatSettings& s) {
  for (std::size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(FloatToText(c.value, c.format, c.precision, c.digits, s), c.text)
        << "case " << i << ": format " << static_cast<int>(c.format) << ", precision "
        << c.precision << ", digits " << c.digits;
  }
}

// Takes the row count from the array's type, so a table can grow without a count to keep in step.
// The default settings are a fresh FormatSettings and not those of the process.
template <std::size_t N>
void ExpectAll(const Case (&cases)[N], const FormatSettings& s = FormatSettings()) {
  ExpectAll(cases, N, s);
}

// The chart's axis labels: origin plus i steps, Fixed with precision 12.
TEST(FloatToText, AxisLabelsOfTheReport) {
  const char* hours[] = {"0",  "6",  "12", "18", "24", "30", "36", "42", "48",
                         "54", "60", "66", "72", "78", "84", "90", "96"};
  // The last label is 16 * 6 = 96, so 16 steps need 17 entries in the table.
  for (int i = 0; i <= 16; ++i)
    EXPECT_EQ(FloatToText(i * 6.0 + 0.0, FF::Fixed, 12, 0, FormatSettings()), hours[i]);
  const char* tenths[] = {"0.00", "0.10", "0.20", "0.30", "0.40", "0.50",
                          "0.60", "0.70", "0.80", "0.90", "1.00"};
  // 3 * 0.1 is 0.30000000000000004 and 7 * 0.1 is 0.7000000000000001.
  for (int i = 0; i <= 10; ++i)
    EXPECT_EQ(FloatToText(i * 0.1 + 0.0, FF::Fixed, 12, 2, FormatSettings()), tenths[i]);
}

// A half is judged on the exact binary value and not on the decimal it was written as. 1234.5 is
// held exactly, so at four digits it is a true half between 1234 and 1235 and goes up to
// 1.235E+03.
TEST(FloatToText, RoundsTheExactValueHalvesAwayFromZero) {
  const Case cases[] = {
      {0.125L, FF::Fixed, 18, 2, "0.13"},  // exact halves go away from zero
      {0.625L, FF::Fixed, 18, 2, "0.63"},
      {2.5L, FF::Fixed, 18, 0, "3"},
      {-2.5L, FF::Fixed, 18, 0, "-3"},
      {0.5L, FF::Fixed, 18, 0, "1"},
      {0.15, FF::Fixed, 18, 1, "0.1"},    // the double is 0.1499999999999999944...
      {0.15L, FF::Fixed, 18, 1, "0.2"},   // the extended one 0.1500000000000000000054...
      {1.005, FF::Fixed, 18, 2, "1.00"},  // 1.00499999999999989...
      {2.675, FF::Fixed, 18, 2, "2.67"},
      {9.996L, FF::Fixed, 18, 2, "10.00"},  // carry into a new integer digit
      {0.999L, FF::Fixed, 18, 0, "1"},
      {0.0049L, FF::Fixed, 18, 2, "0.00"},
      {0.0078125L, FF::Fixed, 18, 2, "0.01"},  // rounding place before the first digit
      {1234.5L, FF::Exponent, 4, 2, "1.235E+03"},
      {0.1, FF::General, 18, 0, "0.100000000000000006"},  // the double's digits show
      {0.1, FF::General, 17, 0, "0.10000000000000001"},
      {0.1, FF::General, 15, 0, "0.1"},
      {1.0L / 3, FF::General, 18, 0, "0.333333333333333333"},
      {2.0L / 3, FF::General, 18, 0, "0.666666666666666667"},
  };
  ExpectAll(cases);
}

// The sign is settled after rounding. With two decimals -0.001 becomes 0.00 and loses its minus,
// while -0.006 becomes -0.01 and keeps it.
TEST(FloatToText, ZeroAndWhatRoundsToZeroHaveNoMinus) {
  const Case cases[] = {
      {-0.0L, FF::Fixed, 12, 2, "0.00"},        {-0.001L, FF::Fixed, 12, 2, "0.00"},
      {-1e-30L, FF::Number, 12, 0, "0"},        {-0.0L, FF::General, 12, 0, "0"},
      {-0.0L, FF::Exponent, 4, 2, "0.000E+00"}, {-0.001L, FF::Currency, 12, 2, "$0.00"},
      {-0.004L, FF::General, 12, 0, "-0.004"},  // not zero: the sign stays
      {-0.006L, FF::Fixed, 12, 2, "-0.01"},
  };
  ExpectAll(cases);
}

TEST(FloatToText, GeneralChoosesFixedOrScientific) {
  const Case cases[] = {
      {1, FF::General, 15, 0, "1"},
      {-1234.5678L, FF::General, 6, 0, "-1234.57"},
      {12345, FF::General, 5, 0, "12345"},       // integer digits == precision: fixed
      {123456, FF::General, 5, 0, "1.2346E+5"},  // one more: scientific
      {99999.5L, FF::General, 5, 0, "1E+5"},     // rounding adds the digit
      {99999.4L, FF::General, 5, 0, "99999"},
      {1e20L, FF::General, 15, 0, "1E+20"},
      {1e20L, FF::General, 15, 2, "1E+20"},
      {1e20L, FF::General, 15, 4, "1E+0020"},
      {1e20L, FF::General, 15, 9, "1E+0020"},     // exponent digits clamped to 4
      {0.00001L, FF::General, 15, 0, "0.00001"},  // the smallest fixed value
      {0.000001L, FF::General, 15, 0, "1E-6"},
      {0.0000099999L, FF::General, 3, 0, "0.00001"},  // rounded first, then chosen
      {0.0000099999L, FF::General, 6, 0, "9.9999E-6"},
      {1.5e-7L, FF::General, 15, 2, "1.5E-07"},
      {123, FF::General, 0, 0, "1E+2"},                        // precision clamped to 1
      {1.0L / 3, FF::General, 40, 0, "0.333333333333333333"},  // and to 18
      {std::numeric_limits<long double>::max(), FF::General, 18, 0, "1.18973149535723177E+4932"},
      {std::numeric_limits<long double>::denorm_min(), FF::General, 18, 0,
       "3.6451995318824746E-4951"},
  };
  ExpectAll(cases);
}

// Unlike General, Exponent pads to the precision with zeros. -9.99 at two digits rounds to 10, so
// the carry raises the exponent and gives -1.0E+1. The exponent is padded to at most four digits
// here too.
TEST(FloatToText, ExponentKeepsAllDigits) {
  const Case cases[] = {
      {0.000123L, FF::Exponent, 3, 0, "1.23E-4"},
      {-9.99L, FF::Exponent, 2, 1, "-1.0E+1"},
      {1e300, FF::Exponent, 3, 2, "1.00E+300"},
      {1e300, FF::Exponent, 3, 7, "1.00E+0300"},
      {5, FF::Exponent, 1, 0, "5E+0"},
      {0, FF::Exponent, 3, 2, "0.00E+00"},
  };
  ExpectAll(cases);
}

// Precision limits the integer digits here, not the total: 999.994 keeps five digits at precision
// 3. The count is taken after rounding, so 999.996 becomes 1000.00, has four integer digits and
// falls back to the scientific form of General.
TEST(FloatToText, FixedAndNumber) {
  const Case cases[] = {
      {1.5L, FF::Fixed, 12, 25, "1.500000000000000000"},  // decimals clamped to 18
      {1.5L, FF::Fixed, 12, -3, "2"},
      {999.994L, FF::Fixed, 3, 2, "999.99"},
      {999.996L, FF::Fixed, 3, 2, "1E+3"},  // too many integer digits: scientific
      {1e20L, FF::Fixed, 12, 2, "1E+20"},
      {-1234567, FF::Fixed, 6, 2, "-1.23457E+6"},
      {-1234567, FF::Number, 6, 2, "-1.23457E+6"},
      {1234567.891L, FF::Number, 15, 2, "1,234,567.89"},
      {-1000, FF::Number, 15, 0, "-1,000"},
      {999.5L, FF::Number, 15, 0, "1,000"},
      {100, FF::Number, 15, 0, "100"},
      {123456, FF::Number, 15, 1, "123,456.0"},
      {0.5L, FF::Number, 15, 2, "0.50"},
      {std::numeric_limits<long double>::denorm_min(), FF::Fixed, 18, 2, "0.00"},
      {std::numeric_limits<long double>::max(), FF::Fixed, 18, 2, "1.18973149535723177E+4932"},
  };
  ExpectAll(cases);
  FormatSettings none;
  // A null character as the separator means no grouping, and must not end up in the text.
  none.ThousandSeparator = '\0';
  EXPECT_EQ(FloatToText(1234567, FF::Number, 15, 0, none), "1234567");
}

TEST(FloatToText, CurrencyPatterns) {
  FormatSettings s;
  s.CurrencyString = "EUR";
  const char* positive[] = {"EUR1,234.50", "1,234.50EUR", "EUR 1,234.50", "1,234.50 EUR"};
  // The four positive patterns put the currency string before or after the number, first without a
  // space and then with one.
  for (int f = 0; f < 4; ++f) {
    s.CurrencyFormat = f;
    EXPECT_EQ(FloatToText(1234.5L, FF::Currency, 18, 2, s), positive[f]) << f;
  }
  const char* negative[] = {"(EUR1,234.50)", "-EUR1,234.50",  "EUR-1,234.50",   "EUR1,234.50-",
                            "(1,234.50EUR)", "-1,234.50EUR",  "1,234.50-EUR",   "1,234.50EUR-",
                            "-1,234.50 EUR", "-EUR 1,234.50", "1,234.50 EUR-",  "EUR 1,234.50-",
                            "EUR -1,234.50", "1,234.50- EUR", "(EUR 1,234.50)", "(1,234.50 EUR)"};
  // CurrencyFormat is still 3 from the loop above, yet pattern 0 puts the string in front: a
  // negative amount follows NegCurrFormat alone.
  for (int f = 0; f < 16; ++f) {
    s.NegCurrFormat = f;
    EXPECT_EQ(FloatToText(-1234.5L, FF::Currency, 18, 2, s), negative[f]) << f;
  }
  // Out-of-range pattern numbers act as the defaults; digits, not
  // CurrencyDecimals, set the decimals.
  s.CurrencyFormat = 9;
  s.NegCurrFormat = -1;
  s.CurrencyDecimals = 2;
  // Pattern 9 acts as 0, the string directly before the number, and pattern -1 below acts as 1, a
  // leading minus.
  EXPECT_EQ(FloatToText(7, FF::Currency, 18, 0, s), "EUR7");
  EXPECT_EQ(FloatToText(-7, FF::Currency, 18, 3, s), "-EUR7.000");
}

TEST(FloatToText, NotANumberAndInfinities) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const long double inf = std::numeric_limits<long double>::infinity();
  // These values have no digits to round or group, so each format gives the same text for them,
  // with no currency string or padding.
  for (FloatFormat f : {FF::General, FF::Exponent, FF::Fixed, FF::Number, FF::Currency}) {
    EXPECT_EQ(FloatToText(nan, f, 12, 2, FormatSettings()), "NAN");
    EXPECT_EQ(FloatToText(inf, f, 12, 2, FormatSettings()), "INF");
    EXPECT_EQ(FloatToText(-inf, f, 12, 2, FormatSettings()), "-INF");
  }
}

// German-like separators, and the C library's locale switched to German on
// top: only the settings passed may change the text.
class FloatToTextRegional : public ::testing::Test {
 protected:
  // The string setlocale returns may be overwritten by the next call to it, so it is copied before
  // a test switches the locale. TearDown also runs after a skipped test.
  void SetUp() override { savedLocale_ = std::setlocale(LC_ALL, nullptr); }
  void TearDown() override { std::setlocale(LC_ALL, savedLocale_.c_str()); }
  static FormatSettings German() {
    FormatSettings s;
    s.DecimalSeparator = ',';
    s.ThousandSeparator = '.';
    // The settings hold Windows-1252 text, where the euro sign is the single byte 0x80 that the
    // expected texts contain.
    s.CurrencyString = W("€");
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    return s;
  }
  static constexpr Case kCases[] = {
      {1234567.891L, FF::Number, 15, 2, "1.234.567,89"},
      {0.5L, FF::General, 15, 0, "0,5"},
      {1.5e-7L, FF::General, 15, 0, "1,5E-7"},
      {1234.5L, FF::Exponent, 4, 2, "1,235E+03"},
      {-2.25L, FF::Fixed, 12, 1, "-2,3"},
      {1e20L, FF::Fixed, 12, 2, "1E+20"},
      {1234.5L, FF::Currency, 18, 2, "1.234,50 \x80"},
      {-1234.5L, FF::Currency, 18, 2, "-1.234,50 \x80"},
  };

 private:
  std::string savedLocale_;
};

TEST_F(FloatToTextRegional, SeparatorsComeFromTheSettings) { ExpectAll(kCases, German()); }

TEST_F(FloatToTextRegional, TheCLocaleChangesNothing) {
  // Without the German locale the C library would keep its old one and the checks below would
  // prove nothing, so the test is skipped.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/setup.sh makes it)";
  ExpectAll(kCases, German());
  const Case dotted[] = {{1234567.891L, FF::Number, 15, 2, "1,234,567.89"},
                         {0.1, FF::Fixed, 12, 2, "0.10"},
                         {1.5e-7L, FF::General, 15, 0, "1.5E-7"}};
  // The reverse case: with the default settings the text keeps its decimal point, although the C
  // library now uses a comma.
  ExpectAll(dotted);
}

TEST(FloatToText, UsesTheProcessSettingsAndLeavesTheFloatFlags) {
  FormatSettings s;
  s.DecimalSeparator = ';';
  const test::ScopedFormat scoped(s);
  EXPECT_EQ(FloatToText(0.25L, FF::Fixed, 12, 2), "0;25");

  // The flags are cleared first, so that a flag found afterwards can come only from the two calls.
  // One third cannot be shown exactly and the other value is the smallest there is, so careless
  // arithmetic on them would raise inexact or underflow.
  std::feclearexcept(FE_ALL_EXCEPT);
  FloatToText(1.0L / 3, FF::General, 18, 0);
  FloatToText(std::numeric_limits<long double>::denorm_min(), FF::Fixed, 18, 2);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  // A flag that was already set must survive the call, and no other may join it.
  std::feraiseexcept(FE_OVERFLOW);
  FloatToText(0.1, FF::Exponent, 18, 2);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_OVERFLOW);
  // The flags belong to the thread, so the raised overflow is removed before other tests run in
  // it.
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace borx
