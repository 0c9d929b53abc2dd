/*
 * Switches the thread's format settings to the data-file convention and back, and cuts fields off
 * the front of text lines. The switch is a nesting count beside a saved copy of the settings, both
 * kept per thread, so nested switches restore only when the count returns to zero. The field
 * readers rest on the view form of NextParam: the integer, real and labelled readers convert or
 * check what it returns. The string forms run the view form on the same text and then erase what
 * it consumed. Real fields depend on the decimal separator in force, so the switch should be made
 * before reading them.
 */
#include "model/uauxiliares.hpp"

#include "eval/uevaluador.hpp"
#include "numeric/xmatdefs.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/numtext.hpp"

namespace borx {

namespace {

struct SwitchState {
  FormatSettings saved;
  int depth = 0;
};

// Derives the date separator from the short date pattern: "dd/MM/yyyy" gives '/', and '-' is tried
// only when there is no '/'. With neither, the current separator stays.
FormatSettings StartUpCopy(const FormatSettings& current) {
  FormatSettings s = current;
  if (s.ShortDateFormat.find('/') != std::string::npos)
    s.DateSeparator = '/';
  else if (s.ShortDateFormat.find('-') != std::string::npos)
    s.DateSeparator = '-';
  return s;
}

// Per thread, like the settings it switches.
SwitchState& State() {
  // The copy is taken at the thread's first use of the state, not at thread start, so settings
  // changed before that use are what gets saved.
  thread_local SwitchState state{StartUpCopy(CurrentFormat()), 0};
  return state;
}

// Only the five settings the switch manages move.
void CopyFive(FormatSettings& to, const FormatSettings& from) {
  to.ThousandSeparator = from.ThousandSeparator;
  to.DecimalSeparator = from.DecimalSeparator;
  to.DateSeparator = from.DateSeparator;
  to.ShortDateFormat = from.ShortDateFormat;
  to.LongDateFormat = from.LongDateFormat;
}

std::string_view Trim(std::string_view s) {
  // The casts matter where char is signed: bytes above 127 would be negative, compare as 32 or
  // less, and accented letters would be trimmed.
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

}  // namespace

void SetFileFormat() {
  // Must come before the assignments below: the thread's first call saves the settings here, and
  // later it would save the file convention instead.
  SwitchState& st = State();
  ++st.depth;
  FormatSettings& f = CurrentFormat();
  f.ThousandSeparator = ' ';
  f.DecimalSeparator = '.';
  f.DateSeparator = '-';
  f.ShortDateFormat = "yyyy-MM-dd";
  f.LongDateFormat = "yyyy-MM-dd HH:mm:ss";
}

void RestoreFormat() {
  SwitchState& st = State();
  --st.depth;
  if (st.depth == 0) CopyFive(CurrentFormat(), st.saved);
}

int FormatSwitchDepth() noexcept { return State().depth; }

const FormatSettings& SavedFormat() { return State().saved; }

void InitFormatSwitch() {
  SwitchState& st = State();
  st.saved = StartUpCopy(CurrentFormat());
  st.depth = 0;
}

std::string_view ReadNonEmptyLineView(TextFile& file) {
  for (;;) {
    std::string_view line;
    file.ReadLine(line);
    line = Trim(line);
    // Testing the text before Eof matters for a last line that also reaches the end of the file:
    // it is still returned.
    if (!line.empty() || file.Eof()) return line;
  }
}

std::string ReadNonEmptyLine(TextFile& file) { return std::string(ReadNonEmptyLineView(file)); }

// Runs of separators count as one, so an empty result means the line held no more fields. From "
// 12;;7" it returns "12" and leaves ";7"; the next call returns "7" and leaves the line empty.
std::string_view NextParam(std::string_view& line) noexcept {
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n && IsFieldSeparator(line[i])) ++i;
  if (i == n) {
    line = std::string_view();
    return {};
  }
  std::size_t j = i;
  while (j < n && !IsFieldSeparator(line[j])) ++j;
  const std::string_view field = line.substr(i, j - i);
  // j is 0-based here: the separator at j is removed with the field.
  line = (j + 1 < n) ? line.substr(j + 1) : std::string_view();
  return field;
}

std::string NextParam(std::string& line) {
  std::string_view v = line;
  // Copied before the erase, because the view points into the line's own characters.
  const std::string field(NextParam(v));
  // What remains is a suffix of the line or empty, so the difference in sizes is the number of
  // characters consumed.
  line.erase(0, line.size() - v.size());
  return field;
}

int NextInt(std::string_view& line) { return StrToInt(NextParam(line)); }

int NextInt(std::string& line) { return StrToInt(NextParam(line)); }

std::string_view NextLabelledParam(std::string_view& line, std::string_view label) {
  const std::string_view t = NextParam(line);
  // The label may be just part of the field: "N" matches "N=". On a mismatch the label field is
  // already gone from the line, and the message shows the rest.
  if (label.empty() || t.find(label) == std::string_view::npos) {
    throw Error(N_("NextParam( %1$s ) Read: %2$s and s:%3$s"),
                {std::string(label), std::string(t), std::string(line)});
  }
  return NextParam(line);
}

std::string NextLabelledParam(std::string& line, std::string_view label) {
  std::string_view v = line;
  std::string field;
  try {
    field = std::string(NextLabelledParam(v, label));
  } catch (...) {
    // Keeps the string form in step with the view form, which has consumed the label field when it
    // throws.
    line.erase(0, line.size() - v.size());
    throw;
  }
  line.erase(0, line.size() - v.size());
  return field;
}

int NextLabelledInt(std::string_view& line, std::string_view label) {
  return StrToInt(NextLabelledParam(line, label));
}

int NextLabelledInt(std::string& line, std::string_view label) {
  return StrToInt(NextLabelledParam(line, label));
}

double NextReal(std::string_view& line) { return TextToReal(NextParam(line)); }

void NextReals(std::string_view& line, double* out, int count) {
  const char sep = CurrentFormat().DecimalSeparator;
  // TextToReal's plain numerals, read in place: the field is the numeral
  // when a separator or the line's end follows it.
  const bool plainSep = sep == '.' || sep == ',';
  for (int k = 0; k < count; ++k) {
    if (plainSep) {
      const char* p = line.data();
      const char* const end = p + line.size();
      while (p < end && IsFieldSeparator(*p)) ++p;
      const bool negative = p < end && *p == '-';
      double d;
      const char* stop;
      // The line is untouched until all three conditions hold, so a field such as "2*3" falls
      // through to NextReal, which reads it whole from the start.
      if (ReadShortNumeralAsDouble(p + negative, end, sep, d, stop) &&
          (stop == end || IsFieldSeparator(*stop)) &&
          static_cast<std::size_t>(stop - p) <= TMathParser::kMaxLength) {
        out[k] = negative ? -d : d;
        // Counts from the start of the line, skipped separators and sign included: for " -3.5 7"
        // the cut is 5 and "7" remains.
        const std::size_t cut = static_cast<std::size_t>(stop - line.data());
        line = cut + 1 < line.size() ? line.substr(cut + 1) : std::string_view();
        continue;
      }
    }
    out[k] = NextReal(line);
  }
}

double NextReal(std::string& line) {
  std::string_view v = line;
  const std::string_view field = NextParam(v);
  const std::size_t cut = line.size() - v.size();
  // The field lives in line: evaluate it before the line changes, and cut
  // the line whether or not the evaluation fails, as NextParam would have.
  try {
    const double x = TextToReal(field);
    line.erase(0, cut);
    return x;
  } catch (...) {
    line.erase(0, cut);
    throw;
  }
}

}  // namespace borx
