// The catalogue every text is worded from: the English text is its key
// (marked N_("...") where it is written), and po/es.po gives the Spanish.
// The compiled catalogue is built into the program and the Python module.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"
#include "texts/language.hpp"

namespace borx {

// The text of key in language (UTF-8): the key itself in English, and in
// Spanish its translation (the key when the catalogue has none).
std::string_view Translate(std::string_view key, Language language);

// key in language with its values (UTF-8) put in.
std::string Words(std::string_view key, const std::vector<std::string>& values, Language language);

// The system's own text for errno err in language, UTF-8: in Spanish from
// the C library's own Spanish catalogue, on a machine without it from its
// Spanish locale; else in English.
std::string SystemText(int err, Language language);

// A message value in language, UTF-8.
std::string ValueText(const MessageValue& value, Language language);

}  // namespace borx
