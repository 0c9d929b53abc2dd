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

// A plain numeral is an optional leading '-' and a numeral the evaluator's
// scanner would collect whole: what the text-to-extended conversion accepts,
// with an exponent of at most 4 digits. For exactly these texts the
// evaluator reads one Number token (negated by the unary minus) and nothing
// else, so converting directly gives its value bit for bit.
// True when the text ends in more than 4 exponent digits.
bool LongExponent(std::string_view s) noexcept {
  std::size_t i = s.size();
  for (int k = 0; k < 5; ++k, --i)
    if (i == 0 || !IsDigit(s[i - 1])) return false;
  while (i > 0 && IsDigit(s[i - 1])) --i;
  if (i > 0 && (s[i - 1] == '+' || s[i - 1] == '-')) --i;
  return i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e');
}

inline double ToDouble(long double x) {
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
  if (plainSep && !text.empty() && text.size() <= TMathParser::kMaxLength) {
    const bool negative = text[0] == '-';
    long double x;
    if (TextToExtended(negative ? text.substr(1) : text, sep, x) && !LongExponent(text))
      return ToDouble(negative ? -x : x);
  }
  return ToDouble(EvaluateToReal(text));
}

}  // namespace borx
