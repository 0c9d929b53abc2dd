// Windows-1252 <-> UTF-8. The system's texts and the model's texts are
// Windows-1252 bytes; conversion happens only at the edges (messages shown
// to a person, text drawn on a chart, file names).
#pragma once

#include <string>
#include <string_view>

namespace borx {

// Every byte maps to one code point; the five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 code points of the
// same value, so the conversion loses nothing.
std::string Cp1252ToUtf8(std::string_view cp1252);
// The inverse; a code point without a Windows-1252 byte, or a malformed
// UTF-8 sequence, becomes '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// A system text written readably in UTF-8 in the source, as Windows-1252
// bytes: W("Leí") holds 'L', 'e', 0xED.
inline std::string W(std::string_view utf8) { return Utf8ToCp1252(utf8); }

}  // namespace borx
