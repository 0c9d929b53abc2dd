/*
 * Turns exceptions into the text a person is shown. Describe takes an exception apart, and for an
 * Error it calls MessageText, which words the error itself through ErrorWords and gathers the
 * field limit, the conversion fault and the cause in one parenthesis. Cache faults go their own
 * way, worded from their kind, offset and damaged field. Control characters are escaped last, over
 * the finished text, so ErrorWords and CacheFaultText alone return text that may still hold some.
 */
#include "texts/messages.hpp"

#include <new>

#include "platform/cp1252.hpp"
#include "texts/catalogue.hpp"

namespace borx {

// Works byte by byte: the bytes of other characters beyond ASCII are 128 or more and go through as
// they are, so valid UTF-8 stays valid. The backslash itself is not escaped, so a text already
// printable comes out unchanged and may pass here twice.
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
    // Steps over the C2 and keeps the second byte, which equals the character's code: C2 85 is
    // U+0085 and is written \x85.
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

// Why an expression could not be read.
const char* FaultKey(ExpressionFault fault) {
  // None leaves the switch for the nullptr below, which FaultText turns into an empty string and
  // MessageText then leaves out.
  switch (fault) {
    case ExpressionFault::None:
      break;
    case ExpressionFault::StackOverflow:
      return N_("nested too deeply");
    case ExpressionFault::OperandExpected:
      return N_("an operand expected");
    case ExpressionFault::OperatorExpected:
      return N_("an operator expected");
    case ExpressionFault::OpenParenExpected:
      return N_("'(' expected");
    case ExpressionFault::CloseParenExpected:
      return N_("')' expected");
    case ExpressionFault::InvalidNumber:
      return N_("an invalid number");
    case ExpressionFault::Arithmetic:
      return N_("a function or operator outside its domain");
  }
  return nullptr;
}

// Why an expression could not be read, and where, from its error's fields.
std::string FaultText(const ConversionError& e, Language language) {
  const char* key = FaultKey(e.Fault());
  if (key == nullptr) return "";
  std::string text(Translate(key, language));
  // Only a position above 0 is told; otherwise the text ends with the reason.
  if (e.Position() > 0)
    text += Words(N_(" at character %1$s"), {std::to_string(e.Position())}, language);
  return text;
}

// Why a field could not be evaluated, when it is its length.
std::string FieldLimitText(std::size_t limit, Language language) {
  if (limit == 0) return "";
  return Words(N_("the field is longer than %1$s characters"), {Grouped(limit, language)},
               language);
}

// The words of the part of a cache a fault lies in.
const char* FieldKey(CacheField field) {
  switch (field) {
    case CacheField::None:
      break;
    case CacheField::Marker:
      return N_("marker");
    case CacheField::Version:
      return N_("version");
    case CacheField::SeriesCount:
      return N_("series count");
    case CacheField::StepCount:
      return N_("step count");
    case CacheField::SampleCount:
      return N_("sample count");
    case CacheField::FourthCount:
      return N_("fourth integer");
    case CacheField::Series:
      return N_("series");
    case CacheField::SeriesName:
      return N_("series name");
    case CacheField::StepRecords:
      return N_("step records");
    case CacheField::FilterCount:
      return N_("filter count");
    case CacheField::Filters:
      return N_("filters");
    case CacheField::NColsB:
      // Not marked with N_: Translate gives back a key the catalogue lacks, so this name needs no
      // entry there.
      return "NCOLSB";
    case CacheField::NColsA:
      return "NCOLSA";
    case CacheField::FilterRows:
      return N_("filter rows");
    case CacheField::RowOfA:
      return N_("row of A");
    case CacheField::RowOfB:
      return N_("row of B");
    case CacheField::StateVarCount:
      return N_("state variable count");
    case CacheField::StateVariables:
      return N_("state variables");
    case CacheField::Discretisation:
      return N_("discretisation");
    case CacheField::StateVarName:
      return N_("state variable name");
    case CacheField::ReducerRow:
      return N_("reducer row");
    case CacheField::DiscretisationValues:
      return N_("discretisation values");
    case CacheField::RauxRows:
      return N_("Raux rows");
    case CacheField::RauxRow:
      return N_("Raux row");
  }
  return "";
}

// What is wrong with a damaged cache's bytes.
std::string DamageText(const CacheFault& f, Language language) {
  const std::string field(Translate(FieldKey(f.Field), language));
  const std::string value = std::to_string(f.Value);
  // The field is named only where the sentence has a place for it; the scale, sample and rows
  // problems are worded without it.
  switch (f.Problem) {
    case CacheProblem::NegativeCount:
      return Words(N_("%1$s: negative count (%2$s)"), {field, value}, language);
    case CacheProblem::MissingData:
      return Words(N_("%1$s: data missing (%2$s bytes left)"), {field, value}, language);
    case CacheProblem::OutOfRange:
      return Words(N_("%1$s out of range (%2$s)"), {field, value}, language);
    case CacheProblem::NaN:
      return Words(N_("%1$s: NaN"), {field}, language);
    case CacheProblem::NonFiniteScale:
      return std::string(Translate(N_("scale or offset not finite"), language));
    case CacheProblem::NonFiniteSample:
      return std::string(Translate(N_("sample not finite"), language));
    case CacheProblem::EmptyRows:
      return Words(N_("rows without columns: %1$s (the limit is %2$s)"),
                   {value, std::to_string(f.Limit)}, language);
  }
  return field;
}

}  // namespace

