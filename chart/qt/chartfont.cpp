// The chart font: its file registered once, its pixel sizes and the
// metrics cache; the text conversion, colour and fill box of both surfaces.
#include "chart/qt/chartfont.hpp"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/cp1252.hpp"

namespace borx {

// Converts chart colours, boxes, point sizes and text into the toolkit's types. A ChartFont takes
// its family from ChartFontFamily when made. Metrics then builds the font at the size
// ChartFontPixels gives and keeps it until another size is asked for.
QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QRect FillBox(int x1, int y1, int x2, int y2) {
  // Corners (5, 2) and (1, 8) give columns 1..4 and rows 2..7.
  const int l = std::min(x1, x2), r = std::max(x1, x2);
  const int t = std::min(y1, y2), b = std::max(y1, y2);
  return QRect(l, t, r - l, b - t);
}

QString ChartFontFamily() {
  static std::once_flag once;
  static QString family;
  std::call_once(once, [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(kChartFontFile));
    const QStringList families =
        id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    family = families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.first();
  });
  return family;
}

int ChartFontPixels(int points) noexcept {
  // 10 points give 13.33, so 13 pixels; 14 give 18.67, so 19.
  return static_cast<int>(std::lround(points * static_cast<double>(kChartFontDpi) / 72.0));
}

QString ChartText(const std::string& cp1252) {
  return QString::fromStdString(Cp1252ToUtf8(cp1252));
}

ChartFont::ChartFont(QPaintDevice* device) : device_(device), family_(ChartFontFamily()) {}

const QFontMetrics& ChartFont::Metrics(int points) {
  // A new size replaces the metrics in place, so a reference returned earlier must not be kept
  // across sizes.
  if (points != points_ || !metrics_) {
    points_ = points;
    font_ = QFont(family_);
    font_.setPixelSize(std::max(1, ChartFontPixels(points)));
    metrics_.emplace(font_, device_);
  }
  return *metrics_;
}

}  // namespace borx
