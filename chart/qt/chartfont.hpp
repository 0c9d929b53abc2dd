// The chart font and the text and shape helpers both surfaces share.
//
// Text is drawn in one face, DejaVu Sans, loaded from its file once per
// process so that the face never depends on the font configuration; point
// sizes become pixel sizes at 96 dots per inch (pixels = round(points * 96 /
// 72)), whatever resolution the device claims.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QRect>
#include <QString>
#include <optional>
#include <string>

#include "chart/surface.hpp"

namespace borx {

inline constexpr const char* kChartFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr int kChartFontDpi = 96;

// The family name of the chart font, registering the font file with the
// toolkit on first use (thread-safe). Falls back to the family name itself
// when the file cannot be loaded.
QString ChartFontFamily();
// Pixel size of a font of the given point size.
int ChartFontPixels(int points) noexcept;

// Text as the toolkit takes it, from the system's Windows-1252 bytes.
QString ChartText(const std::string& cp1252);
// A chart colour as the toolkit's.
QColor ToQColor(TColor c);
// The box from (x1, y1) to (x2, y2) without its right column and bottom
// row, whichever corner comes first: what both surfaces fill.
QRect FillBox(int x1, int y1, int x2, int y2);

// The chart font at a point size and its metrics on a paint device, made
// again only when the size changes: both surfaces measure text this way.
class ChartFont {
 public:
  // The device must outlive the font.
  explicit ChartFont(QPaintDevice* device);
  // The metrics at the size; Font() is then that size's font.
  const QFontMetrics& Metrics(int points);
  const QFont& Font() const noexcept { return font_; }

 private:
  QPaintDevice* device_;
  QString family_;
  int points_ = -1;
  QFont font_;
  std::optional<QFontMetrics> metrics_;
};

}  // namespace borx
