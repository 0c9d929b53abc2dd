// Small text routines of the model reader: the switch of the thread's
// format settings to the data-file convention, the next non-empty line of a
// text file, and the readers that cut the next field off the front of a line.
#pragma once

#include <string>
#include <string_view>

#include "platform/formatsettings.hpp"
#include "platform/textfile.hpp"

namespace borx {

// Installs the file convention (thousands ' ', decimal '.', date '-',
// "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss") and counts the call.
void SetFileFormat();
// Uncounts a SetFileFormat; the outermost one puts back the settings saved
// at start-up.
void RestoreFormat();
// SetFileFormat calls not yet matched by RestoreFormat.
int FormatSwitchDepth() noexcept;
// The five settings saved at start-up, with the date-separator rule applied.
const FormatSettings& SavedFormat();
// Takes the start-up copy again from the settings now in force and resets
// the depth to 0, as module start-up does (tests use it after changing the
// regional settings through CurrentFormat()).
void InitFormatSwitch();

// Holds the file convention for the lifetime of the object.
class FileFormatScope {
 public:
  FileFormatScope() { SetFileFormat(); }
  ~FileFormatScope() { RestoreFormat(); }
  FileFormatScope(const FileFormatScope&) = delete;
  FileFormatScope& operator=(const FileFormatScope&) = delete;
};

// True for the six field separators: tab, LF, CR, blank, ',' and ';'.
constexpr bool IsFieldSeparator(char c) noexcept {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ';';
}

// The next non-empty line, trimmed of characters with code 32 or less at
// both ends; empty at end of file.
std::string ReadNonEmptyLine(TextFile& file);
std::string_view ReadNonEmptyLineView(TextFile& file);

// The next field of the line; the field and its terminating separator are
// removed from the line. The view forms do not copy.
std::string_view NextParam(std::string_view& line) noexcept;
std::string NextParam(std::string& line);

int NextInt(std::string_view& line);
int NextInt(std::string& line);

// The field after a label field that must contain label; otherwise the
// general error "NextParam( label ) Leí: field y s:rest".
std::string_view NextLabelledParam(std::string_view& line, std::string_view label);
std::string NextLabelledParam(std::string& line, std::string_view label);
int NextLabelledInt(std::string_view& line, std::string_view label);
int NextLabelledInt(std::string& line, std::string_view label);

// The next field of the line evaluated as an expression and rounded to a
// double (TextToReal); the field is cut off as by NextParam.
double NextReal(std::string_view& line);
double NextReal(std::string& line);
// The next count fields of the line, as NextReal reads them one after the
// other, into out[0..count-1].
void NextReals(std::string_view& line, double* out, int count);

}  // namespace borx
