/*
 * Checks how the settings for dates, numbers and currency are derived from a system locale:
 * strftime patterns are translated into format codes, and a locale is read by name while the C
 * library's current one stays as it was.
 */
#include "platform/formatsettings.hpp"

#include <clocale>

#include "tests/testutil.hpp"

namespace borx {
namespace {

TEST(FormatSettings, StrftimeFormatsBecomeFormatCodes) {
  EXPECT_EQ(FormatFromStrftime("%d.%m.%Y"), "dd.MM.yyyy");
  EXPECT_EQ(FormatFromStrftime("%m/%d/%y"), "MM/dd/yy");
  // Minutes become nn, since m is also the code for months.
  EXPECT_EQ(FormatFromStrftime("%H:%M:%S"), "HH:nn:ss");
  EXPECT_EQ(FormatFromStrftime("%F"), "yyyy-MM-dd");
}

TEST(FormatSettings, ReadFromANamedLocaleWithoutSetlocale) {
  const char before = *localeconv()->decimal_point;
  const FormatSettings c = FormatFromLocale("C");
  EXPECT_EQ(c.DecimalSeparator, '.');
  EXPECT_EQ(c.DateSeparator, '/');

  const FormatSettings de = FormatFromLocale("de_DE.UTF-8");
  // A locale that is not installed yields the defaults, so equality with them is the sign to skip.
  if (de == FormatSettings())
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/setup.sh makes it)";
  EXPECT_EQ(de.DecimalSeparator, ',');
  EXPECT_EQ(de.ThousandSeparator, '.');
  EXPECT_EQ(de.ShortDateFormat, "dd.MM.yyyy");
  EXPECT_EQ(de.DateSeparator, '.');
  EXPECT_EQ(de.TimeSeparator, ':');
  EXPECT_EQ(de.CurrencyString, "\x80");  // the euro sign in Windows-1252
  // Reading it left the C library's own locale alone.
  EXPECT_EQ(*localeconv()->decimal_point, before);
}

TEST(FormatSettings, UnknownLocaleGivesTheDefaults) {
  EXPECT_EQ(FormatFromLocale("xx_NOPE.UTF-8"), FormatSettings());
}

}  // namespace
}  // namespace borx
