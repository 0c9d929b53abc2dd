/*
 * Parses a whole text as a decimal int; the throwing form wraps the one that reports failure by
 * its result.
 */
#include <climits>

#include "platform/errors.hpp"
#include "platform/numtext.hpp"

namespace borx {

bool TryStrToInt(std::string_view s, int& value) noexcept {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Empty text or a lone sign fails here, leaving value unchanged.
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // Bounds v before long input can overflow it; 2147483648 passes because a minus sign makes it
    // INT_MIN.
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) {
    throw ConversionError(N_("\"%1$s\" is an invalid integer"), {std::string(s)},
                          ExpressionFault::None, 0);
  }
  return v;
}

}  // namespace borx
