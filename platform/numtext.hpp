// Number <-> text conversions of the platform. All of them take their
// separators from the format settings passed in (normally CurrentFormat()),
// never from the C library's locale.
#pragma once

#include <string>
#include <string_view>

#include "platform/formatsettings.hpp"

namespace borx {

// Text to 32-bit signed integer: optional sign, decimal digits. Failure is
// the conversion error: the text in double quotes, then " is an invalid
// integer".
int StrToInt(std::string_view text);
// Same, without raising: false when the text is not such an integer.
bool TryStrToInt(std::string_view text, int& value) noexcept;

// Text to extended real with the given decimal separator: digits with at
// most one separator, then optionally 'E'/'e', an optional sign and digits.
// Correctly rounded to the 64-bit mantissa (nearest, ties to even); beyond
// the extended range an infinity, below it zero. An exponent mark followed
// by a sign and no digit reads as exponent 0; a text ending in the exponent
// mark itself, an empty text and anything else are rejected (false).
bool TextToExtended(std::string_view text, char decimalSeparator, long double& value) noexcept;

// Real number format kinds.
enum class FloatFormat { General = 0, Exponent = 1, Fixed = 2, Number = 3, Currency = 4 };

// Real to text by format kind, precision (significant digits) and digits,
// with the separators and currency settings given.
std::string FloatToText(long double value, FloatFormat format, int precision, int digits,
                        const FormatSettings& settings);
std::string FloatToText(long double value, FloatFormat format, int precision, int digits);

// Date-time values: days since 1899-12-30, the fraction being the time of day.
using TDateTime = double;
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// Date-time to text by a format string: y/yy/yyyy year, m/mm/mmm/mmmm month
// (minutes right after an hour code), d/dd day, ddd/dddd day name, h/hh
// hour, n/nn minute, s/ss second, z/zzz milliseconds, am/pm and a/p,
// '/' the date separator, ':' the time separator, text in quotes literal.
// Codes are case-insensitive.
std::string FormatDateTime(std::string_view format, TDateTime value, const FormatSettings& settings);
std::string FormatDateTime(std::string_view format, TDateTime value);

}  // namespace borx
