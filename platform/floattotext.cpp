// Real to text by format kind. The digits come from the exact decimal
// expansion of the binary value (std::to_chars, which is exact for long
// double and ignores the C locale and the rounding mode); all rounding is
// done here on those exact digits, so halves are decided by the true value.
#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/numtext.hpp"

namespace borx {

namespace {

static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended expected");

// A non-negative decimal: 0.Digits x 10^Point, Digits without leading or
// trailing zeros (empty for zero). Point is the number of integer digits
// when positive.
struct Decimal {
  std::string Digits;
  int Point = 0;

  bool IsZero() const { return Digits.empty(); }
  char At(int i) const {
    return (i >= 0 && i < static_cast<int>(Digits.size())) ? Digits[static_cast<std::size_t>(i)]
                                                           : '0';
  }
  int Count() const { return static_cast<int>(Digits.size()); }
};

void Normalise(Decimal& d) {
  const auto first = d.Digits.find_first_not_of('0');
  if (first == std::string::npos) {
    d = Decimal{};
    return;
  }
  d.Digits.erase(0, first);
  d.Point -= static_cast<int>(first);
  d.Digits.erase(d.Digits.find_last_not_of('0') + 1);
}

// The exact decimal value of a finite, non-negative long double.
Decimal ExactDecimal(long double magnitude) {
  Decimal d;
  if (magnitude == 0) return d;
  int exp2 = 0;
  std::frexp(magnitude, &exp2);
  // magnitude = m * 2^(exp2 - 64) with an integer m: 64 - exp2 fractional
  // digits hold it exactly.
  const int fracDigits = std::max(0, 64 - exp2);
  const int intDigits = exp2 > 0 ? static_cast<int>(exp2 * 0.30103) + 2 : 1;
  std::string buf(static_cast<std::size_t>(intDigits + fracDigits + 8), '\0');
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                               std::chars_format::fixed, fracDigits);
  if (r.ec != std::errc()) throw std::logic_error("FloatToText: digit buffer too small");
  buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
  const auto dot = buf.find('.');
  if (dot == std::string::npos) {
    d.Point = static_cast<int>(buf.size());
    d.Digits = buf;
  } else {
    d.Point = static_cast<int>(dot);
    d.Digits = buf.substr(0, dot) + buf.substr(dot + 1);
  }
  Normalise(d);
  return d;
}

// Keeps the first `keep` digits (keep may be 0 or negative: the rounding
// place lies before the first digit), halves away from zero.
void RoundTo(Decimal& d, int keep) {
  if (keep >= d.Count()) return;
  if (keep < 0) {
    d = Decimal{};
    return;
  }
  const bool up = d.Digits[static_cast<std::size_t>(keep)] >= '5';
  d.Digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.Digits[static_cast<std::size_t>(i)] == '9') {
      d.Digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Point;
    } else {
      ++d.Digits[static_cast<std::size_t>(i)];
    }
  }
  Normalise(d);
}

// Integer part (grouped by threes when thousandSep is not '\0'), then
// exactly `decimals` decimals.
std::string FixedText(const Decimal& d, int decimals, char thousandSep, char decimalSep) {
  std::string out;
  if (d.Point <= 0) {
    out = "0";
  } else {
    for (int i = 0; i < d.Point; ++i) {
      if (thousandSep != '\0' && i > 0 && (d.Point - i) % 3 == 0) out += thousandSep;
      out += d.At(i);
    }
  }
  if (decimals > 0) {
    out += decimalSep;
    for (int i = d.Point; i < d.Point + decimals; ++i) out += d.At(i);
  }
  return out;
}

// d.ddd with `mantissaDigits` digits, 'E', sign, at least minExpDigits digits.
std::string ScientificText(const Decimal& d, int mantissaDigits, int minExpDigits,
                           char decimalSep) {
  std::string out(1, d.At(0));
  if (mantissaDigits > 1) {
    out += decimalSep;
    for (int i = 1; i < mantissaDigits; ++i) out += d.At(i);
  }
  const int exp10 = d.IsZero() ? 0 : d.Point - 1;
  out += 'E';
  out += exp10 < 0 ? '-' : '+';
  std::string e = std::to_string(exp10 < 0 ? -exp10 : exp10);
  if (static_cast<int>(e.size()) < minExpDigits)
    e.insert(0, static_cast<std::size_t>(minExpDigits) - e.size(), '0');
  return out + e;
}

