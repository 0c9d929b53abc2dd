/*
 * Builds the errors that the rest of the program throws, and provides integer operations that
 * throw instead of overflowing. The checks test before they convert, because an out-of-range
 * conversion from floating point is undefined in C++. The FileError forms return their error
 * rather than throw it, so the caller can add to it first.
 */
#include "platform/errors.hpp"

#include <climits>
#include <cstring>
#include <utility>

#include "platform/cp1252.hpp"

namespace borx {

Error::Error(std::string message) : message_(std::move(message)) {}

void Error::SetLocation(const std::string& file, int line) {
  // The file name alone marks a location as recorded; a call with an empty name leaves it open to
  // a later one.
  if (file_.empty()) {
    file_ = file;
    line_ = line;
  }
}

static const char* FloatMessage(FloatErrorKind kind) {
  switch (kind) {
    case FloatErrorKind::Overflow:
      return kMsgFloatOverflow;
    case FloatErrorKind::ZeroDivide:
      return kMsgFloatZeroDivide;
    case FloatErrorKind::Invalid:
      return kMsgFloatInvalid;
    case FloatErrorKind::Underflow:
      return kMsgFloatUnderflow;
  }
  return kMsgFloatInvalid;
}

FloatError::FloatError(FloatErrorKind kind) : Error(FloatMessage(kind)), kind_(kind) {}
FloatError::FloatError(FloatErrorKind kind, std::string message)
    : Error(std::move(message)), kind_(kind) {}

RangeError::RangeError() : Error(kMsgRange) {}
IntOverflowError::IntOverflowError() : Error(kMsgIntOverflow) {}

int CheckedAdd(int a, int b) {
  int r;
  if (__builtin_add_overflow(a, b, &r)) throw IntOverflowError();
  return r;
}

int CheckedMul(int a, int b) {
  int r;
  if (__builtin_mul_overflow(a, b, &r)) throw IntOverflowError();
  return r;
}

int CheckedNarrow(long long v) {
  if (v < INT_MIN || v > INT_MAX) throw RangeError();
  return static_cast<int>(v);
}

// The bounds lie one beyond the integer range because the fraction is cut off: -2147483648.9 still
// gives -2147483648.
int TruncToInt32(double x) {
  // Written so that NaN fails too.
  if (!(x > -2147483649.0 && x < 2147483648.0)) throw RangeError();
  return static_cast<int>(x);
}

int TruncToInt32(long double x) {
  if (!(x > -2147483649.0L && x < 2147483648.0L)) throw RangeError();
  return static_cast<int>(x);
}

// The lower bound is inclusive here, since -2^63 - 1 has no double of its own.
long long TruncToInt64(double x) {
  // -2^63 and 2^63 are exact doubles; every double in between truncates
  // into range.
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) throw RangeError();
  return static_cast<long long>(x);
}

namespace {

std::string FileMessage(std::string_view what, std::string_view file, std::string_view reason) {
  std::string msg(what);
  msg += " \"";
  msg += Utf8ToCp1252(file);
  msg += "\": ";
  msg += Utf8ToCp1252(reason);
  return msg;
}

}  // namespace

InOutError FileError(std::string_view what, std::string_view file, std::string_view reason,
                     int err) {
  InOutError e(FileMessage(what, file, reason), err);
  // Keeps the name in UTF-8, as its form in the message may have lost characters to '?'.
  e.SetNamedFile(std::string(file));
  return e;
}

InOutError FileError(std::string_view what, std::string_view file, std::string_view reason) {
  return FileError(what, file, reason, 0);
}

InOutError FileError(std::string_view what, std::string_view file, int err) {
  return FileError(what, file, std::strerror(err), err);
}

}  // namespace borx
