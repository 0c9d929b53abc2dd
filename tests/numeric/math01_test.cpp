/*
 * Checks the bisection search for a zero and the Romberg integration, both by their results and by
 * where and how often they evaluate the function. The test functions append each x to a shared
 * list, which the fixture empties before a test and the table loops empty before a case. From the
 * length of that list follow the iteration count of a search and the level an integration reached.
 */
#include "numeric/math01.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/errors.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

// The functions under test are plain functions: they count and record their
// evaluations in this state.
std::vector<double> evaluated;

double Record(double x, double fx) {
  evaluated.push_back(x);
  return fx;
}

double MinusPoint3(double x) { return Record(x, x - 0.3); }
double SquarePlusOne(double x) { return Record(x, x * x + 1); }
double Identity(double x) { return Record(x, x); }
double NotANumber(double x) { return Record(x, std::numeric_limits<double>::quiet_NaN()); }
double Square(double x) { return Record(x, x * x); }
double Sine(double x) { return Record(x, std::sin(x)); }
double Root(double x) { return Record(x, std::sqrt(x)); }
double StepAt03(double x) { return Record(x, x < 0.3 ? 1.0 : 0.0); }

class RootsAndIntegrals : public testing::Test {
 protected:
  void SetUp() override { evaluated.clear(); }
};

TEST_F(RootsAndIntegrals, DocumentedSearches) {
  // The root is the midpoint of the last bracket. From width 1, 13 halvings leave 0.000122 and 14
  // leave 0.000061, the first below the tolerance 0.0001; for the zero at 0 the bracket is then
  // [0, 1/16384] and its middle 1/32768. Without a sign change nothing is halved, and the middle
  // of the given interval comes back.
  const struct {
    const char* name;
    TFuncReal f;
    double x1, x2;
    std::uint16_t limit;
    bool converged;
    int iterations;
    double root;
  } cases[] = {
      {"x-0.3 on [0,1]", MinusPoint3, 0, 1, 1000, true, 14, 0.300018310546875},
      {"x-0.3 on [1,0]", MinusPoint3, 1, 0, 1000, true, 14, 0.300018310546875},
      {"no sign change", SquarePlusOne, -1, 1, 1000, false, 0, 0.0},
      {"zero at an end", Identity, 0, 1, 1000, true, 14, 1.0 / 32768},
      {"limit 3", MinusPoint3, 0, 1, 3, false, 3, 0.3125},
      {"no limit", MinusPoint3, 0, 1, 0, true, 14, 0.300018310546875},
      {"NaN function", NotANumber, 0, 1, 1000, false, 0, 0.5},
  };
  for (const auto& c : cases) {
    evaluated.clear();
    // The outputs start with wrong values, so one that is not written shows up.
    double root = -1, fRoot = -1;
    std::uint16_t iterations = 999;
    bool converged = !c.converged;
    FindZeroOfFunction(c.f, c.limit, c.x1, c.x2, 0.0001, root, fRoot, iterations, converged);
    EXPECT_EQ(converged, c.converged) << c.name;
    EXPECT_EQ(iterations, c.iterations) << c.name;
    EXPECT_EQ(root, c.root) << c.name;
    // fRoot is the function at the root, evaluated last: 3 + iterations calls.
    ASSERT_EQ(evaluated.size(), 3u + iterations) << c.name;
    EXPECT_EQ(evaluated.back(), root) << c.name;
    // This call adds to the list too, so it has to follow the checks on it.
    const double f = c.f(root);
    EXPECT_TRUE(std::isnan(f) ? std::isnan(fRoot) : fRoot == f) << c.name;
  }
}

TEST_F(RootsAndIntegrals, EvaluatesEndsThenMidpointsThenRoot) {
  double root, fRoot;
  std::uint16_t iterations;
  bool converged;
  FindZeroOfFunction(MinusPoint3, 3, 1, 0, 0.0001, root, fRoot, iterations, converged);
  // The ends are given as 1, 0 but evaluated in ascending order. The three midpoints leave [0.25,
  // 0.375], whose middle 0.3125 is the root.
  EXPECT_EQ(evaluated, (std::vector<double>{0, 1, 0.5, 0.25, 0.375, 0.3125}));
}

