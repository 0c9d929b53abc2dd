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
    // A plain numeral is an optional leading '-' and a numeral the
    // evaluator's scanner reads whole: for exactly these texts it reads one
    // Number token (negated by the unary minus) and nothing else, so the
    // numeral's own value is the evaluator's, bit for bit.
    const bool negative = text[0] == '-';
    const char* const end = text.data() + text.size();
    // The common numeral straight to its double, as rounding its extended
    // value gives it.
    double d;
    const char* stop;
    if (ReadShortNumeralAsDouble(text.data() + negative, end, sep, d, stop) && stop == end)
      return negative ? -d : d;
    long double x;
    const NumeralResult numeral = ReadNumeral(text.data() + negative, end, sep, x);
    if (numeral.ok && numeral.ptr == end) return ToDouble(negative ? -x : x);
  }
  return ToDouble(EvaluateToReal(text));
}

}  // namespace borx
