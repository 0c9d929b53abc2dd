#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "numeric/fddp.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

// The subtractive generator written out afresh from its description, in
// 64-bit arithmetic with a 0-based table: the seed s (> 0 taken as -s, 0 as
// itself) gives mj = -|s| + 161803398 (raised by 10^9 until >= 0); the table
// is filled at the positions 21·i mod 55 by the differences of a running
// pair, stirred four times, and every draw subtracts the entry 31 places on.
std::vector<long long> ReferenceIntegers(long long seed, int count) {
  const long long big = 1000000000;
  long long s = seed > 0 ? -seed : seed;
  long long mj = s + 161803398;
  while (mj < 0) mj += big;
  std::vector<long long> ma(55);  // ma[i - 1] is entry i
  ma[54] = mj;
  long long mk = 1;
  for (long long i = 1; i <= 54; ++i) {
    const long long ii = (21 * i) % 55;
    ma[static_cast<std::size_t>(ii - 1)] = mk;
    mk = ((mj - mk) % big + big) % big;
    mj = ma[static_cast<std::size_t>(ii - 1)];
  }
  for (int k = 0; k < 4; ++k) {
    for (long long i = 1; i <= 55; ++i) {
      const long long other = 1 + (i + 30) % 55;
      long long& entry = ma[static_cast<std::size_t>(i - 1)];
      entry = ((entry - ma[static_cast<std::size_t>(other - 1)]) % big + big) % big;
    }
  }
  std::vector<long long> out;
  long long next = 0, lag = 31;
  for (int n = 0; n < count; ++n) {
    next = next % 55 + 1;
    lag = lag % 55 + 1;
    long long& entry = ma[static_cast<std::size_t>(next - 1)];
    entry = ((entry - ma[static_cast<std::size_t>(lag - 1)]) % big + big) % big;
    out.push_back(entry);
  }
  return out;
}

TEST(TMadreUniforme, FirstDrawsFollowTheSubtractiveRecurrence) {
  // 0: this generator's own choice for seed 0 (see the class comment);
  // 161803399 and 2000000000 make the first sum negative.
  for (int seed : {1, 31, -31, 12345, 161803398, 161803399, 2000000000, INT_MAX, 0}) {
    TMadreUniforme u(seed);
    const std::vector<long long> expected = ReferenceIntegers(seed, 200);  // past one lap of 55
    for (std::size_t n = 0; n < expected.size(); ++n) {
      const double x = u.Draw();
      ASSERT_EQ(std::llround(x * 1e9), expected[n]) << "seed " << seed << " draw " << n;
      ASSERT_EQ(x, static_cast<double>(expected[n]) / 1e9);
      ASSERT_GE(x, 0.0);
      ASSERT_LT(x, 1.0);
    }
    EXPECT_EQ(u.Seed, seed > 0 ? seed : -seed);
  }
}

std::vector<double> Draws(TMadreUniforme& u, int count) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(u.Draw());
  return out;
}

TEST(TMadreUniforme, SeedSignAndRepeatability) {
  TMadreUniforme plus(31), minus(-31), again(31), other(32);
  EXPECT_EQ(plus.Seed, -31);
  EXPECT_EQ(minus.Seed, -31);
  const auto a = Draws(plus, 100);
  EXPECT_EQ(a, Draws(minus, 100));
  EXPECT_EQ(a, Draws(again, 100));
  EXPECT_NE(a, Draws(other, 100));
  EXPECT_EQ(plus.Seed, 31);  // after initialising, the sequence continues
}

TEST(TMadreUniforme, SetSeedRestartsTheSequence) {
  for (int seed : {31, -31, 0}) {
    TMadreUniforme fresh(seed);
    const auto first = Draws(fresh, 60);
    TMadreUniforme u(777);
    Draws(u, 10);
    u.SetSeed(seed);
    EXPECT_EQ(Draws(u, 60), first) << seed;
  }
}

TEST(TMadreUniforme, SeedZeroGivesAProperSequence) {
  TMadreUniforme u(0);
  EXPECT_EQ(u.Seed, 0);
  const auto draws = Draws(u, 1000);
  double sum = 0;
  for (double x : draws) sum += x;
  EXPECT_NEAR(sum / 1000, 0.5, 0.05);
  EXPECT_NE(draws[0], draws[1]);
  EXPECT_NE(draws, Draws(*std::make_unique<TMadreUniforme>(1), 1000));
}

TEST(TMadreUniforme, SeedThatCannotBeNegatedIsAnOverflow) {
  TMadreUniforme u(INT_MIN);
  EXPECT_THROW(u.Draw(), IntOverflowError);
}

TEST(TMadreUniforme, UniformDistributionFunctions) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  TMadreUniforme u(1);
  EXPECT_EQ(u.XMin, 0.0);
  EXPECT_EQ(u.XMax, 1.0);
  EXPECT_EQ(u.AreaAtMin, 0.0);
  EXPECT_EQ(u.AreaAtMax, 1.0);
  EXPECT_EQ(u.Source(), nullptr);
  EXPECT_EQ(u.NextIndex, 0);
  EXPECT_EQ(u.LagIndex, 0);
  const struct {
    double x, density, distribution;
  } cases[] = {{-0.1, 0, 0}, {0, 1, 0}, {0.25, 1, 0.25}, {0.999, 1, 0.999}, {1, 0, 1}, {2, 0, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(u.Density(c.x), c.density) << c.x;
    EXPECT_EQ(u.Distribution(c.x), c.distribution) << c.x;
    EXPECT_EQ(u.DirectDistribution(c.x), c.distribution) << c.x;
    EXPECT_EQ(u.IncrementalDistribution(c.x), c.distribution) << c.x;
    EXPECT_EQ(u.Quantile(c.x), c.distribution) << c.x;
  }
  EXPECT_EQ(u.Density(kNaN), 1.0);
  EXPECT_EQ(u.Quantile(-1), 0.0);
}

}  // namespace
}  // namespace borx
