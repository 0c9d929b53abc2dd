/*
 * Reports floating-point errors from the sticky exception flags: clear them, compute, then take or
 * throw what was raised.
 */
#include "platform/fpcheck.hpp"

#include <cfenv>

#include "platform/errors.hpp"

namespace borx {

void ClearFloatFlags() noexcept {
  std::feclearexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID | FE_UNDERFLOW);
}

bool TakeFloatFlag(FloatErrorKind& kind) noexcept {
  const int raised = std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
  if (raised == 0) return false;
  std::feclearexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
  // With several flags up only one kind is reported: invalid before division by zero before
  // overflow.
  if (raised & FE_INVALID)
    kind = FloatErrorKind::Invalid;
  else if (raised & FE_DIVBYZERO)
    kind = FloatErrorKind::ZeroDivide;
  else
    kind = FloatErrorKind::Overflow;
  return true;
}

void CheckFloatFlags() {
  FloatErrorKind kind;
  if (TakeFloatFlag(kind)) throw FloatError(kind);
}

}  // namespace borx
