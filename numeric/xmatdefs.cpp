#include "numeric/xmatdefs.hpp"

#include <algorithm>
#include <cmath>

namespace borx {

namespace {

// Halves e until 1 + e, rounded to a double, is 1. The sum goes through a
// volatile double so that no excess precision or constant folding can
// change the answer.
double ComputeMachineEpsilon() noexcept {
  double e = 1.0;
  int counter = 0;
  volatile double s;
  do {
    e = e * 0.5;
    s = 1.0 + e;
    ++counter;
  } while (s != 1.0 && counter != 500000);
  return 2.0 * e;
}

}  // namespace

const double MachineEpsilon = ComputeMachineEpsilon();

double MinValue(const TDAofNReal& a) {
  double result = a[0];
  const double* v = a.Data();
  for (int i = 1; i < a.Length(); ++i) {
    if (std::isless(v[i], result)) result = v[i];
  }
  return result;
}

double MaxValue(const TDAofNReal& a) {
  double result = a[0];
  const double* v = a.Data();
  for (int i = 1; i < a.Length(); ++i) {
    if (std::isgreater(v[i], result)) result = v[i];
  }
  return result;
}

void SwapArrays(TDAofNReal& a, TDAofNReal& b) noexcept { a.Swap(b); }

void ZeroArray(TDAofNReal& a) noexcept { std::fill(a.begin(), a.end(), 0.0); }

}  // namespace borx
