#include "texts/warnings.hpp"

#include <charconv>
#include <cstring>

#include "platform/cp1252.hpp"

namespace borx {

namespace {

// A value in a warning: six significant digits at most.
std::string WarningNumber(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

// The words of a chart's values outside its axis, in one language.
struct AxisWords {
  const char* Seasonal;
  const char* Annual;
  const char* From;  // values from LOWEST to HIGHEST ...
  const char* To;
  const char* Outside;
  const char* DownTo;  // values down to LOWEST ...
  const char* Below;
  const char* UpTo;  // values up to HIGHEST ...
  const char* Above;
  const char* Axis;  // its y axis (MIN to MAX)
  const char* AxisTo;
};
constexpr AxisWords kEnglishAxis{
    "seasonal chart: ", "annual chart: ",  "values from ", " to ",
    " lie outside",     "values down to ", " lie below",   "values up to ",
    " lie above",       " its y axis (",   " to "};
constexpr AxisWords kSpanishAxis{"gráfico estacional: ",
                                 "gráfico anual: ",
                                 "valores de ",
                                 " a ",
                                 " quedan fuera de",
                                 "valores hasta ",
                                 " quedan por debajo de",
                                 "valores hasta ",
                                 " quedan por encima de",
                                 " su eje y (",
                                 " a "};

std::string Reason(const LoadWarning& w) {
  return w.Fault ? CacheFaultText(*w.Fault) : Cp1252ToUtf8(w.Reason);
}

std::string EnglishWarning(const LoadWarning& w) {
  switch (w.Kind) {
    case LoadWarningKind::CacheNotUsed:
      return "cache not used: " + Reason(w);
    case LoadWarningKind::CacheNotWritten:
      return "cache not written: " + Reason(w);
    case LoadWarningKind::CacheIsModel:
      return "cache not written: it is the model file itself";
    case LoadWarningKind::CacheSampleTooWide:
      return "cache not written: a sample does not fit its 16-bit code (" + Reason(w) + ")";
    case LoadWarningKind::ThreadsNotStarted:
      return ThreadShortfallText(w.Threads);
  }
  return Reason(w);
}

std::string SpanishWarning(const LoadWarning& w) {
  switch (w.Kind) {
    case LoadWarningKind::CacheNotUsed:
      return "no se usó la caché " + w.File + ": " + Reason(w);
    case LoadWarningKind::CacheNotWritten:
      // The system's own text of the failure, as it gives it.
      return "no se escribió la caché " + w.File + ": " +
             (w.Errno != 0 ? std::string(std::strerror(w.Errno)) : Reason(w));
    case LoadWarningKind::CacheIsModel:
      return "no se escribió la caché " + w.File + ": es el propio archivo del modelo";
    case LoadWarningKind::CacheSampleTooWide:
      return "no se escribió la caché " + w.File +
             ": una muestra no cabe en su código de 16 bits (" + Reason(w) + ")";
    case LoadWarningKind::ThreadsNotStarted:
      return ThreadShortfallText(w.Threads, Language::Spanish);
  }
  return Reason(w);
}

}  // namespace

std::string ChartLabel(ProfileChart which) {
  return which == ProfileChart::Seasonal ? kEnglishAxis.Seasonal : kEnglishAxis.Annual;
}

std::string ThreadShortfallText(const ThreadShortfall& s, Language language) {
  const std::string started = std::to_string(s.Started), wanted = std::to_string(s.Wanted);
  if (language == Language::Spanish)
    return "solo se pudieron iniciar " + started + " de " + wanted + " hilos (" + s.Reason + ")";
  return "only " + started + " of " + wanted + " threads could be started (" + s.Reason + ")";
}

std::string WarningMessage(const LoadWarning& w, Language language) {
  return Printable(language == Language::Spanish ? SpanishWarning(w) : EnglishWarning(w));
}

std::string WarningText(const LoadWarning& w, Language language) {
  const std::string message = WarningMessage(w, language);
  if (language == Language::Spanish || w.File.empty()) return message;
  return Printable(w.File) + ": " + message;
}

std::string WarningText(const AxisWarning& w, Language language) {
  const AxisWords& t = language == Language::Spanish ? kSpanishAxis : kEnglishAxis;
  std::string text = w.Chart == ProfileChart::Seasonal ? t.Seasonal : t.Annual;
  if (w.Below && w.Above)
    text += t.From + WarningNumber(w.Lowest) + t.To + WarningNumber(w.Highest) + t.Outside;
  else if (w.Below)
    text += t.DownTo + WarningNumber(w.Lowest) + t.Below;
  else
    text += t.UpTo + WarningNumber(w.Highest) + t.Above;
  return text + t.Axis + WarningNumber(w.Min) + t.AxisTo + WarningNumber(w.Max) + ")";
}

}  // namespace borx
