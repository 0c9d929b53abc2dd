#include "platform/errors.hpp"

#include <climits>

#include "platform/fpcheck.hpp"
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
  EXPECT_THROW(CheckedMul(1 << 16, 1 << 16), IntOverflowError);
  EXPECT_EQ(CheckedNarrow(-2147483648LL), INT_MIN);
  EXPECT_THROW_MSG(CheckedNarrow(2147483648LL), RangeError, "Range check error");
}

TEST(Errors, FloatFlagsBecomeTheirErrorKind) {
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
  volatile double tiny = 1e-308;
  volatile double r = tiny * 1e-10;  // underflow is not an error
  (void)r;
  EXPECT_NO_THROW(clean.Check());
}

}  // namespace
}  // namespace borx
