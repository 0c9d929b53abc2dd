/*
 * Turns the regional settings of the environment into format settings and gives each thread its
 * own copy. The locale is opened as a separate locale_t, its strftime formats are translated into
 * the system's codes, and what it supplies is laid over the struct's defaults. That work is done
 * once per process; a thread's first call to CurrentFormat copies the result, and later changes
 * stay on that thread.
 */
#include "platform/formatsettings.hpp"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "platform/cp1252.hpp"

namespace borx {

namespace {

// The user's regional settings, read once for the process; every thread
// starts from them.
const FormatSettings& StartUpFormat() {
  static const FormatSettings settings = FormatFromLocale();
  return settings;
}

FormatSettings& Storage() noexcept {
  thread_local FormatSettings settings = StartUpFormat();
  return settings;
}

// A single-byte separator from a locale string; multi-byte separators (the
// narrow no-break space of some locales) become a blank.
char SeparatorChar(const char* s, char fallback) {
  if (s == nullptr || *s == '\0') return fallback;
  if (static_cast<unsigned char>(s[0]) < 0x80 && s[1] == '\0') return s[0];
  return ' ';
}

char FirstDateSeparator(const std::string& fmt, char fallback) {
  for (char c : fmt)
    if (c == '/' || c == '.' || c == '-') return c;
  return fallback;
}

}  // namespace

FormatSettings& CurrentFormat() noexcept { return Storage(); }

std::string FormatFromStrftime(const std::string& f) {
  std::string out;
  for (std::size_t i = 0; i < f.size(); ++i) {
    // A '%' at the very end has no code after it and is copied as it stands.
    if (f[i] != '%' || i + 1 >= f.size()) {
      out += f[i];
      continue;
    }
    char c = f[++i];
    // The E and O modifiers are skipped, so "%Ey" gives "yy" just as "%y" does.
    if ((c == 'E' || c == 'O') && i + 1 < f.size()) c = f[++i];
    switch (c) {
      case 'Y':
        out += "yyyy";
        break;
      case 'y':
        out += "yy";
        break;
      case 'm':
        out += "MM";
        break;
      case 'd':
        out += "dd";
        break;
      case 'e':
        out += "d";
        break;
      case 'b':
      case 'h':
        out += "MMM";
        break;
      case 'B':
        out += "MMMM";
        break;
      case 'a':
        out += "ddd";
        break;
      case 'A':
        out += "dddd";
        break;
      case 'H':
        out += "HH";
        break;
      case 'I':
        out += "hh";
        break;
      case 'M':
        // Minutes need "nn" because the letter m stands for the month.
        out += "nn";
        break;
      case 'S':
        out += "ss";
        break;
      case 'p':
        out += "AMPM";
        break;
      case 'T':
        out += "HH:nn:ss";
        break;
      case 'R':
        out += "HH:nn";
        break;
      case 'D':
        out += "MM/dd/yy";
        break;
      case 'F':
        out += "yyyy-MM-dd";
        break;
      case '%':
        out += '%';
        break;
      default:
        break;  // codes without an equivalent are left out
    }
  }
  return out;
}

FormatSettings FormatFromLocale(const char* name) {
  FormatSettings s;
  locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) {
    // Some categories may be unknown: take the ones that are.
    loc = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    // The retry leaves the other categories at the C locale; if it fails too, the untouched
    // defaults are returned.
    if (loc == static_cast<locale_t>(nullptr)) return s;
  }
  s.DecimalSeparator = SeparatorChar(nl_langinfo_l(RADIXCHAR, loc), '.');
  s.ThousandSeparator = SeparatorChar(nl_langinfo_l(THOUSEP, loc), '\0');
  // The two separators must differ: a decimal comma gets '.' for thousands, anything else gets
  // ','.
  if (s.ThousandSeparator == '\0') s.ThousandSeparator = s.DecimalSeparator == ',' ? '.' : ',';

  const std::string dfmt = FormatFromStrftime(nl_langinfo_l(D_FMT, loc));
  const std::string tfmt = FormatFromStrftime(nl_langinfo_l(T_FMT, loc));
  if (!dfmt.empty()) {
    s.ShortDateFormat = dfmt;
    s.DateSeparator = FirstDateSeparator(dfmt, '/');
  }
  const std::string lfmt = FormatFromStrftime(nl_langinfo_l(D_T_FMT, loc));
  if (!lfmt.empty()) s.LongDateFormat = lfmt;
  if (!tfmt.empty()) {
    s.LongTimeFormat = tfmt;
    std::string shortT = tfmt;
    const auto pos = shortT.rfind("ss");
    // Cuts the seconds together with the character before them: "HH:nn:ss" becomes "HH:nn", and
    // "hh:nn:ss AMPM" becomes "hh:nn AMPM".
    if (pos != std::string::npos && pos > 0) shortT.erase(pos - 1, 3);
    s.ShortTimeFormat = shortT;
    // The first character that is no time code letter is the separator, ':' in "HH:nn:ss".
    for (char c : tfmt)
      if (c != 'H' && c != 'h' && c != 'n' && c != 's') {
        s.TimeSeparator = c;
        break;
      }
  }

  const char* cur = nl_langinfo_l(CRNCYSTR, loc);
  if (cur != nullptr && *cur != '\0') {
    // The first character tells the position: '-' before, '+' after, '.'
    // in place of the radix.
    // The system's texts are Windows-1252 ("€" is one byte there).
    const char* codeset = nl_langinfo_l(CODESET, loc);
    const bool utf8 = codeset != nullptr &&
                      (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    s.CurrencyString = utf8 ? Utf8ToCp1252(cur + 1) : std::string(cur + 1);
    // With '+' the symbol follows the number after a blank, "1 $" and "-1 $"; otherwise it leads,
    // "$1" and "-$1".
    s.CurrencyFormat = (cur[0] == '+') ? 3 : 0;
    s.NegCurrFormat = (cur[0] == '+') ? 8 : 1;
  }
  const char* frac = nl_langinfo_l(__INT_FRAC_DIGITS, loc);
  // A locale without a value reports CHAR_MAX, which fails this test and leaves the default of 2.
  if (frac != nullptr && static_cast<unsigned char>(*frac) <= 10)
    s.CurrencyDecimals = static_cast<unsigned char>(*frac);
  // The nl_langinfo_l texts may not be used after this; by now s holds its own copies.
  freelocale(loc);
  return s;
}

FormatSettings FormatFromLocale() { return FormatFromLocale(""); }

}  // namespace borx