std::string Grouped(std::size_t n, Language language) {
  const char separator = language == Language::Spanish ? '.' : ',';
  std::string digits = std::to_string(n);
  // Separators go in from the right, so the places still to come do not shift: 1234567 gets one at
  // 4, then at 1, and reads 1,234,567. The index is signed because it ends at 0 or below; a number
  // of three digits or fewer never enters the loop.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, separator);
  return digits;
}

// Converted before it is escaped, because Printable looks for C1 characters as UTF-8 pairs.
std::string PrintableName(const std::string& cp1252) { return Printable(Cp1252ToUtf8(cp1252)); }

std::string CacheFaultText(const CacheFault& f, Language language) {
  switch (f.What) {
    case CacheFault::Kind::CannotOpen:
      return Words(N_("Cannot open the cache: %1$s"), {SystemText(f.Errno, language)}, language);
    case CacheFault::Kind::NotRegular:
      return std::string(
          Translate(N_("Cannot open the cache: it is not a regular file"), language));
    case CacheFault::Kind::Changed:
      // Worded to follow "cache not used: ", and alone as the cache's error.
      return std::string(Translate(N_("it changed while it was read"), language));
    // The only kind with an offset and a field to tell, worded after the switch.
    case CacheFault::Kind::Damaged:
      break;
  }
  return Words(N_("Damaged or incomplete model cache, byte %1$s: %2$s"),
               {std::to_string(f.Offset), DamageText(f, language)}, language);
}

std::string ErrorWords(const Error& e, Language language) {
  // Tested before the key, so a cache error is worded from its fault whatever key or message it
  // carries.
  if (const auto* cache = dynamic_cast<const CacheError*>(&e))
    return CacheFaultText(cache->Fault(), language);
  // A message without a key is in Windows-1252 and is not translated, whatever the language.
  if (e.Key() == nullptr) return Cp1252ToUtf8(e.Message());
  std::vector<std::string> values;
  for (const MessageValue& v : e.Values()) values.push_back(ValueText(v, language));
  return Words(e.Key(), values, language);
}

std::string MessageText(const Error& e, Language language) {
  std::string text = ErrorWords(e, language);
  // The details keep this order, limit, fault, cause, with "; " between those present. A
  // conversion error with no limit and no cause, whose operand is missing at position 5, ends in "
  // (an operand expected at character 5)"; with no detail there is no parenthesis.
  std::string detail = FieldLimitText(e.FieldLimit(), language);
  if (const auto* conversion = dynamic_cast<const ConversionError*>(&e); conversion != nullptr)
    if (const std::string fault = FaultText(*conversion, language); !fault.empty())
      detail = detail.empty() ? fault : detail + "; " + fault;
  if (e.Cause()) {
    const std::string cause = ValueText(*e.Cause(), language);
    detail = detail.empty() ? cause : detail + "; " + cause;
  }
  if (!detail.empty()) text += " (" + detail + ")";
  // Done over the whole text, so that it covers the values and the cause put in above.
  return Printable(text);
}

bool NeedsSeriesName(const Error& e) { return !e.Series().empty() && !e.NamesSeries(); }

ErrorDescription Describe(const std::exception& e, Language language) {
  const auto* err = dynamic_cast<const Error*>(&e);
  if (err == nullptr) {
    // An allocation that failed, said as one.
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
      return {Words(N_("out of memory"), {}, language), "", 0, "", false};
    // The text of an exception from elsewhere is not translated, only made printable.
    return {Printable(e.what()), "", 0, "", false};
  }
  // The values follow the order in which ErrorDescription declares its fields, as in the two
  // returns above; a field moved there has to move here. The names are compared raw, before File
  // is made printable.
  ErrorDescription d{MessageText(*err, language), Printable(err->FileName()), err->Line(), "",
                     err->HasFile() && err->NamedFile() == err->FileName()};
  if (NeedsSeriesName(*err)) d.Series = PrintableName(err->Series());
  return d;
}

}  // namespace borx
