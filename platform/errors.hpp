// The error kinds of the system. Every failure is an exception carrying its
// words as fields: the key of its message in the catalogue (the English
// text, with %1$s, %2$s, ... where its values go) and the values; the faces
// word it in their language (texts/). what() is the English text (Windows-
// 1252 bytes). Errors raised while a model file is read also carry the file
// name and the 1-based line number. The message text itself never includes
// the location: whoever shows the error adds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace borx {

// A value put into a message: a text as it stands (Windows-1252), words that
// are a message of the catalogue themselves, or the system's text of an errno.
struct MessageValue {
  enum class Kind : std::uint8_t { Text, Words, SystemError };
  Kind What = Kind::Text;
  std::string Text;                 // the text, or the words' key
  std::vector<std::string> Values;  // the words' own values (Windows-1252)
  int Errno = 0;
  MessageValue(std::string text) : Text(std::move(text)) {}  // NOLINT: a value is its text
  MessageValue(const char* text) : Text(text) {}             // NOLINT
  static MessageValue Words(const char* key, std::vector<std::string> values = {}) {
    MessageValue v(key);
    v.What = Kind::Words;
    v.Values = std::move(values);
    return v;
  }
  static MessageValue OfErrno(int err) {
    MessageValue v("");
    v.What = Kind::SystemError;
    v.Errno = err;
    return v;
  }
};

// Marks a message of the catalogue where it is written, so that the
// catalogue's check finds it; the key is the English text.
#define N_(key) key

// pattern with each %N$s replaced by values[N-1] and %% by %.
std::string FillMessage(std::string_view pattern, const std::vector<std::string>& values);

// The system's own text for errno err, UTF-8: in English, or in Spanish when
// the machine has a Spanish locale (else in English).
std::string SystemErrorText(int err, bool spanish = false);

// The general error; base of every kind below.
class Error : public std::exception {
 public:
  // A message outside the catalogue (a fault of the program itself).
  explicit Error(std::string message);
  // The message of the catalogue whose key is key, with its values.
  Error(const char* key, std::vector<MessageValue> values);

  // The catalogue's key of the message, or nullptr for one outside it.
  const char* Key() const noexcept { return key_; }
  const std::vector<MessageValue>& Values() const noexcept { return values_; }
  // The message as words to put into another message.
  MessageValue AsWords() const;

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

  // Where the error happened: a model text file and its line (1-based), a
  // cache file (line 0: the message names the byte offset), or none.
  bool HasFile() const noexcept { return !file_.empty(); }
  const std::string& FileName() const noexcept { return file_; }
  int Line() const noexcept { return line_; }
  // Records the location unless one is already recorded: the innermost
  // reader knows best where it was.
  void SetLocation(const std::string& file, int line);
  // The byte offset in a cache file that the message names, or -1.
  long long Offset() const noexcept { return offset_; }
  void SetOffset(long long offset) noexcept { offset_ = offset; }
  // The series whose report failed, or empty (Windows-1252).
  const std::string& Series() const noexcept { return series_; }
  void SetSeries(const std::string& series) {
    if (series_.empty()) series_ = series;
  }
  // What the message names itself, recorded where it is made, so that
  // whoever shows the error does not name it twice: the series ("La serie
  // NAME ..."), and the file (UTF-8: a file that is missing or cannot be
  // opened, read or written).
  bool NamesSeries() const noexcept { return namesSeries_; }
  void SetSeriesNamed(const std::string& series) {
    series_ = series;
    namesSeries_ = true;
  }
  const std::string& NamedFile() const noexcept { return namedFile_; }
  void SetNamedFile(std::string file) { namedFile_ = std::move(file); }
  // The file the error is about does not exist (the model or its cache).
  bool FileMissing() const noexcept { return fileMissing_; }
  void SetFileMissing() noexcept { fileMissing_ = true; }
  // A field too long to evaluate: the most characters a field may have,
  // told beside the exact message, which stays as documented; 0 otherwise.
  std::size_t FieldLimit() const noexcept { return fieldLimit_; }
  void SetFieldLimit(std::size_t limit) noexcept { fieldLimit_ = limit; }
  // Why the reader met the error, where it can tell (a sample count that
  // is not the header's, a file that ends early): words of the catalogue
  // told beside the exact message, which stays as documented.
  const std::optional<MessageValue>& Cause() const noexcept { return cause_; }
  void SetCause(MessageValue cause) { cause_ = std::move(cause); }

