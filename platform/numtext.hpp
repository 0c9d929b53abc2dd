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

// The numeral at the front of [first, last) as the expression scanner reads
// it: digits with at most one decimal separator, then optionally 'E' or 'e',
// an optional sign and at most four digits (a fifth starts another token).
// ptr is where that numeral ends; ok when it converts, by TextToExtended,
// into value. A separator standing alone is no numeral: ptr is first + 1,
// and ok false. In the manner of std::from_chars.
struct NumeralResult {
  const char* ptr;
  bool ok;
};
NumeralResult ReadNumeral(const char* first, const char* last, char decimalSeparator,
                          long double& value) noexcept;

// The numeral at the front of [first, last) when ReadNumeral reads it as a
// common one (at most 19 significant digits, no positive power of ten),
// its value rounded to a double without the extended value between:
// exactly static_cast<double> of ReadNumeral's value, and finite. stop is
// where it ends. False for any other text, and for the rare numeral whose
// value lies too near a halfway point of the extended format to tell
// (ReadNumeral then decides).
bool ReadShortNumeralAsDouble(const char* first, const char* last, char decimalSeparator,
                              double& value, const char*& stop) noexcept;

// Real number format kinds.
enum class FloatFormat { General = 0, Exponent = 1, Fixed = 2, Number = 3, Currency = 4 };

// Real to text by format kind, precision (significant digits) and digits,
// with the separators and currency settings given.
//
// Rounding: always on the exact binary value of the argument, to the nearest
// decimal, halves away from zero (0.125 to two decimals is "0.13", 2.5 to no
// decimals "3", but 0.15 as a double is 0.1499... and gives "0.1"). A result
// that rounds to zero, negative zero included, has no minus sign. NaN gives
// "NAN", the infinities "INF" and "-INF", whatever the format.
// Precision is clamped to 1..18 in every format.
//
// General: rounded to `precision` significant digits, trailing zeros and a
//   bare decimal separator dropped. Fixed notation while the rounded value
//   has at most `precision` integer digits and is at least 0.00001
//   (decimal exponent -5 .. precision-1); otherwise scientific: one digit,
//   the remaining significant digits after the separator, 'E', always a sign,
//   at least `digits` exponent digits (clamped 0..4): 1e20 -> "1E+20" with
//   digits 0..2, "1E+0020" with 4; 1.5e-7 -> "1.5E-7"; zero is "0".
// Exponent: `precision` significant digits, zeros kept, then 'E', a sign and
//   at least `digits` exponent digits (0..4): 1234.5, 4, 2 -> "1.235E+03".
// Fixed: `digits` decimals (clamped 0..18), at least one integer digit.
//   When the integer part of the rounded value has more than `precision`
//   digits the text is General's scientific form with at least one exponent
//   digit (1e20, 12, 2 -> "1E+20"), without separators or currency symbol.
// Number: Fixed with the thousands separator between groups of three integer
//   digits (none when the separator is '\0').
// Currency: Number with `digits` decimals (CurrencyDecimals is not used),
//   placed with CurrencyString by CurrencyFormat for values that are not
//   negative and by NegCurrFormat for negative ones (the patterns listed in
//   FormatSettings; out-of-range pattern numbers act as 0 and 1).
//
// The floating-point exception flags are the same after the call as before.
std::string FloatToText(long double value, FloatFormat format, int precision, int digits,
                        const FormatSettings& settings);
std::string FloatToText(long double value, FloatFormat format, int precision, int digits);

// Date-time values: days since 1899-12-30, the fraction being the time of
// day. For a negative value the integer part (towards zero) is the day and
// the fraction's absolute value the time: -1.25 is 1899-12-29 06:00.
using TDateTime = double;
// Year 1..9999 and a valid day of the month (Gregorian calendar), hour 0..23,
// minute and second 0..59, millisecond 0..999; otherwise the conversion
// error "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// Date-time to text by a format string. The time is rounded to the nearest
// millisecond first (23:59:59.9996 becomes 00:00:00.000 of the next day).
// Codes, case-insensitive (a run of the same letter is one code):
//   y, yy        year, last two digits ("07");  yyy, yyyy  year, four digits
//   m, mm        month 1..12 / 01..12;  mmm  "Jan".."Dec";  mmmm  "January"..
//   d, dd        day 1..31 / 01..31;  ddd  "Sun".."Sat";  dddd  "Sunday"..
//   ddddd        ShortDateFormat;  dddddd  LongDateFormat
//   h, hh        hour 0..23 / 00..23; 1..12 when an am/pm code follows it
//                before the next hour code
//   n, nn        minute 0..59 / 00..59; m, mm right after an hour code (the
//                next letter code after h/hh, with any separators or quoted
//                text between) are minutes too
//   s, ss        second;  z  millisecond 0..999;  zzz  000..999
//   t            ShortTimeFormat;  tt  LongTimeFormat
//   c            ShortDateFormat, then a blank and LongTimeFormat unless the
//                time is exactly midnight; an empty format means "c"
//   am/pm        "am" or "pm" in the letter case written; a/p likewise;
//                ampm  "AM" or "PM"
//   '/'          DateSeparator;  ':'  TimeSeparator
//   "..." '...'  copied without the quotes
// Everything else is copied. Names are English. Formats named by a code
// (ddddd, t, c, ...) may themselves name formats two levels deep. A value
// that is not a date of the years 1..9999 raises the conversion error
// "Invalid date-time value".
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const FormatSettings& settings);
std::string FormatDateTime(std::string_view format, TDateTime value);

}  // namespace borx
