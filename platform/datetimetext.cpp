// Date-time values and their text by format string.
#include <cmath>
#include <string>

#include "platform/errors.hpp"
#include "platform/numtext.hpp"

namespace borx {

namespace {

// Turns day-number date-time values into text by a format string, and builds such values from
// calendar and clock parts. FormatDateTime first decodes the value into calendar and clock fields.
// A formatter then scans the format from left to right, copying literals and expanding runs of one
// letter; a letter may stand for a format from the settings, which goes through the same scan. The
// integer part of a value counts days from 1899-12-30, and the fraction's magnitude is the time of
// day.
constexpr long long kMsPerDay = 86400000;
// 1899-12-30 counted from 1970-01-01.
constexpr long long kEpochOffset = -25569;
// 0001-01-01 and 9999-12-31 as day numbers.
constexpr long long kFirstDay = -693593;
constexpr long long kLastDay = 2958465;

constexpr const char* kShortMonth[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonth[] = {"January",   "February", "March",    "April",
                                      "May",       "June",     "July",     "August",
                                      "September", "October",  "November", "December"};
constexpr const char* kShortDay[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDay[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};

// 2000 is a leap year and 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must already be 1..12, as it indexes the table unchecked.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeap(y)) ? 29 : kDays[m - 1];
}

// Proleptic Gregorian calendar <-> days since 1970-01-01 (the era-based
// method: 400-year cycles of 146097 days, years starting in March).
long long DaysFromCivil(int y, int m, int d) {
  // January and February count as months of the year before, so the leap day falls at the end of
  // the shifted year and moves no other month's offset.
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 gives the days before each month: 0, 31, 61, 92
  // and so on.
  const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int Year, Month, Day;
};

Civil CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On a cycle's last day, 146096 - 100 + 4 - 1 =
  // 145999 gives year 399, where 146096 / 365 would give 400.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

struct Fields {
  int Year, Month, Day, DayOfWeek;  // DayOfWeek 0 = Sunday
  int Hour, Minute, Second, Millisecond;
  bool Midnight;
};

Fields Decode(TDateTime value) {
  const double dayPart = std::trunc(value);
  // Tested before the cast below, since converting a NaN or an out-of-range double to an integer
  // is undefined.
  if (!std::isfinite(value) || dayPart < static_cast<double>(kFirstDay) ||
      dayPart > static_cast<double>(kLastDay))
    throw ConversionError(N_("Invalid date-time value"), {}, ExpressionFault::None, 0);
  long long day = static_cast<long long>(dayPart);
  // The fraction counts forwards even in a negative value: -1.25 is 06:00 on day -1, 1899-12-29.
  // Rounding to whole milliseconds can reach a full day, hence the carry below.
  long long ms = std::llround(std::fabs(value - dayPart) * static_cast<double>(kMsPerDay));
  if (ms >= kMsPerDay) {  // rounded up to the next midnight, forwards in time
    ms = 0;
    ++day;
  }
  const Civil c = CivilFromDays(day + kEpochOffset);
  Fields f{};
  f.Year = c.Year;
  f.Month = c.Month;
  f.Day = c.Day;
  // The second + 7 and % 7 keep days before day 0 in 0..6, as % takes the sign of its left
  // operand: day -1 gives 5, Friday.
  f.DayOfWeek = static_cast<int>(((day + 6) % 7 + 7) % 7);  // day 0 was a Saturday
  f.Hour = static_cast<int>(ms / 3600000);
  f.Minute = static_cast<int>(ms / 60000 % 60);
  f.Second = static_cast<int>(ms / 1000 % 60);
  f.Millisecond = static_cast<int>(ms % 1000);
  f.Midnight = ms == 0;
  return f;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// word must be in capitals, because only s is folded. at must not exceed s.size(), or the unsigned
// subtraction wraps.
bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Upper(s[at + i]) != word[i]) return false;
  return true;
}

// width is a minimum: 7 at width 2 gives "07", while 123 at width 1 stays "123".
void AppendNumber(std::string& out, int n, int width) {
  std::string t = std::to_string(n);
  if (static_cast<int>(t.size()) < width)
    t.insert(0, static_cast<std::size_t>(width) - t.size(), '0');
  out += t;
}

// The length of an am/pm code at `at` (5 am/pm, 4 ampm, 3 a/p), 0 if none.
std::size_t AmPmLength(std::string_view f, std::size_t at) {
  if (StartsWithNoCase(f, at, "AM/PM")) return 5;
  if (StartsWithNoCase(f, at, "AMPM")) return 4;
  if (StartsWithNoCase(f, at, "A/P")) return 3;
  return 0;
}

// An hour code at `from` shows the 12-hour clock when an am/pm code follows
// before the next hour code (quoted text does not count).
bool TwelveHourClock(std::string_view f, std::size_t from) {
  for (std::size_t i = from; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '"' || c == '\'') {
      const auto close = f.find(c, i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (Upper(c) == 'H') {
      return false;
    } else if (Upper(c) == 'A' && AmPmLength(f, i) > 0) {
      return true;
    }
  }
  return false;
}

// Holds references only, so the fields and settings must outlive it.
class Formatter {
 public:
  Formatter(const Fields& f, const FormatSettings& s) : f_(f), s_(s) {}

  void Append(std::string& out, std::string_view fmt, int level) const {
    // Also ends the recursion when a settings format names itself, for example a short date format
    // containing "c".
    if (level > 2) return;  // formats naming formats: two levels at most
    char lastToken = ' ';
    std::size_t i = 0;
    while (i < fmt.size()) {
      const char c = fmt[i];
      char token = Upper(c);
      if (c == '"' || c == '\'') {
        const auto close = fmt.find(c, i + 1);
        const auto end = close == std::string_view::npos ? fmt.size() : close;
        // An unclosed quote takes the rest of the format as literal text. Quoted text leaves
        // lastToken alone.
        out.append(fmt.substr(i + 1, end - i - 1));
        i = end == fmt.size() ? end : end + 1;
        continue;
      }
      if (token < 'A' || token > 'Z') {
        out += c == '/' ? s_.DateSeparator : c == ':' ? s_.TimeSeparator : c;
        ++i;
        continue;
      }
      // An M run is minutes when the last letter code was an hour; separators between them do not
      // matter. In "hh:mm mm" the first is minutes, which sets lastToken to N, so the second is
      // the month.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
      if (token == 'A') {
        const std::size_t len = AmPmLength(fmt, i);
        const bool pm = f_.Hour >= 12;
        // The am/pm and a/p forms copy the format's own letters and so keep their case; ampm gives
        // fixed capitals. Noon counts as pm, midnight as am.
        if (len == 5)
          out.append(fmt.substr(pm ? i + 3 : i, 2));
        else if (len == 4)
          out += pm ? "PM" : "AM";
        else if (len == 3)
          out += fmt[pm ? i + 2 : i];
        else
          out += c;
        i += len == 0 ? 1 : len;
        continue;
      }
      std::size_t run = 1;
      while (i + run < fmt.size() && Upper(fmt[i + run]) == Upper(c)) ++run;
      const int count = static_cast<int>(run);
      i += run;
      Code(out, token, count, fmt, i - run, level);
    }
  }

 private:
  void Code(std::string& out, char token, int count, std::string_view fmt, std::size_t at,
            int level) const {
    switch (token) {
      case 'Y':
        // "yy" shows 1905 as "05"; three or more letters give four digits.
        if (count <= 2)
          AppendNumber(out, f_.Year % 100, 2);
        else
          AppendNumber(out, f_.Year, 4);
        break;
      case 'M':
        if (count <= 2)
          AppendNumber(out, f_.Month, count);
        else
          out += (count == 3 ? kShortMonth : kLongMonth)[f_.Month - 1];
        break;
      case 'N':
        AppendNumber(out, f_.Minute, count > 2 ? 2 : count);
        break;
      case 'D':
        if (count <= 2)
          AppendNumber(out, f_.Day, count);
        else if (count <= 4)
          out += (count == 3 ? kShortDay : kLongDay)[f_.DayOfWeek];
        else
          Append(out, count == 5 ? s_.ShortDateFormat : s_.LongDateFormat, level + 1);
        break;
      case 'H': {
        int h = f_.Hour;
        // The search starts after this run of h, since its own letters would end it at once. It
        // sees only the current format, not one that a code names.
        if (TwelveHourClock(fmt, at + static_cast<std::size_t>(count))) {
          h %= 12;
          // Hours 0 and 12 both show as 12, and 13 as 1.
          if (h == 0) h = 12;
        }
        AppendNumber(out, h, count > 2 ? 2 : count);
        break;
      }
      case 'S':
        AppendNumber(out, f_.Second, count > 2 ? 2 : count);
        break;
      case 'Z':
        // A whole count of milliseconds, not a decimal fraction: 7 gives "7" for "z" and "007" for
        // "zzz".
        AppendNumber(out, f_.Millisecond, count > 3 ? 3 : count);
        break;
      case 'T':
        Append(out, count == 1 ? s_.ShortTimeFormat : s_.LongTimeFormat, level + 1);
        break;
      case 'C':
        // The run length is ignored, so "cc" gives the same text as "c".
        Append(out, s_.ShortDateFormat, level + 1);
        if (!f_.Midnight) {
          out += ' ';
          Append(out, s_.LongTimeFormat, level + 1);
        }
        break;
      default:
        // Letters that are no code are copied as written, in their own case.
        out.append(fmt.substr(at, static_cast<std::size_t>(count)));
        break;
    }
  }

  const Fields& f_;
  const FormatSettings& s_;
};

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
  // The month is tested before DaysInMonth uses it as an index. 1900-01-01 encodes as 2.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    throw ConversionError(N_("Invalid argument to date encode"), {}, ExpressionFault::None, 0);
  return static_cast<TDateTime>(DaysFromCivil(year, month, day) - kEpochOffset);
}

// The result is a fraction of a day, at least 0 and below 1; noon is 0.5. Adding it to a date
// suits day 0 onwards; on a negative day number it must be subtracted, because Decode reads the
// fraction by its magnitude.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    throw ConversionError(N_("Invalid argument to time encode"), {}, ExpressionFault::None, 0);
  const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  return static_cast<TDateTime>(ms) / static_cast<TDateTime>(kMsPerDay);
}

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const FormatSettings& settings) {
  // Decoding comes first, so a value out of range throws whatever the format holds.
  const Fields f = Decode(value);
  std::string out;
  Formatter(f, settings).Append(out, format.empty() ? std::string_view("c") : format, 0);
  return out;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, CurrentFormat());
}

}  // namespace borx
