/*
 * Tests the rules that errors and number conversions keep: an error holds on to the first location
 * given to it, and a result that does not fit its integer type throws instead of wrapping. The
 * truncation cases compare the double and extended overloads at the edges of their ranges. File
 * errors are provoked by a path in a folder that does not exist, and floating-point errors by
 * running an operation under a guard and then asking the guard to check.
 */
#include "platform/errors.hpp"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/cp1252.hpp"
#include "platform/fpcheck.hpp"
#include "platform/safefile.hpp"
#include "platform/textfile.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

TEST(Errors, LocationIsKeptFromTheInnermostReader) {
  ConversionError e("\"x\" is an invalid integer");
  EXPECT_FALSE(e.HasFile());
  e.SetLocation("a.txt", 7);
  e.SetLocation("outer.txt", 1);
  EXPECT_EQ(e.FileName(), "a.txt");
  EXPECT_EQ(e.Line(), 7);
  EXPECT_STREQ(e.what(), "\"x\" is an invalid integer");
}

TEST(Errors, CheckedIntegerArithmetic) {
  EXPECT_EQ(CheckedAdd(INT_MAX - 1, 1), INT_MAX);
  EXPECT_THROW_MSG(CheckedAdd(INT_MAX, 1), IntOverflowError, "Integer overflow");
  // 65536 * 65536 is 2^32, whose low 32 bits are zero: a wrapped product would pass for a plain 0.
  EXPECT_THROW(CheckedMul(1 << 16, 1 << 16), IntOverflowError);
  EXPECT_EQ(CheckedNarrow(-2147483648LL), INT_MIN);
  EXPECT_THROW_MSG(CheckedNarrow(2147483648LL), RangeError, "Range check error");
}

