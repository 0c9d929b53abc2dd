// Floating-point arithmetic never hands on an infinity or a NaN it made:
// clear the exception flags before a unit of work and test them after it.
#pragma once

#include "platform/errors.hpp"

namespace borx {

// Clears the overflow, division-by-zero, invalid and underflow flags.
void ClearFloatFlags() noexcept;
// Raises the floating-point error of the first raised flag among overflow,
// division by zero and invalid operation (underflow and inexact are ignored).
void CheckFloatFlags();
// The same without raising: true, with the kind of the error CheckFloatFlags
// would raise, when one of those flags is up; the flags are cleared as
// CheckFloatFlags clears them.
bool TakeFloatFlag(FloatErrorKind& kind) noexcept;

// Clears the flags on construction; Check() tests them.
class FloatGuard {
 public:
  FloatGuard() noexcept { ClearFloatFlags(); }
  void Check() const { CheckFloatFlags(); }
};

}  // namespace borx
