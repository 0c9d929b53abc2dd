/*
 * Turns errors and warnings into UTF-8 text fit to show on one line. Windows-1252 messages and
 * series names are converted first, then joined with file names and details, and Printable runs
 * last over the joined text, so control characters from any of the parts come out escaped.
 * Describe gathers these pieces for an exception of whatever type.
 */
#include "report/messages.hpp"

#include "platform/cp1252.hpp"

namespace borx {

// Control characters become \x and two hex digits: a line feed gives \x0a, and the pair C2 85
// gives \x85. Other bytes pass unchanged, so longer UTF-8 sequences survive.
std::string Printable(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto u = static_cast<unsigned char>(utf8[i]);
    // A C1 control character (U+0080..U+009F) is the pair C2 80..C2 9F.
    const bool c1 = u == 0xC2 && i + 1 < utf8.size() &&
                    static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
    // The second byte of the pair equals the code point, so it alone is written and the C2 is
    // skipped.
    if (c1) u = static_cast<unsigned char>(utf8[++i]);
    if (u < 32 || u == 127 || c1) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += static_cast<char>(u);
    }
  }
  return out;
}

namespace {

// Why an expression could not be read, and where, from its error's fields.
std::string FaultText(const ConversionError& e) {
  // This stays null for a fault without a case, and the string below is built from it: a new
  // ExpressionFault needs its case here.
  const char* why = nullptr;
  switch (e.Fault()) {
    case ExpressionFault::None:
      return "";
    case ExpressionFault::StackOverflow:
      why = "nested too deeply";
      break;
    case ExpressionFault::OperandExpected:
      why = "an operand expected";
      break;
    case ExpressionFault::OperatorExpected:
      why = "an operator expected";
      break;
    case ExpressionFault::OpenParenExpected:
      why = "'(' expected";
      break;
    case ExpressionFault::CloseParenExpected:
      why = "')' expected";
      break;
    case ExpressionFault::InvalidNumber:
      why = "an invalid number";
      break;
    case ExpressionFault::Arithmetic:
      why = "a function or operator outside its domain";
      break;
  }
  std::string text = why;
  if (e.Position() > 0) text += " at character " + std::to_string(e.Position());
  return text;
}

}  // namespace

std::string PrintableName(const std::string& cp1252) { return Printable(Cp1252ToUtf8(cp1252)); }

// The detail and the fault share one pair of parentheses, as in "message (detail; an operand
// expected at character 5)"; with neither, no parentheses are added.
std::string MessageText(const Error& e) {
  std::string text = Cp1252ToUtf8(e.Message());
  std::string detail = e.Detail();
  if (const auto* conversion = dynamic_cast<const ConversionError*>(&e); conversion != nullptr)
    if (const std::string fault = FaultText(*conversion); !fault.empty())
      detail = detail.empty() ? fault : detail + "; " + fault;
  if (!detail.empty()) text += " (" + detail + ")";
  return Printable(text);
}

bool NeedsSeriesName(const Error& e) { return !e.Series().empty() && !e.NamesSeries(); }

std::string WarningText(const LoadWarning& w) {
  const std::string message = Cp1252ToUtf8(w.Message);
  return Printable(w.File.empty() ? message : w.File + ": " + message);
}

ErrorDescription Describe(const std::exception& e) {
  const auto* err = dynamic_cast<const Error*>(&e);
  // An exception that is not an Error has only its what() text to give: no file, line or series.
  if (err == nullptr) return {Printable(e.what()), "", 0, "", false};
  ErrorDescription d{MessageText(*err), Printable(err->FileName()), err->Line(), "",
                     err->HasFile() && err->NamedFile() == err->FileName()};
  // The series is filled in only when the message does not name it already, so that it is not
  // shown twice.
  if (NeedsSeriesName(*err)) d.Series = PrintableName(err->Series());
  return d;
}

}  // namespace borx
