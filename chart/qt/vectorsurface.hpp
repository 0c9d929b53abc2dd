// The vector surface: the chart drawn with QPainter on any paint device (an
// SVG generator, a PDF writer) in the raster surface's pixel coordinates.
//
// The layout matches the raster image's: text is measured exactly as the
// raster surface measures it (the chart font at the same pixel sizes), shapes
// lie on the same pixel grid (a stroke runs through the centres of the
// pixels the raster surface paints), and wide solid pens end square as the
// raster's stamped lines do. Consecutive LineTo calls become one polyline.
#pragma once

#include <QByteArray>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

#include "chart/qt/chartfont.hpp"
#include "chart/surface.hpp"

namespace borx {

// The clip of a drawing on a device that writes none of its own (the SVG
// generator): each clipped shape is drawn in a font family that names its
// clip rectangle, a mark the finished document's clip paths replace.
class ClipMarks {
 public:
  // The mark of the rectangle, the same for the same rectangle.
  QString Mark(const QRectF& clip);
  // The SVG document with a clip path for every mark, each group drawn in
  // a mark clipped to it.
  QByteArray ApplyTo(const QByteArray& svg) const;

 private:
  std::vector<QRectF> rects_;
};

class VectorSurface final : public Surface {
 public:
  // The painter is active on its device, whose coordinates are pixels; it
  // must outlive the surface, and so must marks. Without marks the clip is
  // the painter's.
  explicit VectorSurface(QPainter& painter, ClipMarks* marks = nullptr);
  ~VectorSurface() override;

  void FillRect(int x1, int y1, int x2, int y2) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Polygon(std::span<const TPoint> points) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;

  // Ends a polyline still open.
  void Flush();

 private:
  void Apply(const SurfaceState& s, bool withBrush);
  void ApplyClip(const SurfaceState& s);
  // Every character of s has a glyph in the chart font.
  bool InChartFont(const QString& s);
  const QFontMetrics& Metrics() { return font_.Metrics(State().FontSize); }

  QPainter& painter_;
  ClipMarks* marks_;
  TPoint pos_;
  QPolygonF path_;
  SurfaceState pathState_;
  // Text is measured on an image, as the raster surface measures it.
  QImage measure_{1, 1, QImage::Format_RGB32};
  ChartFont font_{&measure_};
  std::optional<QFontMetrics> unmerged_;
};

}  // namespace borx
