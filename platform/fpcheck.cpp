#include "platform/fpcheck.hpp"

#include <cfenv>

#include "platform/errors.hpp"

namespace borx {

void ClearFloatFlags() noexcept {
  std::feclearexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID | FE_UNDERFLOW);
}

void CheckFloatFlags() {
  const int raised = std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
  if (raised == 0) return;
  std::feclearexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
  if (raised & FE_INVALID) throw FloatError(FloatErrorKind::Invalid);
  if (raised & FE_DIVBYZERO) throw FloatError(FloatErrorKind::ZeroDivide);
  throw FloatError(FloatErrorKind::Overflow);
}

}  // namespace borx
