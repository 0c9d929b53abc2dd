// Kept apart from the rest of xmatdefs so that only users of FormatReal link
// the platform's real formatting.
#include "numeric/xmatdefs.hpp"

namespace borx {

std::string FormatReal(int formatKind, int precision, int digits, double x) {
  return FloatToText(x, static_cast<FloatFormat>(formatKind), precision, digits);
}

}  // namespace borx
