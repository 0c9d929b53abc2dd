// Errors as a person is told them, on a terminal or in a message box, for
// each face's language, and the printable form every text shown takes:
// what comes from a model (a series name, a message quoting a field) never
// carries a control character there raw. Warnings: texts/warnings.hpp.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "model/umodelosintborx.hpp"
#include "platform/errors.hpp"
#include "texts/language.hpp"

namespace borx {

// utf8 with every control character (below 32, 127, and the C1 characters
// U+0080..U+009F) written as \xNN.
std::string Printable(std::string_view utf8);
// A text of the model (Windows-1252: a series or state-variable name), the
// same way.
std::string PrintableName(const std::string& cp1252);

// An error's own message in language (UTF-8): its words of the catalogue,
// or a message outside it as it stands.
std::string ErrorWords(const Error& e, Language language);

// An error's message in language, UTF-8 and printable, with what the
// message itself leaves out (for example why a range was exceeded) after it.
std::string MessageText(const Error& e, Language language = Language::English);

// Whether the error needs its series named beside it: the system's own
// messages about a series ("La serie NAME ...") name it already.
bool NeedsSeriesName(const Error& e);

// Why a cache could not be read, from its fields (UTF-8): "Damaged or
// incomplete model cache, byte N: ...", "Cannot open the cache: ...".
std::string CacheFaultText(const CacheFault& fault, Language language = Language::English);

// n with its thousands apart: 65,534 in English, 65.534 in Spanish.
std::string Grouped(std::size_t n, Language language);

// What a person is told about an error, each text UTF-8 and printable; the
// window and the command line lay it out each in its own way.
struct ErrorDescription {
  std::string Message;         // MessageText, or what() of an error not ours
  std::string File;            // empty when the error is in no file
  int Line = 0;                // 0 when the file has no line to point at
  std::string Series;          // empty unless the message leaves the series out
  bool FileInMessage = false;  // the message names File itself
};
ErrorDescription Describe(const std::exception& e, Language language = Language::English);

}  // namespace borx