 private:
  std::string message_;
  const char* key_ = nullptr;
  std::vector<MessageValue> values_;
  std::string file_;
  int line_ = 0;
  long long offset_ = -1;
  std::string series_;
  std::size_t fieldLimit_ = 0;
  std::string namedFile_;
  std::optional<MessageValue> cause_;
  bool namesSeries_ = false;
  bool fileMissing_ = false;
};

// Why the evaluator could not read an expression.
enum class ExpressionFault : std::uint8_t {
  None,  // not an expression's error, or nothing more is known
  StackOverflow,
  OperandExpected,
  OperatorExpected,
  OpenParenExpected,
  CloseParenExpected,
  InvalidNumber,
  Arithmetic,  // a function or operator outside its domain
};

// A bad integer or expression. An expression's error also says why and
// where (1-based position in the expression; 0 when unknown); the message
// stays as documented.
class ConversionError : public Error {
 public:
  using Error::Error;
  ConversionError(std::string message, ExpressionFault fault, int position)
      : Error(std::move(message)), fault_(fault), position_(position) {}
  ConversionError(const char* key, std::vector<MessageValue> values, ExpressionFault fault,
                  int position)
      : Error(key, std::move(values)), fault_(fault), position_(position) {}
  ExpressionFault Fault() const noexcept { return fault_; }
  int Position() const noexcept { return position_; }

 private:
  ExpressionFault fault_ = ExpressionFault::None;
  int position_ = 0;
};

// A failure of a file operation (open, read, write, flush, rename), with the
// errno of the system call that failed (0 for a refusal of the program's own).
class InOutError : public Error {
 public:
  using Error::Error;
  InOutError(std::string message, int err) : Error(std::move(message)), errno_(err) {}
  InOutError(const char* key, std::vector<MessageValue> values, int err)
      : Error(key, std::move(values)), errno_(err) {}
  int Errno() const noexcept { return errno_; }

 private:
  int errno_ = 0;
};

enum class FloatErrorKind { Overflow, ZeroDivide, Invalid, Underflow };

// Floating-point overflow, division by zero, invalid operation.
class FloatError : public Error {
 public:
  explicit FloatError(FloatErrorKind kind);
  FloatError(FloatErrorKind kind, const char* key, std::vector<MessageValue> values);
  FloatErrorKind Kind() const noexcept { return kind_; }

 private:
  FloatErrorKind kind_;
};

// An index outside its array, or a value that does not fit its integer.
class RangeError : public Error {
 public:
  RangeError();
  using Error::Error;
};

// Overflow of integer arithmetic.
class IntOverflowError : public Error {
 public:
  IntOverflowError();
  using Error::Error;
};

// The platform's own messages for the kinds without a message of the system.
inline constexpr const char* kMsgRange = N_("Range check error");
inline constexpr const char* kMsgIntOverflow = N_("Integer overflow");
inline constexpr const char* kMsgFloatOverflow = N_("Floating point overflow");
inline constexpr const char* kMsgFloatZeroDivide = N_("Floating point division by zero");
inline constexpr const char* kMsgFloatInvalid = N_("Invalid floating point operation");
inline constexpr const char* kMsgFloatUnderflow = N_("Floating point underflow");

// Checked 32-bit integer arithmetic: the integer-overflow error on overflow.
int CheckedAdd(int a, int b);
int CheckedMul(int a, int b);
// A wider value that must fit a 32-bit signed integer: the range error if not.
int CheckedNarrow(long long v);
// x truncated toward zero into a 32-bit or a 64-bit signed integer: the range
// error when the result does not fit, and for NaN. The long double form
// truncates without rounding to double first, which could carry a value just
// below an integer up to it.
int TruncToInt32(double x);
int TruncToInt32(long double x);
long long TruncToInt64(double x);

// The input/output error of a key such as `Cannot open file "%1$s": %2$s`,
// with the file name (UTF-8, put in as Windows-1252) and the reason. No
// location is set: the caller records one where the file is the culprit. The
// first form is that of a failed system call: the reason is the text of its
// errno, which the error keeps. The error records the file as the one its
// message names.
InOutError FileError(const char* key, std::string_view file, int err);
// A refusal of the program's own, with its reason (words of the catalogue)
// and the errno it stands for (EFBIG for a file too large to read), or 0.
InOutError FileError(const char* key, std::string_view file, MessageValue reason, int err = 0);

}  // namespace borx