TEST_F(RootsAndIntegrals, CounterBeyond65535IsARangeError) {
  // Tolerance 0 is never reached once the bracket is one step wide, and
  // limit 0 never stops the search.
  double root = -1, fRoot = -1;
  std::uint16_t iterations = 0;
  bool converged = true;
  EXPECT_THROW_MSG(
      FindZeroOfFunction(MinusPoint3, 0, 0, 1, 0.0, root, fRoot, iterations, converged), RangeError,
      "Range check error");
  // The counter stops at the largest 16-bit value, and the error leaves the root unwritten.
  EXPECT_EQ(iterations, 65535);
  EXPECT_EQ(root, -1);
}

// A problem with context of its own: the zero of x³ - c.
class CubeRoot final : public T_ProblemaFx_Cero {
 public:
  explicit CubeRoot(double c) : c_(c) {}
  double Fx(double x) override { return x * x * x - c_; }

 private:
  double c_;
};

TEST_F(RootsAndIntegrals, SubclassSuppliesTheFunction) {
  CubeRoot problem(8.0);
  double root, fRoot;
  std::uint16_t iterations;
  EXPECT_TRUE(problem.FindZero(1000, 0, 10, 1e-9, root, fRoot, iterations));
  EXPECT_NEAR(root, 2.0, 1e-9);
  EXPECT_EQ(fRoot, root * root * root - 8.0);
}

// Levels from the evaluation count: level j has used 2^j + 1 points.
int LevelOf(std::size_t evaluations) {
  // Five evaluations give level 2, since 2^2 + 1 = 5. Other counts are rounded up, which is why
  // the caller also checks the exact number.
  int level = 0;
  while ((std::size_t{1} << level) + 1 < evaluations) ++level;
  return level;
}

TEST_F(RootsAndIntegrals, RombergLevelsAndResults) {
  // The parabola is exact after one extrapolation, so no deviation is allowed, and swapping the
  // limits changes the sign. Failing cases stop at level 10, after 1025 evaluations.
  const struct {
    const char* name;
    TFuncReal f;
    double a, b, tolerance;
    bool ok;
    int level;
    double expected, within;
  } cases[] = {
      {"x^2 on [0,3]", Square, 0, 3, 0.0001, true, 2, 9.0, 0.0},
      {"x^2 on [3,0]", Square, 3, 0, 0.0001, true, 2, -9.0, 0.0},
      {"sin on [0,pi]", Sine, 0, std::numbers::pi, 0.0001, true, 4, 2.0, 1e-6},
      {"sqrt, 1e-4", Root, 0, 1, 0.0001, true, 7, 2.0 / 3, 1e-4},
      {"a = b", Square, 2, 2, 0.0001, true, 1, 0.0, 0.0},
      {"sqrt, 1e-9", Root, 0, 1, 1e-9, false, 10, 0, 0},
      {"step, 1e-6", StepAt03, 0, 1, 1e-6, false, 10, 0, 0},
  };
  for (const auto& c : cases) {
    evaluated.clear();
    double result = 12345.0;
    bool ok = !c.ok;
    RombergIntegral(c.f, c.a, c.b, c.tolerance, result, ok);
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(LevelOf(evaluated.size()), c.level) << c.name;
    EXPECT_EQ(evaluated.size(), (std::size_t{1} << c.level) + 1) << c.name;
    EXPECT_EQ(evaluated.front(), c.a) << "f(a) comes first: " << c.name;
    if (c.ok) {
      EXPECT_NEAR(result, c.expected, c.within) << c.name;
    } else {
      EXPECT_EQ(result, 12345.0) << "left untouched: " << c.name;
    }
  }
}

TEST_F(RootsAndIntegrals, RombergEstimateGivesTheLastLevelOnFailure) {
  bool ok = true;
  // Unlike RombergIntegral, which leaves its result untouched on failure, this form returns the
  // best value it has and reports the failure through ok.
  const double estimate = RombergEstimate(StepAt03, 0, 1, 1e-6, ok);
  EXPECT_FALSE(ok);
  EXPECT_NEAR(estimate, 0.3, 1e-3);
  // ok is still false from the failure above, so a success has to set it.
  EXPECT_EQ(RombergEstimate(Square, 0, 3, 0.0001, ok), 9.0);
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace borx
