// Texts shown to a person, on a terminal or in a message box: what comes
// from a model (a series name, a message quoting a field) never carries a
// control character there raw.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors.hpp"

namespace borx {

// utf8 with every control character (below 32, and 127) written as \xNN.
std::string Printable(std::string_view utf8);

// An error's message in UTF-8, printable, with what the message itself
// leaves out (for example why a range was exceeded) after it.
std::string MessageText(const Error& e);

// Whether the error needs its series named beside it: the system's own
// messages about a series ("La serie NAME ...") name it already.
bool NeedsSeriesName(const Error& e);

}  // namespace borx
