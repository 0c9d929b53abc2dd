// Bisection for a zero of a real function on an interval, and Romberg
// integration of a real function over an interval.
#pragma once

#include <cstdint>

namespace borx {

// A plain function of one real, without context: a caller that needs
// context keeps it in state of its own.
using TFuncReal = double (*)(double);

// A problem whose function Fx the bisection solves; subclasses supply Fx.
class T_ProblemaFx_Cero {
 public:
  virtual ~T_ProblemaFx_Cero() = default;
  virtual double Fx(double x) = 0;

  // Bisection on [x1, x2] (swapped when x1 > x2) for a zero of Fx, steered
  // by the sign of Fx at the left end only. Returns true when the bracket
  // became at most tolerance wide (absolute). Without a sign change of the
  // ends (or with a NaN product) it makes no iteration; with maxIterations
  // iterations done it gives up. root (the midpoint of the last bracket),
  // fRoot = Fx(root) and iterations are written in every outcome; Fx is
  // evaluated 3 + iterations times, in the order x1, x2, the midpoints,
  // root. maxIterations = 0 sets no limit: a search that cannot reach the
  // tolerance then raises the range error when the 16-bit counter would
  // pass 65535 (iterations reads 65535, root and fRoot are not written).
  bool FindZero(std::uint16_t maxIterations, double x1, double x2, double tolerance, double& root,
                double& fRoot, std::uint16_t& iterations);
};

// A problem over a plain function.
class T_ProblemaFx_Cero_externa final : public T_ProblemaFx_Cero {
 public:
  explicit T_ProblemaFx_Cero_externa(TFuncReal f) noexcept : f_(f) {}
  double Fx(double x) override { return f_(x); }

 private:
  TFuncReal f_;
};

// FindZero on f.
void FindZeroOfFunction(TFuncReal f, std::uint16_t maxIterations, double x1, double x2,
                        double tolerance, double& root, double& fRoot, std::uint16_t& iterations,
                        bool& converged);

// Romberg integration of f from a to b (negatively oriented when b < a) with
// at most 10 levels: level j halves the panels of level j - 1 (2^j panels)
// and stops when |R(j,j) - R(j-1,j-1)| <= tolerance (absolute). f is
// evaluated at most 1025 times, f(a) first. On success ok is true and result
// is R(j,j); on failure ok is false and result keeps what it held.
void RombergIntegral(TFuncReal f, double a, double b, double tolerance, double& result, bool& ok);

// The same integration returning its last estimate in every outcome: R(j,j)
// of the level where it stopped, so R(10,10) when it failed. ok tells which.
double RombergEstimate(TFuncReal f, double a, double b, double tolerance, bool& ok);

}  // namespace borx
