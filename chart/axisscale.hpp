// Axis scale selection: steps of 1, 2 or 5 times a power of ten and bounds
// that are whole multiples of the step. The arithmetic is done in long double
// (the x87 80-bit format) and rounded to double at fixed places; the chosen
// step depends on those roundings, so they are part of the contract.
#pragma once

namespace borx {

// The double nearest ln 10 (slightly above it), so exact powers of ten come
// out of Log10 just below their logarithm.
inline constexpr double Ln10 = 2.302585092994046;

// Truncation toward zero, then one down (up) for a negative (positive)
// non-integer. The range error when the truncation does not fit 32 bits.
int FloorToInt(double x);
int CeilToInt(double x);
// ln(x) / Ln10 in extended precision, rounded to double. The floating-point
// error for x <= 0 (division by zero at 0, invalid below).
double Log10(double x);
// exp(Ln10 * x) in extended precision, rounded to double; the
// floating-point error on overflow.
double Power10(double x);

// Turns the range [min, max] and the wanted number of divisions into a nice
// range, its step and the number of divisions obtained. mode 1 widens the
// range outward to multiples of the step; any other mode narrows it inward.
// Failures: the floating-point error for divisions <= 0, the range error when
// a bound divided by the step does not fit 32 bits, the integer-overflow
// error when 5 * divisions does not.
void NiceScale(double& min, double& max, double& step, int& divisions, int mode);

}  // namespace borx
