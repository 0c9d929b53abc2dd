/*
 * Computes the bounds, step and division count of a chart axis, with the integer rounding and
 * base-ten functions this needs. NiceScale rewrites its arguments in place: it orders and if
 * necessary widens the range, compares three step multipliers by logarithm, then moves both bounds
 * to multiples of the winning step. LogTen and PowTen check nothing themselves; NiceScale calls
 * them under its own guard, while Log10 and Power10 add one per call.
 */
#include "chart/axisscale.hpp"

#include <cmath>
#include <limits>

#include "platform/errors.hpp"
#include "platform/fpcheck.hpp"

namespace borx {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the axis scale needs the x87 extended format");

namespace {

using Ext = long double;

// Subtracts in 64 bits, so that bounds of opposite sign cannot wrap before the range test.
int Difference(int hi, int lo) {
  const long long d = static_cast<long long>(hi) - lo;
  if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
    throw IntOverflowError();
  return static_cast<int>(d);
}

double RoundToDouble(Ext x) { return static_cast<double>(x); }

// Without a guard of their own, so that a caller's unit of work sees every flag.
double LogTen(double x) {
  return RoundToDouble(std::log(static_cast<Ext>(x)) / static_cast<Ext>(Ln10));
}
double PowTen(double x) { return RoundToDouble(std::exp(static_cast<Ext>(Ln10) * x)); }

}  // namespace

int FloorToInt(double x) {
  // -2.5 truncates to -2 and becomes -3; 2.5 is already right at 2.
  const int t = TruncToInt32(x);
  if (x == t || x > 0) return t;
  return CheckedNarrow(static_cast<long long>(t) - 1);
}

int CeilToInt(double x) {
  const int t = TruncToInt32(x);
  if (x == t || !(x > 0)) return t;
  return CheckedNarrow(static_cast<long long>(t) + 1);
}

double Log10(double x) {
  const FloatGuard guard;
  const double r = LogTen(x);
  guard.Check();
  return r;
}

double Power10(double x) {
  const FloatGuard guard;
  const double r = PowTen(x);
  guard.Check();
  return r;
}

// For 0 to 37 in 5 divisions, mode 1 picks step 10 and gives 0 to 40 in 4 divisions; another mode
// picks step 5 and gives 0 to 35 in 7.
void NiceScale(double& min, double& max, double& step, int& divisions, int mode) {
  const FloatGuard guard;
  if (min > max) std::swap(min, max);
  // A range without width has no logarithm: 5 to 5 becomes 5 to 5.5, and -5 to -5 becomes -5.5 to
  // -5 after the swap.
  if (static_cast<Ext>(max) - min < 1E-32L) {
    if (std::fabs(static_cast<Ext>(min)) <= 1E-10L) {
      max = 1E-10;
    } else {
      max = RoundToDouble(static_cast<Ext>(min) * 1.1L);
    }
    if (min > max) std::swap(min, max);
  }
  const double r = LogTen(max - min);

  static constexpr int kMultiplier[3] = {1, 2, 5};
  const int n = divisions;
  double logCandidate[3];
  for (int k = 0; k < 3; ++k) logCandidate[k] = LogTen(CheckedMul(kMultiplier[k], n));
  // A count <= 0 or an unbounded range fails here, before any conversion.
  guard.Check();

  // u is the logarithm of the length n steps would cover. Outward takes the smallest that covers
  // the range, inward the largest that fits.
  const bool outward = mode == 1;
  double best = outward ? 1E30 : -1E30;
  int choice = -1;
  int exponent = 0;
  for (int k = 0; k < 3; ++k) {
    const double d = RoundToDouble(static_cast<Ext>(r) - logCandidate[k]);
    const int t = outward ? CeilToInt(d) : FloorToInt(d);
    const Ext u = static_cast<Ext>(t) + logCandidate[k];
    if (outward ? best > u : best < u) {
      best = RoundToDouble(u);
      choice = k;
      exponent = t;
    }
  }
  // Unreachable with finite candidates; a NaN from a bad range ends here.
  if (choice < 0) throw FloatError(FloatErrorKind::Invalid);

  const double s = RoundToDouble(static_cast<Ext>(PowTen(exponent)) * kMultiplier[choice]);
  const double qMin = RoundToDouble(static_cast<Ext>(min) / s);
  const double qMax = RoundToDouble(static_cast<Ext>(max) / s);
  guard.Check();
  const int lo = outward ? FloorToInt(qMin) : CeilToInt(qMin);
  const int hi = outward ? CeilToInt(qMax) : FloorToInt(qMax);

  divisions = Difference(hi, lo);
  min = RoundToDouble(static_cast<Ext>(lo) * s);
  max = RoundToDouble(static_cast<Ext>(hi) * s);
  step = s;
}

}  // namespace borx
