/*
 * Words the warnings about loads, threads and chart axes in the caller's language. A load warning
 * goes through LoadWarningText, which picks a key by the kind and by whether a file is named, then
 * lists the values in the order of the key's places. An axis warning has three sentences, for
 * values below, above or on both sides, each in a form for one chart and one for many models. Keys
 * and value lists are tied only by position, so they have to be changed together.
 */
#include "texts/warnings.hpp"

#include <charconv>

#include "texts/catalogue.hpp"

namespace borx {

namespace {

// A value in a warning: six significant digits at most.
std::string WarningNumber(double v) {
  // The general format drops to an exponent for large values: 12.3456789 gives 12.3457 and 1234567
  // gives 1.23457e+06. Both fit the buffer easily.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

std::string Reason(const LoadWarning& w, Language language) {
  // A cache fault goes before the cause; with neither, the reason is empty. The fault's text is
  // not yet printable, which LoadWarningText sees to at its end.
  if (w.Fault) return CacheFaultText(*w.Fault, language);
  return w.Cause ? MessageText(*w.Cause, language) : std::string();
}

// A load warning's key without its file (REASON is %1$s) or with it (FILE
// %1$s, REASON %2$s).
const char* WarningKey(LoadWarningKind kind, bool withFile) {
  switch (kind) {
    case LoadWarningKind::CacheNotUsed:
      return withFile ? N_("%1$s: cache not used: %2$s") : N_("cache not used: %1$s");
    case LoadWarningKind::CacheNotWritten:
      return withFile ? N_("%1$s: cache not written: %2$s") : N_("cache not written: %1$s");
    case LoadWarningKind::CacheIsModel:
      return withFile ? N_("%1$s: cache not written: it is the model file itself")
                      : N_("cache not written: it is the model file itself");
    case LoadWarningKind::CacheSampleTooWide:
      return withFile ? N_("%1$s: cache not written: a sample does not fit its 16-bit code (%2$s)")
                      : N_("cache not written: a sample does not fit its 16-bit code (%1$s)");
    case LoadWarningKind::CacheInTheFuture:
      return withFile ? N_("%1$s: cache not used: it is dated %2$s s after the current time")
                      : N_("cache not used: it is dated %1$s s after the current time");
    case LoadWarningKind::TextInTheFuture:
      return withFile ? N_("%1$s: the model file is dated %2$s s after the current time: no "
                           "cache can serve it until then")
                      : N_("the model file is dated %1$s s after the current time: no cache can "
                           "serve it until then");
    case LoadWarningKind::TextChangedWhileCacheWritten:
      return withFile
                 ? N_("%1$s: cache not written: the model file changed while the cache was written")
                 : N_("cache not written: the model file changed while the cache was written");
    case LoadWarningKind::CacheTrailingBytes:
      // The one kind with two values besides the file, the byte where the data end and the size.
      return withFile ? N_("%1$s: cache used, but its data end at byte %2$s of %3$s")
                      : N_("cache used, but its data end at byte %1$s of %2$s");
    // Has no key here: LoadWarningText words this kind before it asks for one.
    case LoadWarningKind::ThreadsNotStarted:
      break;
  }
  return nullptr;
}

// What follows the file in a warning: how far in the future a file is
// dated, or the reason.
std::string Detail(const LoadWarning& w, Language language) {
  // For these two kinds the key has a place for a number of seconds where others have a reason.
  if (w.Kind == LoadWarningKind::CacheInTheFuture || w.Kind == LoadWarningKind::TextInTheFuture)
    return std::to_string(w.Seconds);
  return Reason(w, language);
}

std::string LoadWarningText(const LoadWarning& w, Language language, bool withFile) {
  // Has to come before the key is looked up, since WarningKey gives nullptr for this kind. The
  // file is not named, even when withFile is set.
  if (w.Kind == LoadWarningKind::ThreadsNotStarted) return ThreadShortfallText(w.Threads, language);
  // A warning with no file takes the short form even when the file is asked for. The same test
  // decides below whether the file is pushed; if the two differed, every value would land one
  // place off.
  const char* key = WarningKey(w.Kind, withFile && !w.File.empty());
  std::vector<std::string> values;
  if (withFile && !w.File.empty()) values.push_back(w.File);
  if (w.Kind == LoadWarningKind::CacheTrailingBytes) {
    // A DataEnd of 65534 in a cache of 65600 bytes reads "byte 65,534 of 65,600" in English.
    values.push_back(Grouped(static_cast<std::size_t>(w.DataEnd), language));
    values.push_back(Grouped(static_cast<std::size_t>(w.Bytes), language));
  } else {
    // Pushed even for the kinds whose key has no place for it, CacheIsModel and
    // TextChangedWhileCacheWritten.
    values.push_back(Detail(w, language));
  }
  return Printable(Words(key, values, language));
}

}  // namespace

const char* ChartKey(ProfileChart which) {
  // Gives the key, not its translation: the caller passes it to Words with the message for %1$s.
  return which == ProfileChart::Seasonal ? N_("seasonal chart: %1$s") : N_("annual chart: %1$s");
}

std::string ThreadShortfallText(const ThreadShortfall& s, Language language) {
  return Words(N_("only %1$s of %2$s threads could be started (%3$s)"),
               {std::to_string(s.Started), std::to_string(s.Wanted), s.Reason}, language);
}

std::string WarningMessage(const LoadWarning& w, Language language) {
  return LoadWarningText(w, language, false);
}

std::string WarningText(const LoadWarning& w, Language language) {
  return LoadWarningText(w, language, true);
}

std::string WarningText(const AxisWarning& w, Language language) {
  // The last branch below also takes a warning with neither Below nor Above set, so one of them
  // has to be set for the text to hold.
  const std::vector<std::string> range{WarningNumber(w.Min), WarningNumber(w.Max)};
  std::string text;
  if (w.Below && w.Above)
    text +=
        Words(N_("values from %1$s to %2$s lie outside its y axis (%3$s to %4$s)"),
              {WarningNumber(w.Lowest), WarningNumber(w.Highest), range[0], range[1]}, language);
  else if (w.Below)
    text += Words(N_("values down to %1$s lie below its y axis (%2$s to %3$s)"),
                  {WarningNumber(w.Lowest), range[0], range[1]}, language);
  else
    text += Words(N_("values up to %1$s lie above its y axis (%2$s to %3$s)"),
                  {WarningNumber(w.Highest), range[0], range[1]}, language);
  // The sentence, already in the language, becomes the %1$s of the chart's key.
  return Words(ChartKey(w.Chart), {text}, language);
}

std::string WarningSumText(const AxisWarning& w, int models, int of, Language language) {
  const std::string in = std::to_string(models), total = std::to_string(of);
  const std::string min = WarningNumber(w.Min), max = WarningNumber(w.Max);
  // Each case is one whole sentence with its own numbering: the model counts are values 5 and 6
  // when both ends are told, and 4 and 5 otherwise.
  if (w.Below && w.Above)
    return Words(
        N_("values from %1$s to %2$s lie outside its y axis (%3$s to %4$s) in %5$s of %6$s "
           "models"),
        {WarningNumber(w.Lowest), WarningNumber(w.Highest), min, max, in, total}, language);
  if (w.Below)
    return Words(
        N_("values down to %1$s lie below its y axis (%2$s to %3$s) in %4$s of %5$s models"),
        {WarningNumber(w.Lowest), min, max, in, total}, language);
  return Words(N_("values up to %1$s lie above its y axis (%2$s to %3$s) in %4$s of %5$s models"),
               {WarningNumber(w.Highest), min, max, in, total}, language);
}

}  // namespace borx
