#include "texts/messages.hpp"

#include <cstring>

#include "platform/cp1252.hpp"

namespace borx {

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

// Why an expression could not be read, in English and in Spanish.
struct FaultWords {
  ExpressionFault Fault;
  const char* English;
  const char* Spanish;
};
constexpr FaultWords kFaultWords[] = {
    {ExpressionFault::StackOverflow, "nested too deeply", "anidada demasiado"},
    {ExpressionFault::OperandExpected, "an operand expected", "se esperaba un operando"},
    {ExpressionFault::OperatorExpected, "an operator expected", "se esperaba un operador"},
    {ExpressionFault::OpenParenExpected, "'(' expected", "se esperaba '('"},
    {ExpressionFault::CloseParenExpected, "')' expected", "se esperaba ')'"},
    {ExpressionFault::InvalidNumber, "an invalid number", "un número no válido"},
    {ExpressionFault::Arithmetic, "a function or operator outside its domain",
     "una función u operador fuera de su dominio"},
};

// Why an expression could not be read, and where, from its error's fields.
std::string FaultText(const ConversionError& e, Language language) {
  const bool spanish = language == Language::Spanish;
  for (const FaultWords& w : kFaultWords) {
    if (w.Fault != e.Fault()) continue;
    std::string text = spanish ? w.Spanish : w.English;
    if (e.Position() > 0)
      text += (spanish ? " en el carácter " : " at character ") + std::to_string(e.Position());
    return text;
  }
  return "";
}

// n with its thousands apart: 65,534 in English, 65.534 in Spanish.
std::string Grouped(std::size_t n, char separator) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, separator);
  return digits;
}

// Why a field could not be evaluated, when it is its length.
std::string FieldLimitText(std::size_t limit, Language language) {
  if (limit == 0) return "";
  if (language == Language::Spanish)
    return "el campo tiene más de " + Grouped(limit, '.') + " caracteres";
  return "the field is longer than " + Grouped(limit, ',') + " characters";
}

// What ThreadShortfallText says, in Spanish.
std::string SpanishThreadShortfall(int started, int wanted, const std::string& reason) {
  return "solo se pudieron iniciar " + std::to_string(started) + " de " + std::to_string(wanted) +
         " hilos (" + reason + ")";
}

// The Spanish words of a load's warning, from its fields.
std::string SpanishWarning(const LoadWarning& w) {
  const std::string reason = Cp1252ToUtf8(w.Reason);
  switch (w.Kind) {
    case LoadWarningKind::CacheNotUsed:
      return "no se usó la caché " + w.File + ": " + reason;
    case LoadWarningKind::CacheNotWritten:
      // The system's own text of the failure, as it gives it.
      return "no se escribió la caché " + w.File + ": " +
             (w.Errno != 0 ? std::string(std::strerror(w.Errno)) : reason);
    case LoadWarningKind::CacheIsModel:
      return "no se escribió la caché " + w.File + ": es el propio archivo del modelo";
    case LoadWarningKind::CacheSampleTooWide:
      return "no se escribió la caché " + w.File +
             ": una muestra no cabe en su código de 16 bits (" + reason + ")";
    case LoadWarningKind::ThreadsNotStarted:
      return SpanishThreadShortfall(w.Started, w.Wanted, reason);
  }
  return w.File + ": " + Cp1252ToUtf8(w.Message);
}

}  // namespace

std::string PrintableName(const std::string& cp1252) { return Printable(Cp1252ToUtf8(cp1252)); }

std::string MessageText(const Error& e, Language language) {
  std::string text = Cp1252ToUtf8(e.Message());
  std::string detail = FieldLimitText(e.FieldLimit(), language);
  if (const auto* conversion = dynamic_cast<const ConversionError*>(&e); conversion != nullptr)
    if (const std::string fault = FaultText(*conversion, language); !fault.empty())
      detail = detail.empty() ? fault : detail + "; " + fault;
  if (!detail.empty()) text += " (" + detail + ")";
  return Printable(text);
}

bool NeedsSeriesName(const Error& e) { return !e.Series().empty() && !e.NamesSeries(); }

std::string WarningText(const LoadWarning& w, Language language) {
  if (language == Language::Spanish) return Printable(SpanishWarning(w));
  const std::string message = Cp1252ToUtf8(w.Message);
  return Printable(w.File.empty() ? message : w.File + ": " + message);
}

std::string WarningText(const AxisWarning& w, Language language) {
  if (language == Language::English) return AxisWarningText(w);
  std::string text = w.Chart == ProfileChart::Seasonal ? "gráfico estacional: " : "gráfico anual: ";
  if (w.Below && w.Above)
    text += "valores de " + WarningNumber(w.Lowest) + " a " + WarningNumber(w.Highest) +
            " quedan fuera de";
  else if (w.Below)
    text += "valores hasta " + WarningNumber(w.Lowest) + " quedan por debajo de";
  else
    text += "valores hasta " + WarningNumber(w.Highest) + " quedan por encima de";
  return text + " su eje y (" + WarningNumber(w.Min) + " a " + WarningNumber(w.Max) + ")";
}

ErrorDescription Describe(const std::exception& e, Language language) {
  const auto* err = dynamic_cast<const Error*>(&e);
  if (err == nullptr) return {Printable(e.what()), "", 0, "", false};
  ErrorDescription d{MessageText(*err, language), Printable(err->FileName()), err->Line(), "",
                     err->HasFile() && err->NamedFile() == err->FileName()};
  if (NeedsSeriesName(*err)) d.Series = PrintableName(err->Series());
  return d;
}

}  // namespace borx
