// Floating-point arithmetic never hands on an infinity or a NaN it made:
// clear the exception flags before a unit of work and test them after it.
#pragma once

namespace borx {

// Clears the overflow, division-by-zero, invalid and underflow flags.
void ClearFloatFlags() noexcept;
// Raises the floating-point error of the first raised flag among overflow,
// division by zero and invalid operation (underflow and inexact are ignored).
void CheckFloatFlags();

// Clears the flags on construction; Check() tests them.
class FloatGuard {
 public:
  FloatGuard() noexcept { ClearFloatFlags(); }
  void Check() const { CheckFloatFlags(); }
};

}  // namespace borx
