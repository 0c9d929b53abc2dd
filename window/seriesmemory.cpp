#include "window/seriesmemory.hpp"

#include <QVariantMap>

#include "platform/cp1252.hpp"

namespace borx {

namespace {

const char* const kSeriesKey = "lastSeries";

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

void SeriesMemory::Remember(const std::string& path, const std::string& series) {
  // Only the recent models' choices are kept.
  const QVariantMap old = settings_.Value(kSeriesKey).toMap();
  QVariantMap kept;
  for (const QString& recent : recent_.List())
    if (old.contains(recent)) kept[recent] = old[recent];
  kept[Q(path)] = Q(Cp1252ToUtf8(series));
  settings_.SetValue(kSeriesKey, kept);
}

int SeriesMemory::Remembered(const std::string& path, const TModeloSintetizadorBORX& model) const {
  const QString name = settings_.Value(kSeriesKey).toMap().value(Q(path)).toString();
  // The last of the name, should two share it.
  int row = -1;
  for (int i = 0; i < model.SeriesCount; ++i)
    if (Q(Cp1252ToUtf8(model.SeriesNames[i])) == name) row = i;
  return row;
}

}  // namespace borx
