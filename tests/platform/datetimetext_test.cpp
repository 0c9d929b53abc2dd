/*
 * Checks the date and time half of the number-text code: building a TDateTime from calendar parts
 * and turning one into text by a format string. A value is a count of days whose fraction is the
 * time of day, so the tests add EncodeDate and EncodeTime to get a moment. The fixture passes its
 * own settings to each call through Format, which keeps its tests independent of the process
 * settings; the last test covers those. Failures are expected as ConversionError with an exact
 * message.
 */
#include <cstdio>
#include <limits>
#include <string>

#include "platform/errors.hpp"
#include "platform/numtext.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

// Day 0 is 30 December 1899, and earlier dates are negative. 1 March 1900 pins the leap rule: 1
// January is day 2, 31 days on is 1 February at 33, and 28 more give 61, since 1900 had no 29
// February.
TEST(EncodeDate, CountsDaysFrom30December1899) {
  const struct {
    int y, m, d;
    double days;
  } cases[] = {{1899, 12, 30, 0},     {1899, 12, 29, -1},  {1900, 1, 1, 2},
               {1900, 3, 1, 61},      {2000, 1, 1, 36526}, {2000, 2, 29, 36585},
               {2013, 10, 14, 41561}, {1, 1, 1, -693593},  {9999, 12, 31, 2958465}};
  for (const auto& c : cases)
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
}

// A century year is a leap year only when 400 divides it, so 29 February is refused for 1900
// although the test above accepts it for 2000. The accepted years run from 1 to 9999.
TEST(EncodeDate, RejectsDatesThatDoNotExist) {
  const struct {
    int y, m, d;
  } bad[] = {{1900, 2, 29}, {2001, 2, 29}, {2000, 0, 1}, {2000, 13, 1}, {2000, 4, 31},
             {2000, 1, 0},  {2000, 1, 32}, {0, 1, 1},    {10000, 1, 1}};
  for (const auto& b : bad)
    EXPECT_THROW_MSG(EncodeDate(b.y, b.m, b.d), ConversionError, "Invalid argument to date encode");
}

TEST(EncodeTime, IsTheFractionOfADay) {
  EXPECT_EQ(EncodeTime(0, 0, 0, 0), 0.0);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // The last millisecond of a day is number 86399999 of 86400000. The comparison is exact, so an
  // error in the last bit of the fraction would fail here.
  EXPECT_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
  const int bad[][4] = {
      {24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (const auto& b : bad)
    EXPECT_THROW_MSG(EncodeTime(b[0], b[1], b[2], b[3]), ConversionError,
                     "Invalid argument to time encode");
}

// Separators unlike the defaults, so that their substitution shows.
class FormatDateTimeTest : public ::testing::Test {
 protected:
  FormatDateTimeTest() {
    s_.DateSeparator = '-';
    s_.TimeSeparator = '.';
    s_.ShortDateFormat = "d/m/yy";
    s_.LongDateFormat = "dddd d mmmm yyyy";
    s_.ShortTimeFormat = "h:nn";
    s_.LongTimeFormat = "hh:nn:ss";
  }
  // Reads s_ at the time of the call, so a test can change a setting first and see it in the next
  // text.
  std::string Format(std::string_view f, TDateTime v) const { return FormatDateTime(f, v, s_); }

  FormatSettings s_;
  // Monday 5 March 2007, 14:07:09.045, and the same day at 00:30.
  const TDateTime afternoon_ = EncodeDate(2007, 3, 5) + EncodeTime(14, 7, 9, 45);
  // Hour 0 is the case a twelve-hour clock has to show as 12.
  const TDateTime night_ = EncodeDate(2007, 3, 5) + EncodeTime(0, 30, 0, 0);
  const TDateTime midnight_ = EncodeDate(2007, 3, 5);
};

TEST_F(FormatDateTimeTest, Codes) {
  const struct {
    const char* format;
    const char* text;
  } cases[] = {
      {"yyyy/mm/dd hh:mm", "2007-03-05 14.07"},  // the chart's default
      {"y yy yyy yyyy", "07 07 2007 2007"},
      {"m mm mmm mmmm", "3 03 Mar March"},
      {"d dd ddd dddd", "5 05 Mon Monday"},
      {"h hh n nn s ss z zzz", "14 14 7 07 9 09 45 045"},
      {"YYYY/MM/DD HH:MM:SS", "2007-03-05 14.07.09"},  // case-insensitive
      {"h mm", "14 07"},                               // m after an hour code: minutes
      {"hh'h'mm", "14h07"},                            // quoted text between
      {"hh:nn mm", "14.07 03"},                        // the next m-code only
      {"mm hh", "03 14"},
      {"hh d mm", "14 5 03"},  // another code between: month
      {"ddddd", "5-3-07"},
      {"dddddd", "Monday 5 March 2007"},
      {"t|tt", "14.07|14.07.09"},
      {"c", "5-3-07 14.07.09"},
      {"", "5-3-07 14.07.09"},
      {"'yyyy' \"mm\" 'it''s'", "yyyy mm its"},
      {"'open", "open"},
      {"x.q,-#", "x.q,-#"},  // anything else is copied
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.format, afternoon_), c.text) << c.format;
}

TEST_F(FormatDateTimeTest, TwelveHourClock) {
  const struct {
    const char* format;
    TDateTime value;
    const char* text;
  } cases[] = {
      {"h:nn am/pm", afternoon_, "2.07 pm"},
      {"h:nn AM/PM", afternoon_, "2.07 PM"},
      {"h:nn Am/Pm", afternoon_, "2.07 Pm"},
      {"hh a/p", afternoon_, "02 p"},
      {"hh A/P", night_, "12 A"},
      {"h ampm", afternoon_, "2 PM"},
      {"h:nn am/pm", night_, "12.30 am"},
      {"hh am/pm hh", afternoon_, "02 pm 14"},
      {"hh 'am/pm'", afternoon_, "14 am/pm"},
      {"h am", afternoon_, "14 a3"},  // a lone a is text, the m a month
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.format, c.value), c.text) << c.format;
}

