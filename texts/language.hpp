// The languages a face speaks, and the one the user's locale asks for.
#pragma once

namespace borx {

// The window speaks Spanish; the command line and Python speak the user's
// language: Spanish when the locale asks for it, English otherwise.
enum class Language { English, Spanish };

// The language the environment asks for, as GNU programs read it: the first
// of LC_ALL, LC_MESSAGES and LANG that is set names the locale; unless that
// is the C or POSIX locale, LANGUAGE's list (a:b:c) comes first, where the
// first language with texts (English or Spanish) wins.
Language UserLanguage();

}  // namespace borx
