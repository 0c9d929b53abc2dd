// Axis scales: every result compared bit for bit.
#include "chart/axisscale.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "chart/ugraficador.hpp"
#include "platform/errors.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

// %.17g reads back to the same double, so equal texts mean equal bits.
std::string G17(double x) {
  // The longest text, such as -2.2250738585072014e-308, takes 24 characters and the terminator, so
  // nothing is cut off.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", x);
  return buf;
}

// Comparing texts also tells -0 from 0, which == on doubles would not, and a failure prints all
// the digits.
#define EXPECT_BITS(actual, expected) EXPECT_EQ(G17(actual), G17(expected))

TEST(AxisNumericRoutines, LogAndPowerOfTenCarryTheRoundingOfLn10) {
  // The tiny misses are the wanted results, not a tolerance. Log10(10) lies just under 1, so its
  // floor is 0, and Power10(1) lies just over 10, which is why the scale table below has limits
  // such as 100.00000000000001.
  EXPECT_BITS(Log10(10), 0.99999999999999989);
  EXPECT_BITS(Log10(100), std::nextafter(2.0, 0.0));
  EXPECT_BITS(Log10(1), 0.0);
  EXPECT_BITS(Power10(1), 10.000000000000002);
  EXPECT_BITS(Power10(-1), 0.099999999999999978);
  EXPECT_BITS(Power10(0), 1.0);
}

TEST(AxisNumericRoutines, FloorAndCeilToInt) {
  // Negative fractions show that floor is not truncation: -2.5 truncates to -2 but its floor is
  // -3. The 1e-300 rows show that no tolerance is applied around a whole number, and the last two
  // that both ends of the int range are still accepted.
  struct Row {
    double x;
    int floor, ceil;
  } rows[] = {{2.5, 2, 3},
              {-2.5, -3, -2},
              {3.0, 3, 3},
              {-3.0, -3, -3},
              {0.0, 0, 0},
              {-0.0, 0, 0},
              {1e-300, 0, 1},
              {-1e-300, -1, 0},
              {2147483647.0, INT_MAX, INT_MAX},
              {-2147483648.0, INT_MIN, INT_MIN}};
  for (const Row& r : rows) {
    SCOPED_TRACE(G17(r.x));
    EXPECT_EQ(FloorToInt(r.x), r.floor);
    EXPECT_EQ(CeilToInt(r.x), r.ceil);
  }
}

TEST(AxisNumericRoutines, FailuresOfTheRoutines) {
  EXPECT_THROW(FloorToInt(2147483648.0), RangeError);
  EXPECT_THROW(CeilToInt(-2147483649.0), RangeError);
  EXPECT_THROW(FloorToInt(NAN), RangeError);
  // The truncation fits, the step beyond it does not.
  EXPECT_THROW(CeilToInt(2147483647.5), RangeError);
  EXPECT_THROW(FloorToInt(-2147483648.5), RangeError);
  EXPECT_THROW_MSG(Log10(0), FloatError, kMsgFloatZeroDivide);
  EXPECT_THROW_MSG(Log10(-1), FloatError, kMsgFloatInvalid);
  // A double ends near 1.8e308, so ten to the 400th cannot be held.
  EXPECT_THROW_MSG(Power10(400), FloatError, kMsgFloatOverflow);
}

// The first three fields go into NiceScale, the rest is what it must leave. Mode 1 rounds the
// limits outward: 0 to 97 becomes 0 to 100 in 10 divisions. Mode 0 rounds them inward, to 0 to 95
// in 19 divisions of 5, so the wanted count is a wish and not a limit.
struct ScaleRow {
  double min, max;
  int mode;
  double outMin, outMax, step;
  int divisions;
};

// Wanted count 10 throughout.
const ScaleRow kScaleRows[] = {
    {0, 100, 1, 0, 100.00000000000001, 10.000000000000002, 10},
    {0, 97, 1, 0, 100.00000000000001, 10.000000000000002, 10},
    {100, 0, 1, 0, 100.00000000000001, 10.000000000000002, 10},
    {0, 97, 0, 0, 95, 5, 19},
    {-3.2, 7.9, 1, -4, 8, 2, 6},
    {12, 18, 1, 12, 18, 1, 6},
    {0, 24, 1, 0, 25, 5, 5},
    {0, 10, 1, 0, 10, 1, 10},
    {0, 1, 1, 0, 1.1999999999999997, 0.19999999999999996, 6},
    {0, 1, 0, 0, 0.9999999999999998, 0.09999999999999998, 10},
    {1, 365, 1, 0, 400.00000000000006, 50.00000000000001, 8},
    {5, 5, 1, 4.999999999999997, 5.549999999999997, 0.049999999999999975, 11},
    {0, 0, 1, 0, 1.1999999999999971e-10, 1.9999999999999954e-11, 6},
    // Any mode but 1 is inward.
    {0, 97, 7, 0, 95, 5, 19},
};