TEST_F(FormatDateTimeTest, TimeOfDayEdges) {
  // c leaves out the time at exactly midnight.
  EXPECT_EQ(Format("c", midnight_), "5-3-07");
  // Rounded to the millisecond before the split, carrying into the next day.
  const TDateTime almost = EncodeDate(2012, 12, 31) + (86400000.0 - 0.4) / 86400000.0;
  // This value is 86399999.6 ms into 31 December. Rounding gives 86400000, a whole day, so the
  // date has to move on as well; splitting off the day before rounding would leave an hour of 24.
  EXPECT_EQ(Format("yyyy/mm/dd hh:nn:ss.zzz", almost), "2013-01-01 00.00.00.000");
  const TDateTime justBefore = EncodeDate(2012, 12, 31) + (86400000.0 - 0.6) / 86400000.0;
  // Here 86399999.4 ms rounds down to 86399999, so the date stays.
  EXPECT_EQ(Format("yyyy/mm/dd hh:nn:ss.zzz", justBefore), "2012-12-31 23.59.59.999");
  // Negative values: the integer part is the day, the fraction's size the time.
  EXPECT_EQ(Format("yyyy/mm/dd hh:nn", -1.25), "1899-12-29 06.00");
  // -0.5 has the integer part 0, so it falls on day 0 at noon, the same text that +0.5 would give.
  EXPECT_EQ(Format("yyyy/mm/dd hh:nn", -0.5), "1899-12-30 12.00");
  // The day is -1, 29 December, and its time rounds up to a full day. The carry goes forward in
  // the calendar to 30 December, although the value itself is negative.
  EXPECT_EQ(Format("yyyy/mm/dd hh:nn:ss.zzz", -1 - (86400000.0 - 0.4) / 86400000.0),
            "1899-12-30 00.00.00.000");
}

// The codes ddddd and t stand for other settings, which may contain the same codes again. A short
// date of ddddd names itself, and below t and ddddd name each other; the expansion must end and
// add no text instead of recursing without limit.
TEST_F(FormatDateTimeTest, FormatsNamingThemselvesEnd) {
  s_.ShortDateFormat = "ddddd";
  EXPECT_EQ(Format("[ddddd]", afternoon_), "[]");
  s_.ShortTimeFormat = "ddddd";
  s_.ShortDateFormat = "t";
  EXPECT_EQ(Format("[t]", afternoon_), "[]");
}

TEST_F(FormatDateTimeTest, ValuesOutsideTheCalendarAreErrors) {
  // The last two values lie one day outside the calendar at either end: -693593 is 1 January of
  // year 1 and 2958465 is 31 December 9999.
  for (TDateTime v : {std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity(), 1e10, -693594.0, 2958466.0})
    EXPECT_THROW_MSG(Format("yyyy", v), ConversionError, "Invalid date-time value");
  EXPECT_EQ(Format("yyyy/mm/dd", -693593.0), "0001-01-01");
  // A time of day on the last date is still valid, so the upper limit applies to the day and not
  // to the whole value.
  EXPECT_EQ(Format("yyyy/mm/dd hh", 2958465.75), "9999-12-31 18");
}

// Every 97th day over the whole calendar: the text reads back to the same
// day number, and the weekday moves on by 97 mod 7.
TEST_F(FormatDateTimeTest, DatesRoundTripAcrossTheCalendar) {
  const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  int weekday = 1;  // 0001-01-01 was a Monday
  for (int day = -693593; day <= 2958465; day += 97) {
    const std::string text = Format("yyyy mm dd ddd", day);
    int y = 0, m = 0, d = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%d %d %d", &y, &m, &d), 3) << text;
    ASSERT_EQ(EncodeDate(y, m, d), day) << text;
    // The year, month and day with their spaces take 4+1+2+1+2+1 = 11 characters, so the weekday
    // name starts at index 11.
    ASSERT_EQ(text.substr(11), days[weekday]) << text;
    weekday = (weekday + 97) % 7;
  }
}

TEST(FormatDateTime, UsesTheProcessSettings) {
  FormatSettings s;
  s.DateSeparator = '.';
  s.TimeSeparator = 'h';
  // The call below passes no settings, so the dots and the h in its text can come only from the
  // ones installed here.
  const test::ScopedFormat scoped(s);
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:mm", EncodeDate(2013, 10, 14) + 0.75),
            "2013.10.14 18h00");
}

}  // namespace
}  // namespace borx
