/*
 * Turns exceptions into printable UTF-8 text: Describe splits one into message, file, line and
 * series, and fills the series only where NeedsSeriesName finds the message does not name it.
 */
#include "app/messages.hpp"

#include "platform/cp1252.hpp"

namespace borx {

std::string Printable(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    // A plain char may be negative, which would break both the comparison and the shift. Byte 27
    // becomes \x1b (27 >> 4 is 1, 27 & 15 is 11); bytes from 128 up pass unchanged, keeping UTF-8
    // sequences whole.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string MessageText(const Error& e) {
  std::string text = Cp1252ToUtf8(e.Message());
  if (!e.Detail().empty()) text += " (" + e.Detail() + ")";
  return Printable(text);
}

bool NeedsSeriesName(const Error& e) {
  if (e.Series().empty()) return false;
  const std::string& m = e.Message();
  return m.find(W("La serie ") + e.Series()) == std::string::npos &&
         m.find(W("La serie \"") + e.Series()) == std::string::npos;
}

ErrorDescription Describe(const std::exception& e) {
  const auto* err = dynamic_cast<const Error*>(&e);
  if (err == nullptr) return {Printable(e.what()), "", 0, ""};
  ErrorDescription d{MessageText(*err), Printable(err->FileName()), err->Line(), ""};
  if (NeedsSeriesName(*err)) d.Series = Printable(Cp1252ToUtf8(err->Series()));
  return d;
}

}  // namespace borx
