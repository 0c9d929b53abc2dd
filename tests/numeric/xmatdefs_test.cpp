/*
 * Checks the basic array helpers, the machine epsilon and the formatting of reals. The arrays
 * count from 0 and check their indices, and the helpers are tested at the edges where such code
 * tends to differ: NaNs, empty arrays and both zeros. Formatting depends on settings shared by the
 * program, so those tests put their own in force first.
 */
#include "numeric/xmatdefs.hpp"

#include <cmath>
#include <limits>

#include "platform/fpcheck.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MachineEpsilon, IsTwoToTheMinus52) {
  EXPECT_EQ(MachineEpsilon, std::ldexp(1.0, -52));
  EXPECT_EQ(MachineEpsilon, 2.220446049250313e-16);
}

// Equality that also holds for two NaNs.
bool SameValue(double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; }

TEST(MinMaxValue, StartAtElementZeroAndSkipNaNs) {
  // The result starts as element 0 and changes only when a later element compares smaller or
  // greater. In {2, NaN, 1} the NaN is passed over, but at the front nothing ever beats it. The
  // two zeros compare equal, so the sign of that result is not checked.
  const struct {
    TDAofNReal a;
    double min, max;
  } cases[] = {
      {{5.0}, 5.0, 5.0},
      {{2.0, kNaN, 1.0}, 1.0, 2.0},
      {{kNaN, 1.0}, kNaN, kNaN},  // a NaN at element 0 is never replaced
      {{3.0, -1.0, 7.0, -1.0, 7.0}, -1.0, 7.0},
      {{0.0, -0.0}, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    // One guard per case, created before the calls, so that a raised flag is reported for the
    // input that caused it.
    FloatGuard guard;
    EXPECT_TRUE(SameValue(MinValue(c.a), c.min)) << MinValue(c.a);
    EXPECT_TRUE(SameValue(MaxValue(c.a), c.max)) << MaxValue(c.a);
    EXPECT_NO_THROW(guard.Check()) << "a NaN comparison raised a flag";
  }
}

TEST(MinMaxValue, EmptyArrayIsARangeError) {
  const TDAofNReal empty;
  EXPECT_THROW_MSG(MinValue(empty), RangeError, "Range check error");
  EXPECT_THROW_MSG(MaxValue(empty), RangeError, "Range check error");
}

TEST(Arrays, SwapExchangesStorageWithoutCopying) {
  TDAofNReal a{1.0, 2.0, 3.0};
  TDAofNReal b{9.0};
  // Taken before the swap: finding the same address in b afterwards shows that the storage changed
  // hands and no elements were copied.
  const double* aData = a.Data();
  SwapArrays(a, b);
  EXPECT_EQ(b, (TDAofNReal{1.0, 2.0, 3.0}));
  EXPECT_EQ(a, (TDAofNReal{9.0}));
  EXPECT_EQ(b.Data(), aData);
}

TEST(Arrays, ZeroArrayClearsEveryElement) {
  // The NaN calls for a real assignment, since multiplying by zero would leave it NaN and the
  // comparison would fail.
  TDAofNReal a{1.5, -2.0, kNaN};
  ZeroArray(a);
  EXPECT_EQ(a, (TDAofNReal{0.0, 0.0, 0.0}));
  TDAofNReal empty;
  ZeroArray(empty);
  EXPECT_TRUE(empty.Empty());
}

TEST(Arrays, IndexOutsideTheArrayIsARangeError) {
  TDAofNInt a(3);
  EXPECT_EQ(a[2], 0);
  EXPECT_THROW(a[3], RangeError);
  EXPECT_THROW(a[-1], RangeError);
  TDAofString s;
  s.Append("x");
  EXPECT_EQ(s[0], "x");
  EXPECT_THROW(s.SetLength(-1), RangeError);
}

TEST(FormatReal, PassesItsSettingsToThePlatformFormatting) {
  FormatSettings point;
  test::ScopedFormat scoped(point);
  const struct {
    int kind, precision, digits;
    double x;
  } cases[] = {{0, 15, 0, 0.1}, {1, 4, 2, -1234.5}, {2, 12, 2, 0.5}, {3, 15, 1, 1234567.25}};
  // Each kind is the number of a FloatFormat value. The loop compares two calls that share the
  // same formatting, so the literal "0.50" after it ties the result to actual text.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatReal(c.kind, c.precision, c.digits, c.x),
              FloatToText(c.x, static_cast<FloatFormat>(c.kind), c.precision, c.digits, point));
  }
  EXPECT_EQ(FormatReal(2, 12, 2, 0.5), "0.50");
}

TEST(FormatReal, UsesTheDecimalSeparatorInForce) {
  FormatSettings comma;
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  // FormatReal has no settings parameter, so the comma can reach it only through the format in
  // force.
  test::ScopedFormat scoped(comma);
  EXPECT_EQ(FormatReal(2, 12, 2, 0.5), "0,50");
}

}  // namespace
}  // namespace borx