// General's text of the magnitude; zero is "0".
std::string GeneralText(const Decimal& exact, int precision, int minExpDigits, char decimalSep,
                        bool& isZero) {
  Decimal d = exact;
  RoundTo(d, precision);
  isZero = d.IsZero();
  if (isZero) return "0";
  if (d.Point > precision || d.Point < -4)
    return ScientificText(d, d.Count(), minExpDigits, decimalSep);
  return FixedText(d, std::max(0, d.Count() - d.Point), '\0', decimalSep);
}

std::string PlaceCurrency(const std::string& number, bool negative, const FormatSettings& s) {
  static constexpr const char* kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static constexpr const char* kNegative[] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                              "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                              "$ -1", "1- $", "($ 1)", "(1 $)"};
  const char* pattern;
  if (negative)
    pattern = kNegative[(s.NegCurrFormat >= 0 && s.NegCurrFormat < 16) ? s.NegCurrFormat : 1];
  else
    pattern = kPositive[(s.CurrencyFormat >= 0 && s.CurrencyFormat < 4) ? s.CurrencyFormat : 0];
  std::string out;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p == '$')
      out += s.CurrencyString;
    else if (*p == '1')
      out += number;
    else
      out += *p;
  }
  return out;
}

// Formatting is not arithmetic of the caller's unit of work: whatever the
// library raises on the way (inexact, for one) must not show up in its check.
class KeepFloatFlags {
 public:
  KeepFloatFlags() noexcept { std::fegetexceptflag(&flags_, FE_ALL_EXCEPT); }
  ~KeepFloatFlags() { std::fesetexceptflag(&flags_, FE_ALL_EXCEPT); }
  KeepFloatFlags(const KeepFloatFlags&) = delete;
  KeepFloatFlags& operator=(const KeepFloatFlags&) = delete;

 private:
  std::fexcept_t flags_{};
};

}  // namespace

std::string FloatToText(long double value, FloatFormat format, int precision, int digits,
                        const FormatSettings& settings) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const KeepFloatFlags keep;
  const bool negative = std::signbit(value);
  const Decimal exact = ExactDecimal(std::fabs(value));
  precision = std::clamp(precision, 1, 18);
  const char dec = settings.DecimalSeparator;
  bool isZero = false;
  std::string text;
  switch (format) {
    default:  // a kind number out of range reads as General
    case FloatFormat::General:
      text = GeneralText(exact, precision, std::clamp(digits, 0, 4), dec, isZero);
      break;
    case FloatFormat::Exponent: {
      Decimal d = exact;
      RoundTo(d, precision);
      isZero = d.IsZero();
      text = ScientificText(d, precision, std::clamp(digits, 0, 4), dec);
      break;
    }
    case FloatFormat::Fixed:
    case FloatFormat::Number:
    case FloatFormat::Currency: {
      digits = std::clamp(digits, 0, 18);
      Decimal d = exact;
      RoundTo(d, d.Point + digits);
      if (d.Point > precision) {
        // Too many integer digits for the precision: the number's sign only,
        // never a currency pattern, so the text reads back as a number.
        text = GeneralText(exact, precision, 0, dec, isZero);
        return negative ? "-" + text : text;
      }
      isZero = d.IsZero();
      const char sep = format == FloatFormat::Fixed ? '\0' : settings.ThousandSeparator;
      text = FixedText(d, digits, sep, dec);
      if (format == FloatFormat::Currency)
        return PlaceCurrency(text, negative && !isZero, settings);
      break;
    }
  }
  return (negative && !isZero) ? "-" + text : text;
}

std::string FloatToText(long double value, FloatFormat format, int precision, int digits) {
  return FloatToText(value, format, precision, digits, CurrentFormat());
}

}  // namespace borx