TEST(NiceScale, ReproducesTheScaleTable) {
  for (const ScaleRow& r : kScaleRows) {
    SCOPED_TRACE(G17(r.min) + " " + G17(r.max) + " mode " + std::to_string(r.mode));
    // NiceScale writes its results over its arguments, so each row works on copies, and divisions,
    // the wanted count going in and the actual one coming out, starts again at 10.
    double min = r.min, max = r.max, step = 0;
    int divisions = 10;
    NiceScale(min, max, step, divisions, r.mode);
    EXPECT_BITS(min, r.outMin);
    EXPECT_BITS(max, r.outMax);
    EXPECT_BITS(step, r.step);
    EXPECT_EQ(divisions, r.divisions);
  }
}

// Equal limits are moved apart by a tenth of the value, away from zero: 5 gives 5 to 5.5, and -5
// gives -5.5 to -5. At or very near zero the upper limit becomes 1e-10 instead.
TEST(NiceScale, DegenerateRangesAreWidenedBeforeTheStepIsChosen) {
  // The widened range is what an inward fit keeps inside.
  struct Row {
    double value;
    double lo, hi;  // the widened range
  } rows[] = {{5, 5, 5.5}, {-5, -5.5, -5}, {0, 0, 1e-10}, {1e-11, 1e-11, 1e-10}};
  for (const Row& r : rows) {
    SCOPED_TRACE(G17(r.value));
    double min = r.value, max = r.value, step = 0;
    int divisions = 10;
    NiceScale(min, max, step, divisions, 1);
    EXPECT_LE(min, r.lo);
    EXPECT_GE(max, r.hi);
    EXPECT_GT(step, 0);
    // Bounds the rounding outward: for 5 the scale may be 2.5 x 0.5 = 1.25 wide, and the table's
    // result is about 0.55.
    EXPECT_LE(max - min, 2.5 * (r.hi - r.lo));
  }
  double min = -5, max = -5, step = 0;
  int divisions = 10;
  NiceScale(min, max, step, divisions, 1);
  // The mirror image of the table's row for 5: the same digits, with the signs turned and the
  // limits exchanged.
  EXPECT_BITS(min, -5.549999999999997);
  EXPECT_BITS(max, -4.999999999999997);
}

TEST(NiceScale, Failures) {
  double min = 0, max = 1, step = 0;
  // The arguments are set again before each call below, because NiceScale takes them by reference
  // and may have changed them before it failed.
  int divisions = 0;
  EXPECT_THROW_MSG(NiceScale(min, max, step, divisions, 1), FloatError, kMsgFloatZeroDivide);
  min = 0, max = 1, divisions = -3;
  EXPECT_THROW_MSG(NiceScale(min, max, step, divisions, 1), FloatError, kMsgFloatInvalid);
  // With steps near 0.1, the limit 1e12 is about 1e13 steps from zero, far more than an int holds.
  min = 1e12, max = 1e12 + 1, divisions = 10;
  EXPECT_THROW(NiceScale(min, max, step, divisions, 1), RangeError);
  // The smallest count whose fivefold overflows an int: 429496730 x 5 = 2147483650, just past
  // 2147483647.
  min = 0, max = 1, divisions = INT_MAX / 5 + 1;
  EXPECT_THROW(NiceScale(min, max, step, divisions, 1), IntOverflowError);
  // Each limit is finite, but their difference is not.
  min = -DBL_MAX, max = DBL_MAX, divisions = 10;
  EXPECT_THROW(NiceScale(min, max, step, divisions, 1), FloatError);
}

TEST(FitScale, CombinesTheNiceScaleWithTheAxisSettings) {
  {
    TEjeGrafico axis;
    axis.SetMaximum(100);
    double min = 0, max = 97;
    axis.FitScale(min, max);
    EXPECT_BITS(axis.NiceMin, 0);
    EXPECT_BITS(axis.NiceMax, 95);  // inward, because one limit is fixed
    EXPECT_EQ(axis.Divisions, 19);
    EXPECT_BITS(axis.AxisMin, 0);
    EXPECT_BITS(axis.AxisMax, 100);
    // The count comes from the nice range but the step from the axis itself: 100 over 19 divisions
    // is about 5.26, not the nice step of 5.
    EXPECT_BITS(axis.Step, 100.0 / 19);
    EXPECT_BITS(axis.LabelOrigin, 0);
    EXPECT_BITS(min, 0);
    EXPECT_BITS(max, 100);
    EXPECT_TRUE(axis.AutoMin);
    // The data's own maximum is kept, although max now returns the axis limit.
    EXPECT_BITS(axis.DataMax, 97);
  }
  {
    // All fixed: the data do not matter.
    TEjeGrafico axis;
    axis.SetMinimum(0);
    axis.SetMaximum(96);
    axis.SetDivisions(16);
    double min = 3, max = 77;
    axis.FitScale(min, max);
    EXPECT_BITS(min, 0);
    EXPECT_BITS(max, 96);
    EXPECT_EQ(axis.Divisions, 16);
    EXPECT_BITS(axis.Step, 6);
  }
  {
    // Automatic: the outward nice range.
    TEjeGrafico axis;
    double min = 1, max = 365;
    axis.FitScale(min, max);
    EXPECT_BITS(min, 0);
    EXPECT_BITS(max, 400.00000000000006);
    EXPECT_EQ(axis.Divisions, 8);
    EXPECT_BITS(axis.Step, 400.00000000000006 / 8);
  }
}

