/*
 * Finds a zero by halving a bracket, and integrates by extrapolating trapezoid sums.
 * FindZeroOfFunction puts a plain function behind the virtual Fx that the bisection calls, while
 * RombergIntegral hands on RombergEstimate's value only when ok is set. No state survives a call.
 */
#include "numeric/math01.hpp"

#include <algorithm>
#include <cmath>

#include "platform/errors.hpp"

namespace borx {

bool T_ProblemaFx_Cero::FindZero(std::uint16_t maxIterations, double x1, double x2,
                                 double tolerance, double& root, double& fRoot,
                                 std::uint16_t& iterations) {
  enum Status { kRunning, kConverged, kOutOfIterations, kNoSignChange };
  Status status = kRunning;
  if (x1 > x2) std::swap(x1, x2);
  double f1 = Fx(x1);
  iterations = 0;
  const double f2 = Fx(x2);
  // A zero at either end passes too: with f1 = 0 every step moves x2, closing in on x1.
  if (std::islessequal(f2 * f1, 0.0)) {
    do {
      if (iterations == UINT16_MAX) throw RangeError();
      ++iterations;
      const double m = (x2 + x1) * 0.5;
      const double fm = Fx(m);
      if (std::islessequal(fm * f1, 0.0)) {
        x2 = m;
      } else {
        x1 = m;
        // f1 must follow x1, since the next sign test uses it.
        f1 = fm;
      }
      // Tested before the limit, so reaching the tolerance on the last permitted iteration still
      // counts as converged.
      if (std::islessequal(x2 - x1, tolerance)) {
        status = kConverged;
      } else if (iterations == maxIterations) {
        status = kOutOfIterations;
      }
    } while (status == kRunning);
  } else {
    status = kNoSignChange;
  }
  root = (x2 + x1) * 0.5;
  fRoot = Fx(root);
  return status == kConverged;
}

void FindZeroOfFunction(TFuncReal f, std::uint16_t maxIterations, double x1, double x2,
                        double tolerance, double& root, double& fRoot, std::uint16_t& iterations,
                        bool& converged) {
  T_ProblemaFx_Cero_externa problem(f);
  converged = problem.FindZero(maxIterations, x1, x2, tolerance, root, fRoot, iterations);
}

double RombergEstimate(TFuncReal f, double a, double b, double tolerance, bool& ok) {
  constexpr int kLevels = 10;
  double previous[kLevels + 1];
  double current[kLevels + 1];
  double h = (b - a) / 2;
  const double fa = f(a);
  previous[0] = h * (fa + f(b));
  long n = 1;
  for (int j = 1;; ++j) {
    double s = 0.0;
    // Samples only the new midpoints, the odd multiples of h; the older points are already in
    // previous[0].
    for (long i = 1; i <= n; ++i) s += f(a + static_cast<double>(2 * i - 1) * h);
    current[0] = previous[0] / 2 + h * s;
    double power = 1.0;
    for (int k = 1; k <= j; ++k) {
      power *= 4.0;
      // Cancels the next error term. For x*x on 0..1, level 1 has previous[0] = 0.5 and current[0]
      // = 0.375, giving (4 * 0.375 - 0.5) / 3 = 1/3.
      current[k] = (power * current[k - 1] - previous[k - 1]) / (power - 1.0);
    }
    // A NaN compares false, so the levels run on to the last.
    if (std::islessequal(std::fabs(current[j] - previous[j - 1]), tolerance)) {
      ok = true;
      return current[j];
    }
    if (j == kLevels) {
      ok = false;
      return current[j];
    }
    h /= 2;
    n *= 2;
    std::copy(current, current + j + 1, previous);
  }
}

void RombergIntegral(TFuncReal f, double a, double b, double tolerance, double& result, bool& ok) {
  const double estimate = RombergEstimate(f, a, b, tolerance, ok);
  if (ok) result = estimate;
}

}  // namespace borx
