// The raster surface: QPainter over a QImage the caller owns.
//
// Text is drawn in the chart font (chartfont.hpp). Shapes are drawn without
// antialiasing so that pixel columns and rows fall where the chart computes
// them; text is antialiased.
//
// On an image with a device pixel ratio (a chart for the screen) the chart's
// coordinates, text and pen widths are device-independent pixels, painted
// at that ratio.
//
// A QtSurface may be used on any thread (the toolkit's application object
// must exist); one surface, one thread.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include "chart/qt/chartfont.hpp"
#include "chart/surface.hpp"

namespace borx {

class SharedChartFont;

// Sets up the toolkit's font database and the chart font, which the first
// text drawn in a process waits for otherwise (reading the font
// configuration takes several milliseconds): for a thread of its own while a
// model loads. Needs the toolkit's application object; thread-safe.
void PrepareChartFont();

class QtSurface final : public Surface {
 public:
  // The image must outlive the surface; painting ends with the surface.
  // It is converted to 32-bit RGB first when it has another format.
  explicit QtSurface(QImage& image);
  ~QtSurface() override;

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

 private:
  // Brings the painter's pen, brush and clipping in line with the state.
  void ApplyShapeState(const SurfaceState& s, bool withBrush);
  void ApplyClip(const SurfaceState& s);
  const QFontMetrics& Metrics() { return font_.Metrics(State().FontSize); }
  // The shared chart font at the state's size, or nullptr when this
  // surface draws its text with its thread's own engines.
  const SharedChartFont* Shared() const;
  // One segment of a wide solid pen, written into the pixels.
  void StampLine(const SurfaceState& s, QPoint a, QPoint b);
  // The device pixel a stroke through a chart pixel is centred on, and the
  // device pixels a box of chart pixels covers.
  QPoint DevicePixel(QPoint p) const;
  QRect DeviceBox(const QRect& box) const;
  // Consecutive LineTo calls form one polyline, stroked when anything else
  // happens (one stroke instead of one per segment).
  void FlushPath();
  // A wide solid pen's stroke along the points; false for thin or dotted
  // pens, which the toolkit strokes itself.
  bool StrokeWide(const SurfaceState& s, const QPoint* pts, int n, bool closed);

  QImage& image_;
  uchar* bits_ = nullptr;
  qsizetype bytesPerLine_ = 0;
  double ratio_ = 1;
  QPainter painter_;
  TPoint pos_;
  QPolygon path_;
  SurfaceState pathState_;
  // What the painter was last given, so that unchanged state is not applied
  // again for every segment of a polyline.
  struct Applied {
    bool Valid = false;
    bool Clipping = false;
    TRect Clip;
    TColor Pen = clNone;
    int PenWidth = 0;
    TPenStyle PenStyle = TPenStyle::Solid;
    TColor Brush = clNone;
  } applied_;
  bool clipValid_ = false;
  ChartFont font_;
};

}  // namespace borx
