// The format settings that every number<->text and date formatting of the
// system uses. They start from the user's regional settings, read without
// touching the C library's global locale, so nothing depends on setlocale
// (the toolkit calls setlocale(LC_ALL, "") at start-up).
//
// Each thread has its own, so that two models can be loaded on two threads
// at once: every thread starts from the regional settings, and a task handed
// to a WorkQueue runs under the settings of the thread that handed it.
#pragma once

#include <string>

namespace borx {

struct FormatSettings {
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "M/d/yyyy";
  std::string LongDateFormat = "dddd, MMMM d, yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string CurrencyString = "$";
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int CurrencyFormat = 0;
  // 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$",
  // 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1",
  // 13 "1- $", 14 "($ 1)", 15 "(1 $)"
  int NegCurrFormat = 1;
  int CurrencyDecimals = 2;

  bool operator==(const FormatSettings&) const = default;
};

// The settings in force on this thread.
FormatSettings& CurrentFormat() noexcept;

// The settings derived from the user's locale (LC_NUMERIC for the
// separators, LC_TIME for dates and times, LC_MONETARY for the currency),
// looked up with newlocale/nl_langinfo_l from the environment.
FormatSettings FormatFromLocale();
// Same, for a named locale ("de_DE.UTF-8"); the defaults when it is unknown.
FormatSettings FormatFromLocale(const char* localeName);

// Converts a strftime-style date or time format ("%d.%m.%Y") into the
// system's format codes ("dd.MM.yyyy").
std::string FormatFromStrftime(const std::string& strftimeFormat);

}  // namespace borx
