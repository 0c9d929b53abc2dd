/*
 * Checks a table of the standard normal distribution, from 0 to 3.69 in steps of 0.01, and the two
 * functions built on it. The entries are recomputed independently first, then the forward function
 * is checked for interpolation, symmetry and saturation, and the inverse against both the table
 * and the forward function. Values beyond the last entry are cut off on both sides, so the round
 * trip holds only inside the table.
 */
#include "numeric/normaltable.hpp"

#include <cmath>
#include <limits>

#include "platform/errors.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NormalTable, EveryEntryIsPhiRoundedToSixDecimals) {
  static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended expected");
  // Works in millionths: for k = 100 the value is about 841344.746, which rounds to 841345.
  // Dividing that integer by 1e6 gives the double nearest to 0.841345, so exact equality with the
  // entry is a fair demand.
  for (int k = 0; k < 370; ++k) {
    // Phi(z) = erfc(-z/sqrt 2)/2, in extended precision.
    const long double z = k / 100.0L;
    const long double micro = 0.5L * std::erfc(-z / std::sqrt(2.0L)) * 1e6L;
    // Far from a rounding tie, so extended precision decides the rounding.
    const long double fraction = micro - std::floor(micro);
    ASSERT_GT(std::fabs(fraction - 0.5L), 1e-6L) << k;
    const long long rounded = std::llround(micro);
    EXPECT_EQ(NormalTable[static_cast<std::size_t>(k)], static_cast<double>(rounded) / 1e6)
        << "entry " << k;
  }
}

TEST(NormalTable, RisesStrictlyWithTheTellingRows) {
  double smallestStep = 1.0;
  for (std::size_t k = 1; k < 370; ++k) {
    ASSERT_GT(NormalTable[k], NormalTable[k - 1]) << k;
    smallestStep = std::fmin(smallestStep, NormalTable[k] - NormalTable[k - 1]);
  }
  // Entries are whole millionths, so the smallest step is 4 of them; the tolerance only absorbs
  // the rounding of the subtraction. A strict rise is what gives each table value a single
  // inverse.
  EXPECT_NEAR(smallestStep, 0.000004, 1e-12);
  const struct {
    std::size_t k;
    double entry;
  } rows[] = {{0, 0.5},        {1, 0.503989},  {100, 0.841345}, {164, 0.949497},
              {196, 0.975002}, {300, 0.99865}, {368, 0.999883}, {369, 0.999888}};
  for (const auto& r : rows) EXPECT_EQ(NormalTable[r.k], r.entry) << r.k;
}

TEST(NormalCdf, InterpolatesTheTableAndSaturates) {
  // 0.005 lies halfway between the first two entries, and negative x gives 1 minus the value for
  // -x. At 3.69 the result is already 1.0, not the last entry, 0.999888.
  const struct {
    double x, expected;
  } cases[] = {
      {0.0, 0.5},
      {1.0, 0.841345},
      {-1.0, 1 - 0.841345},
      {0.005, (0.5 + 0.503989) / 2},
      {-0.005, 1 - (0.5 + 0.503989) / 2},
      {3.69, 1.0},
      {-3.69, 0.0},
      {40.0, 1.0},
      {-1e300, 0.0},
      {std::numeric_limits<double>::infinity(), 1.0},
      {-0.0, 0.5},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalCdf(c.x), c.expected) << c.x;
  // 3.6899 lies between entries 368 and 369.
  const double v = NormalCdf(3.6899);
  EXPECT_GT(v, NormalTable[368]);
  EXPECT_LT(v, NormalTable[369]);
  EXPECT_NEAR(v, NormalTable[368] + 0.99 * (NormalTable[369] - NormalTable[368]), 1e-12);
}

TEST(NormalCdf, NaNIsARangeError) {
  EXPECT_THROW_MSG(NormalCdf(kNaN), RangeError, "Range check error");
}

TEST(NormalQuantile, SearchesTheTableAndSaturates) {
  // Below 0.5 the search uses 1 - p and negates the result. From the last entry upwards the answer
  // stays at 3.69, even for p above 1, and a NaN also gives 3.69 here, whereas the forward
  // function rejects it.
  const struct {
    double p, expected;
  } cases[] = {
      {0.5, 0.0},     {0.975002, 1.96}, {1.0, 3.69},      {0.0, -3.69},
      {0.9999, 3.69}, {0.0001, -3.69},  {2.0, 3.69},      {-1.0, -3.69},
      {kNaN, 3.69},   {0.841345, 1.0},  {0.999888, 3.69},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalQuantile(c.p), c.expected) << c.p;
  EXPECT_EQ(NormalQuantile(0.3), -NormalQuantile(0.7));
  EXPECT_LT(NormalQuantile(0.3), 0.0);
}

TEST(NormalQuantile, InvertsNormalCdfInsideTheTable) {
  // The step is no multiple of 0.01, so the points fall at varying places between entries. The
  // loop stays short of 3.69, where the forward function becomes flat and cannot be inverted.
  for (double x = -3.679; x < 3.68; x += 0.0137) {
    EXPECT_NEAR(NormalQuantile(NormalCdf(x)), x, 1e-9) << x;
  }
}

}  // namespace
}  // namespace borx
