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

// The words of the part of a cache a fault lies in.
const char* FieldName(CacheField field) {
  switch (field) {
    case CacheField::None:
      break;
    case CacheField::Marker:
      return "marca";
    case CacheField::Version:
      return "versión";
    case CacheField::SeriesCount:
      return "número de series";
    case CacheField::StepCount:
      return "número de pasos";
    case CacheField::SampleCount:
      return "número de muestras";
    case CacheField::FourthCount:
      return "cuarto entero";
    case CacheField::Series:
      return "series";
    case CacheField::SeriesName:
      return "nombre de serie";
    case CacheField::StepRecords:
      return "registros de pasos";
    case CacheField::FilterCount:
      return "número de filtros";
    case CacheField::Filters:
      return "filtros";
    case CacheField::NColsB:
      return "NCOLSB";
    case CacheField::NColsA:
      return "NCOLSA";
    case CacheField::FilterRows:
      return "filas del filtro";
    case CacheField::RowOfA:
      return "fila de A";
    case CacheField::RowOfB:
      return "fila de B";
    case CacheField::StateVarCount:
      return "número de variables de estado";
    case CacheField::StateVariables:
      return "variables de estado";
    case CacheField::Discretisation:
      return "discretización";
    case CacheField::StateVarName:
      return "nombre de variable de estado";
    case CacheField::ReducerRow:
      return "fila del reductor";
    case CacheField::DiscretisationValues:
      return "valores de discretización";
    case CacheField::RauxRows:
      return "filas de Raux";
    case CacheField::RauxRow:
      return "fila de Raux";
  }
  return "";
}

// What is wrong with a damaged cache's bytes.
std::string DamageText(const CacheFault& f) {
  const std::string field = FieldName(f.Field);
  const std::string value = std::to_string(f.Value);
  switch (f.Problem) {
    case CacheProblem::NegativeCount:
      return field + ": cantidad negativa (" + value + ")";
    case CacheProblem::MissingData:
      return field + ": faltan datos (quedan " + value + " bytes)";
    case CacheProblem::OutOfRange:
      return field + " fuera de rango (" + value + ")";
    case CacheProblem::NaN:
      return field + ": NaN";
    case CacheProblem::NonFiniteScale:
      return "escala o desplazamiento no finito";
    case CacheProblem::NonFiniteSample:
      return "muestra no finita";
    case CacheProblem::EmptyRows:
      return "filas sin columnas: " + value + " (el límite es " + std::to_string(f.Limit) + ")";
  }
  return field;
}

}  // namespace

std::string PrintableName(const std::string& cp1252) { return Printable(Cp1252ToUtf8(cp1252)); }

std::string CacheFaultText(const CacheFault& f) {
  switch (f.What) {
    case CacheFault::Kind::CannotOpen:
      return std::string("No se puede abrir la caché: ") + std::strerror(f.Errno);
    case CacheFault::Kind::NotRegular:
      return "No se puede abrir la caché: no es un archivo regular";
    case CacheFault::Kind::Damaged:
      break;
  }
  return "Caché de modelo dañada o incompleta, byte " + std::to_string(f.Offset) + ": " +
         DamageText(f);
}

std::string MessageText(const Error& e, Language language) {
  const auto* cache = dynamic_cast<const CacheError*>(&e);
  std::string text = cache != nullptr ? CacheFaultText(cache->Fault()) : Cp1252ToUtf8(e.Message());
  std::string detail = FieldLimitText(e.FieldLimit(), language);
  if (const auto* conversion = dynamic_cast<const ConversionError*>(&e); conversion != nullptr)
    if (const std::string fault = FaultText(*conversion, language); !fault.empty())
      detail = detail.empty() ? fault : detail + "; " + fault;
  if (!detail.empty()) text += " (" + detail + ")";
  return Printable(text);
}

bool NeedsSeriesName(const Error& e) { return !e.Series().empty() && !e.NamesSeries(); }

ErrorDescription Describe(const std::exception& e, Language language) {
  const auto* err = dynamic_cast<const Error*>(&e);
  if (err == nullptr) return {Printable(e.what()), "", 0, "", false};
  ErrorDescription d{MessageText(*err, language), Printable(err->FileName()), err->Line(), "",
                     err->HasFile() && err->NamedFile() == err->FileName()};
  if (NeedsSeriesName(*err)) d.Series = PrintableName(err->Series());
  return d;
}

}  // namespace borx
