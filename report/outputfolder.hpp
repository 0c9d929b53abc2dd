// The report's output folder: the fixed default one, and the folder made
// when missing (the command line and the window both write into a folder
// that may not exist yet).
#pragma once

#include <string>

#include "texts/language.hpp"

namespace borx {

// The user's home folder ($HOME), or an empty text when it is not set.
std::string HomeFolder();

// The fixed output folder of the report: c:\basura\ on Windows,
// $HOME/basura/ elsewhere.
std::string DefaultOutputFolder();

// Makes the folder (and its parents) when missing; of the default folder
// only the last, inside a home folder that must exist. Returns what is
// wrong with it, as "FOLDER: reason" (UTF-8, printable), or an empty text
// when the folder is there: a file of that name, a link to a missing
// folder, a missing home folder and a folder that cannot be made are
// refused.
std::string MakeOutputFolder(const std::string& folder, Language language);

}  // namespace borx
