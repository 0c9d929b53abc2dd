/*
 * Chooses the language of the user's texts from the environment: the variables are only read, and
 * English is the answer when nothing else fits.
 */
#include "texts/language.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace borx {

namespace {

std::string_view Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string_view(v) : std::string_view();
}

// The language a locale or language name (es, es_ES.UTF-8, en_GB) is, when
// this program has texts for it.
std::optional<Language> LanguageOf(std::string_view name) {
  // A name without a suffix is taken whole, since substr accepts npos: es and es_ES.UTF-8 both
  // give es.
  const std::string_view lang = name.substr(0, name.find_first_of("_.@"));
  if (lang == "es") return Language::Spanish;
  if (lang == "en" || lang == "C" || lang == "POSIX") return Language::English;
  return std::nullopt;
}

}  // namespace

Language UserLanguage() {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (locale = Env(name); !locale.empty()) break;
  if (locale.empty() || locale == "C" || locale == "POSIX") return Language::English;
  // With fr:es_MX:en, fr has no texts and is passed over, and es_MX gives Spanish before en is
  // reached. An empty entry is passed over too.
  for (std::string_view list = Env("LANGUAGE"); !list.empty();) {
    const std::size_t colon = list.find(':');
    if (const auto l = LanguageOf(list.substr(0, colon))) return *l;
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return LanguageOf(locale).value_or(Language::English);
}

}  // namespace borx
