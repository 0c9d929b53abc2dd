// The standard normal distribution function and its inverse, by linear
// interpolation in a fixed table of the distribution function at steps of
// 0.01 from 0 to 3.69. Both saturate at 3.69 standard deviations.
#pragma once

#include <array>

namespace borx {

// Entry k: the standard normal distribution function at k/100 rounded to 6
// decimals, k = 0..369 (0.5 up to 0.999888, strictly rising).
extern const std::array<double, 370> NormalTable;

// The probability that a standard normal variate is <= x: exactly 1.0 from
// 3.69 on and 0.0 from -3.69 down, linear in x between table points. A NaN x
// is the range error (it has no table index).
double NormalCdf(double x);

// The z in -3.69..3.69 with NormalCdf(z) ~ p, by the same interpolation.
// Never fails: p above 0.999888 or NaN gives 3.69, p below 0.000112
// (including p <= 0) gives -3.69.
double NormalQuantile(double p);

}  // namespace borx
