/*
 * Turns a failure into an exception whose English text is built at construction: nested words and
 * errnos become plain strings first, then FillMessage sets them into the key. The key and values
 * stay beside that text, so AsWords can put one error into another's message. The checked
 * arithmetic and truncations raise these errors where the plain operation would be undefined or
 * lose the value.
 */
#include "platform/errors.hpp"

#include <locale.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/cp1252.hpp"

namespace borx {

// One pass from left to right: an inserted value is not scanned again, so a file name containing
// %1$s comes out as it stands.
std::string FillMessage(std::string_view pattern, const std::vector<std::string>& values) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %N$s, N from 1 to 9
    if (c == '%' && i + 3 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9' &&
        pattern[i + 2] == '$' && pattern[i + 3] == 's') {
      const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
      // A placeholder without a value vanishes: with one value, %2$s adds nothing.
      if (n < values.size()) out += values[n];
      i += 3;
      continue;
    }
    out += c;
  }
  return out;
}

namespace {

// A Spanish locale of the machine for the system's texts, or none: the
// user's own when it is Spanish, else Spain's.
locale_t SpanishMessages() {
  // Initialised once, on the first call, even when several threads call; later changes of the
  // environment are not seen, and the locale is never freed.
  static const locale_t spanish = [] {
    std::vector<std::string> names;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
      if (const char* v = std::getenv(var); v != nullptr && std::strncmp(v, "es", 2) == 0)
        names.emplace_back(v);
    for (const char* name : {"es_ES.UTF-8", "es_ES.utf8", "es_ES"}) names.emplace_back(name);
    for (const std::string& name : names)
      if (const locale_t l =
              ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, name.c_str(), locale_t{});
          l != locale_t{})
        return l;
    return locale_t{};
  }();
  return spanish;
}

}  // namespace

std::string SystemErrorText(int err, bool spanish) {
  if (spanish)
    if (const locale_t l = SpanishMessages(); l != locale_t{}) return ::strerror_l(err, l);
  // Untranslated whatever the current locale, and null for a number the C library does not know.
  if (const char* text = ::strerrordesc_np(err); text != nullptr) return text;
  return "Unknown error " + std::to_string(err);
}

Error::Error(std::string message) : message_(std::move(message)) {}

MessageValue Error::AsWords() const {
  if (key_ == nullptr) return MessageValue(message_);
  // Words hold only plain strings as values, so words nested deeper are filled in here and lose
  // their own key.
  std::vector<std::string> texts;
  for (const MessageValue& v : values_)
    texts.push_back(v.What == MessageValue::Kind::Text ? v.Text : FillMessage(v.Text, v.Values));
  return MessageValue::Words(key_, std::move(texts));
}

// Keeps the pointer key, not a copy: the characters must outlive the error and its copies, as a
// string literal does.
Error::Error(const char* key, std::vector<MessageValue> values)
    : key_(key), values_(std::move(values)) {
  std::vector<std::string> texts;
  texts.reserve(values_.size());
  for (const MessageValue& v : values_) {
    switch (v.What) {
      case MessageValue::Kind::Text:
        texts.push_back(v.Text);
        break;
      case MessageValue::Kind::Words:
        texts.push_back(FillMessage(v.Text, v.Values));
        break;
      case MessageValue::Kind::SystemError:
        texts.push_back(SystemErrorText(v.Errno));
        break;
    }
  }
  message_ = FillMessage(key_, texts);
}

void Error::SetLocation(const std::string& file, int line) {
  // An empty file name counts as no location: a later call still replaces it and the line.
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

FloatError::FloatError(FloatErrorKind kind) : Error(FloatMessage(kind), {}), kind_(kind) {}
FloatError::FloatError(FloatErrorKind kind, const char* key, std::vector<MessageValue> values)
    : Error(key, std::move(values)), kind_(kind) {}

RangeError::RangeError() : Error(kMsgRange, {}) {}
IntOverflowError::IntOverflowError() : Error(kMsgIntOverflow, {}) {}

int CheckedAdd(int a, int b) {
  int r;
  // The builtin reports the overflow instead of performing it, as signed overflow is undefined:
  // INT_MAX + 1 throws.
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

// The bounds lie one beyond int because the fraction is dropped: 2147483647.9 gives 2147483647,
// and -2147483648.9 gives -2147483648.
int TruncToInt32(double x) {
  // Written so that NaN fails too.
  if (!(x > -2147483649.0 && x < 2147483648.0)) throw RangeError();
  return static_cast<int>(x);
}

int TruncToInt32(long double x) {
  if (!(x > -2147483649.0L && x < 2147483648.0L)) throw RangeError();
  // The x87 truncates only after switching its rounding mode and back,
  // which costs more than all the rest (the profile statistics truncate
  // twice a step): through the nearest double instead, truncated there,
  // then one back toward zero where that double rounded away from zero.
  long long k = static_cast<long long>(static_cast<double>(x));
  // For x = 3 - 2^-60 the nearest double is 3, so k is 3, lies above x and drops to 2. Just below
  // 2147483648, k is briefly 2147483648, which is why it is a long long.
  if (x >= 0) {
    k -= static_cast<long double>(k) > x;
  } else {
    k += static_cast<long double>(k) < x;
  }
  return static_cast<int>(k);
}

// The lower bound is inclusive, unlike the 32-bit one: -2^63 - 1 is no double and would round to
// -2^63, so a strict comparison with it would refuse -2^63.
long long TruncToInt64(double x) {
  // -2^63 and 2^63 are exact doubles; every double in between truncates
  // into range.
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) throw RangeError();
  return static_cast<long long>(x);
}

InOutError FileError(const char* key, std::string_view file, MessageValue reason, int err) {
  InOutError e(key, {Utf8ToCp1252(file), std::move(reason)}, err);
  e.SetNamedFile(std::string(file));
  return e;
}

// err serves twice: as the reason, worded through SystemErrorText, and as the number Errno
// returns.
InOutError FileError(const char* key, std::string_view file, int err) {
  return FileError(key, file, MessageValue::OfErrno(err), err);
}

}  // namespace borx