TEST(Errors, TruncationFitsItsWidthOrIsTheRangeError) {
  struct Case {
    double x;
    bool fits32;
    long long value32;
    bool fits64;
    long long value64;
  };
  // Dropping the fraction lets in values up to almost one beyond each end: 2147483647.99 gives
  // INT_MAX, while 2147483648.0 has no int. For 64 bits, -2^63 itself fits and 2^63 does not.
  // Where a fits flag is false, the value beside it is not read.
  const Case cases[] = {
      {-2.9, true, -2, true, -2},
      {2147483647.99, true, INT_MAX, true, 2147483647},
      {-2147483648.99, true, INT_MIN, true, -2147483648LL},
      {2147483648.0, false, 0, true, 2147483648LL},
      {-2147483649.0, false, 0, true, -2147483649LL},
      {-9223372036854775808.0, false, 0, true, LLONG_MIN},
      {9223372036854775808.0, false, 0, false, 0},
      {std::nan(""), false, 0, false, 0},
      {HUGE_VAL, false, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    if (c.fits32) {
      EXPECT_EQ(TruncToInt32(c.x), c.value32);
      EXPECT_EQ(TruncToInt32(static_cast<long double>(c.x)), c.value32);
    } else {
      EXPECT_THROW_MSG(TruncToInt32(c.x), RangeError, "Range check error");
      EXPECT_THROW_MSG(TruncToInt32(static_cast<long double>(c.x)), RangeError,
                       "Range check error");
    }
    if (c.fits64) {
      EXPECT_EQ(TruncToInt64(c.x), c.value64);
    } else {
      EXPECT_THROW_MSG(TruncToInt64(c.x), RangeError, "Range check error");
    }
  }
  // Just below 5 in extended precision, 5 once rounded to double.
  const long double belowFive = 5.0L - 0x1p-60L;
  // Between 4 and 8 doubles lie 2^-50 apart, so 5 - 2^-60 survives in the extended type but
  // becomes 5 as a double; an overload that narrowed first would give 5 here.
  EXPECT_EQ(TruncToInt32(belowFive), 4);
  EXPECT_EQ(TruncToInt32(static_cast<double>(belowFive)), 5);
  // Extended values a little on either side of integers, both signs, up
  // to the ends of the range: the integer part, whichever double is
  // nearest.
  for (const long double n : {0.0L, 1.0L, 2.0L, 5.0L, 4097.0L, 1e9L, 2147483647.0L}) {
    for (const long double e : {0x1p-63L, 0x1p-60L, 0x1p-40L, 0x1p-20L, 0.25L, 0.5L, 0.75L}) {
      for (const long double x : {n - e, n + e, -(n - e), -(n + e)}) {
        if (!(x > -2147483649.0L && x < 2147483648.0L)) continue;
        const long double whole = std::trunc(x);
        EXPECT_EQ(TruncToInt32(x), static_cast<long long>(whole)) << static_cast<double>(x);
      }
    }
  }
  // Narrowed to double first, this would round up to 2147483648 and throw.
  EXPECT_EQ(TruncToInt32(2147483648.0L - 0x1p-32L), INT_MAX);
  EXPECT_EQ(TruncToInt32(-2147483649.0L + 0x1p-31L), INT_MIN);
}

// The file name and the reason reach the message in Windows-1252, whoever
// raises it.
TEST(Errors, FileErrorsNameTheFileInWindows1252) {
  const test::TempDir dir;
  const std::string missing = dir.File("año/b.txt");
  const std::string expected = W("Cannot open file \"") + Utf8ToCp1252(missing) +
                               "\": " + Utf8ToCp1252(SystemErrorText(ENOENT));
  // The braces matter: TextFile(missing) as a statement would declare a variable called missing.
  EXPECT_THROW_MSG(TextFile{missing}, InOutError, expected);
  try {
    TextFile file(missing);
  } catch (const InOutError& e) {
    EXPECT_FALSE(e.HasFile());
  }
  try {
    WriteFileSafely(missing, "x");
    ADD_FAILURE() << "no error";
  } catch (const InOutError& e) {
    EXPECT_EQ(e.Message(), W("Cannot create file \"") + Utf8ToCp1252(missing) +
                               "\": " + Utf8ToCp1252(SystemErrorText(ENOENT)));
    // The message carries the converted name, but FileName keeps the path as the caller gave it.
    EXPECT_EQ(e.FileName(), missing);
    EXPECT_EQ(e.Line(), 0);
  }
  const InOutError e = FileError(N_("Cannot write file \"%1$s\": %2$s"), "ü.jpg",
                                 MessageValue(W("a reason with é")));
  EXPECT_EQ(e.Message(), W("Cannot write file \"ü.jpg\": a reason with é"));
  EXPECT_FALSE(e.HasFile());
}

TEST(Errors, FloatFlagsBecomeTheirErrorKind) {
  // Volatile operands keep the compiler from computing the results beforehand, which would raise
  // no flag at run time.
  volatile double big = 1e308, zero = 0.0, one = 1.0;
  struct Case {
    double (*op)(double, double, double);
    FloatErrorKind kind;
  };
  const Case cases[] = {
      {[](double b, double, double) { return b * 10.0; }, FloatErrorKind::Overflow},
      {[](double, double z, double o) { return o / z; }, FloatErrorKind::ZeroDivide},
      {[](double, double z, double) { return z / z; }, FloatErrorKind::Invalid},
  };
  for (const Case& c : cases) {
    FloatGuard guard;
    volatile double r = c.op(big, zero, one);
    (void)r;
    try {
      guard.Check();
      ADD_FAILURE() << "no error";
    } catch (const FloatError& e) {
      EXPECT_EQ(e.Kind(), c.kind);
    }
  }
  FloatGuard clean;
  // The product, 1e-318, is subnormal: not zero, but with fewer significant bits.
  volatile double tiny = 1e-308;
  volatile double r = tiny * 1e-10;  // underflow is not an error
  (void)r;
  EXPECT_NO_THROW(clean.Check());
}

}  // namespace
}  // namespace borx