// Divisions is both the wanted count and the result, so a fit depends on the one before it. For
// data from 0 to 1, a fresh axis gives 6 divisions up to about 1.2, and one left at 5 gives 3 up
// to about 1.5.
TEST(FitScale, TheCountLeftByOneFitIsWantedByTheNext) {
  TEjeGrafico fresh;
  double min = 0, max = 1;
  fresh.FitScale(min, max);
  EXPECT_EQ(fresh.Divisions, 6);

  TEjeGrafico used;
  min = 0, max = 24;
  used.FitScale(min, max);
  // An assertion that ends the test, since what follows holds only if 5 is the count left behind.
  ASSERT_EQ(used.Divisions, 5);
  // Five wanted now: the step 0.5 wins and the same data get another scale.
  min = 0, max = 1;
  used.FitScale(min, max);
  EXPECT_EQ(used.Divisions, 3);
  EXPECT_BITS(max, 1.4999999999999996);
}

TEST(FitScale, Failures) {
  {
    // A wanted count of 1 rounded inward leaves no division.
    TEjeGrafico axis;
    axis.SetMaximum(1);
    axis.Divisions = 1;
    // Step 0.1 inward: 0.2 up to 0.2, no division left.
    double min = 0.12, max = 0.28;
    EXPECT_THROW(axis.FitScale(min, max), FloatError);
  }
  {
    TEjeGrafico axis;
    axis.SetMinimum(0);
    axis.SetMaximum(1);
    // A fixed count of zero leaves nothing to divide the axis range by.
    axis.SetDivisions(0);
    double min = 0, max = 1;
    EXPECT_THROW(axis.FitScale(min, max), FloatError);
  }
  {
    // Everything fixed, and still the nice scale's failure counts.
    TEjeGrafico axis;
    axis.SetMinimum(0);
    axis.SetMaximum(1);
    axis.SetDivisions(4);
    double min = 1e12, max = 1e12 + 1;
    EXPECT_THROW(axis.FitScale(min, max), RangeError);
  }
}

// Too close is a matter of step against distance from zero: 20 to 20.00000001 needs steps near
// 1e-9, and 20 is about 2e10 of them, more than an int holds. Fixing the axis does not avoid the
// error. For 1e20 + 65536 the message needs sixteen digits, as with fifteen both values would read
// the same.
TEST(FitScale, DataTooCloseForAScaleAreTheRangeErrorGivingThem) {
  // Each value with as few digits as tell the two apart, the lower first.
  const struct {
    double min, max;
    bool fixed;
    const char* values;
  } rows[] = {
      {1e6 + 0.001, 1e6 + 0.004, true, "1000000.001 to 1000000.004"},
      {1e6 + 0.0004, 1e6 + 0.0001, false, "1000000.0001 to 1000000.0004"},
      {20, 20.00000001, true, "20 to 20.00000001"},
      {-1e12 - 1, -1e12, false, "-1000000000001 to -1000000000000"},
      {1e20, 1e20 + 65536, false, "1E+20 to 1.000000000000001E+20"},
  };
  for (const auto& row : rows) {
    TEjeGrafico axis;
    if (row.fixed) {
      axis.SetMinimum(-12);
      axis.SetMaximum(12);
      axis.SetDivisions(24);
    }
    double min = row.min, max = row.max;
    EXPECT_THROW_MSG(axis.FitScale(min, max), AxisScaleError,
                     std::string("the values (") + row.values +
                         ") lie too close together, far from zero, for an axis scale");
    // AxisScaleError must also be caught as a RangeError. This second fit uses the same axis and
    // variables, so it relies on the failed first one leaving the values too close together.
    EXPECT_THROW(axis.FitScale(min, max), RangeError) << row.values;
  }
  // An infinite value is no such case.
  TEjeGrafico axis;
  double min = 0.02, max = INFINITY;
  // The message is what tells the two cases apart, since a handler for RangeError takes an
  // AxisScaleError too.
  EXPECT_THROW_MSG(axis.FitScale(min, max), RangeError, kMsgRange);
}

}  // namespace
}  // namespace borx
