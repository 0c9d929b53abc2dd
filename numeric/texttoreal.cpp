// Text to real: every real number of a model file comes through here, so
// plain numerals skip the evaluator.
#include <cmath>

#include "eval/uevaluador.hpp"
#include "numeric/xmatdefs.hpp"
#include "platform/errors.hpp"
#include "platform/formatsettings.hpp"
#include "platform/numtext.hpp"

namespace borx {

namespace {

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// A plain numeral: an optional leading '-', digits with at most one decimal
// separator (at least one digit), an optional exponent mark with an optional
// sign and at most 4 digits. For exactly these texts the evaluator reads one
// Number token (negated by the unary minus) and nothing else, so converting
// directly gives its value bit for bit. Anything else goes the full way.
bool IsPlainNumeral(std::string_view s, char sep) noexcept {
  std::size_t i = 0;
  const std::size_t n = s.size();
  if (i < n && s[i] == '-') ++i;
  bool digit = false;
  bool seenSep = false;
  for (; i < n; ++i) {
    if (IsDigit(s[i])) {
      digit = true;
    } else if (s[i] == sep && !seenSep) {
      seenSep = true;
    } else {
      break;
    }
  }
  if (!digit) return false;
  if (i == n) return true;
  if (s[i] != 'E' && s[i] != 'e') return false;
  ++i;
  if (i == n) return false;  // "1E" is the evaluator's conversion error
  if (s[i] == '+' || s[i] == '-') ++i;
  const std::size_t expDigits = n - i;
  if (expDigits > 4) return false;
  for (; i < n; ++i)
    if (!IsDigit(s[i])) return false;
  return true;
}

double ToDouble(long double x) {
  const auto d = static_cast<double>(x);
  // A finite extended value beyond the double range; an infinite numeral
  // passes through.
  if (std::isinf(d) && !std::isinf(x)) throw FloatError(FloatErrorKind::Overflow);
  return d;
}

}  // namespace

double TextToReal(std::string_view text) {
  const char sep = CurrentFormat().DecimalSeparator;
  // Separators that could be taken for a digit, a sign or an exponent mark
  // would make the plain form ambiguous: leave those to the evaluator.
  const bool plainSep = sep == '.' || sep == ',';
  if (plainSep && text.size() <= 65534 && IsPlainNumeral(text, sep)) {
    const bool negative = text[0] == '-';
    long double x;
    if (TextToExtended(negative ? text.substr(1) : text, sep, x)) return ToDouble(negative ? -x : x);
  }
  return ToDouble(EvaluateToReal(text));
}

}  // namespace borx
