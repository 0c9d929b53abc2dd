/*
 * Paints the chart's shapes and text into a QImage through one QPainter that stays active from
 * construction to destruction. Each drawing call reads the state held by the base class, and the
 * clip, pen and brush are passed to the painter only where they differ from the record in
 * applied_. Lines are painted at once, with pos_ carrying the current position between MoveTo and
 * LineTo. Measuring and drawing text share the font that Metrics() prepares, so measured sizes
 * agree with what is drawn.
 */
#include "chart/qtsurface.hpp"

#include <QFontDatabase>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/cp1252.hpp"
#include "platform/errors.hpp"

namespace borx {

namespace {

// Pen and brush colours are tested for clNone before they get here, since its three low bytes
// would read as white.
QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// fromStdString expects UTF-8, so passing the Windows-1252 bytes directly would garble accented
// letters.
QString ToQString(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// The box from (x1, y1) to (x2, y2) without its right column and bottom
// row, whichever corner comes first.
QRect FillBox(int x1, int y1, int x2, int y2) {
  // Corners (20, 5) and (10, 15) give left 10, top 5, width 10 and height 10, that is columns 10
  // to 19 and rows 5 to 14. Equal coordinates give an empty box.
  const int l = std::min(x1, x2), r = std::max(x1, x2);
  const int t = std::min(y1, y2), b = std::max(y1, y2);
  return QRect(l, t, r - l, b - t);
}

}  // namespace

// The font file is registered once per process, and threads arriving meanwhile wait for the
// result. If it cannot be loaded or holds no family, the fallback name is kept for the rest of the
// process.
QString ChartFontFamily() {
  static std::once_flag once;
  static QString family;
  std::call_once(once, [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(kChartFontFile));
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    family = families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.first();
  });
  return family;
}

// A point is 1/72 inch, so the size is scaled by the dots per inch and rounded to the nearest
// pixel, halves away from zero.
int ChartFontPixels(int points) noexcept {
  return static_cast<int>(std::lround(points * static_cast<double>(kChartFontDpi) / 72.0));
}

QtSurface::QtSurface(QImage& image) : image_(image), family_(ChartFontFamily()) {
  // Throwing here means that no surface exists without an active painter, so the drawing methods
  // need not check for one.
  if (!painter_.begin(&image_)) throw Error("Cannot paint on the chart image");
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

QtSurface::~QtSurface() { painter_.end(); }

void QtSurface::ApplyClip() {
  const SurfaceState& s = State();
  // The rectangle is compared only while clipping is on; changing it while clipping is off does
  // not touch the painter.
  if (clipValid_ && applied_.Clipping == s.Clipping && (!s.Clipping || applied_.Clip == s.ClipRect)) return;
  if (s.Clipping) {
    painter_.setClipRect(FillBox(s.ClipRect.Left, s.ClipRect.Top, s.ClipRect.Right, s.ClipRect.Bottom));
  } else {
    painter_.setClipping(false);
  }
  clipValid_ = true;
  applied_.Clipping = s.Clipping;
  applied_.Clip = s.ClipRect;
}

void QtSurface::ApplyShapeState(bool withBrush) {
  const SurfaceState& s = State();
  ApplyClip();
  // A pen that draws nothing is recorded as clNone, which no drawable pen can equal, so switching
  // between the two is seen as a change.
  const TColor pen = s.PenDraws() ? s.PenColor : clNone;
  if (!applied_.Valid || applied_.Pen != pen || applied_.PenWidth != s.PenWidth || applied_.PenStyle != s.PenStyle) {
    if (pen != clNone) {
      QPen qpen(ToQColor(pen));
      qpen.setWidth(std::max(1, s.PenWidth));
      qpen.setStyle(s.PenStyle == TPenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
      // LineTo paints its segments separately, so the join style does not act between them; the
      // round caps fill the corners of wide lines instead.
      qpen.setCapStyle(s.PenWidth > 1 ? Qt::RoundCap : Qt::FlatCap);
      qpen.setJoinStyle(Qt::RoundJoin);
      painter_.setPen(qpen);
    } else {
      painter_.setPen(Qt::NoPen);
    }
    applied_.Pen = pen;
    applied_.PenWidth = s.PenWidth;
    applied_.PenStyle = s.PenStyle;
  }
  const TColor brush = withBrush && s.BrushFills() ? s.BrushColor : clNone;
  if (!applied_.Valid || applied_.Brush != brush) {
    if (brush != clNone) {
      painter_.setBrush(ToQColor(brush));
    } else {
      painter_.setBrush(Qt::NoBrush);
    }
    applied_.Brush = brush;
  }
  applied_.Valid = true;
}

void QtSurface::FillRect(int x1, int y1, int x2, int y2) {
  // fillRect takes its colour directly, so the painter's pen and brush, and their record, are left
  // alone.
  ApplyClip();
  if (State().BrushFills()) painter_.fillRect(FillBox(x1, y1, x2, y2), ToQColor(State().BrushColor));
}

void QtSurface::Rectangle(int x1, int y1, int x2, int y2) {
  ApplyShapeState(true);
  const QRect box = FillBox(x1, y1, x2, y2);
  if (box.width() < 1 || box.height() < 1) return;
  // An aliased one-pixel outline of a QRect covers width + 1 columns.
  painter_.drawRect(box.adjusted(0, 0, -1, -1));
}

void QtSurface::Ellipse(int x1, int y1, int x2, int y2) {
  ApplyShapeState(true);
  const QRect box = FillBox(x1, y1, x2, y2);
  if (box.width() < 1 || box.height() < 1) return;
  // Shrunk by one as in Rectangle: a box from 0 to 10 is passed with width 9, and its outline
  // reaches columns 0 to 9.
  painter_.drawEllipse(box.adjusted(0, 0, -1, -1));
}

void QtSurface::Polygon(std::span<const TPoint> points) {
  ApplyShapeState(true);
  QPolygon poly(static_cast<int>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) poly.setPoint(static_cast<int>(i), points[i].X, points[i].Y);
  painter_.drawPolygon(poly);
}

void QtSurface::Line(int x1, int y1, int x2, int y2) {
  ApplyShapeState(false);
  painter_.drawLine(x1, y1, x2, y2);
}

void QtSurface::MoveTo(int x, int y) { pos_ = {x, y}; }

void QtSurface::LineTo(int x, int y) {
  ApplyShapeState(false);
  painter_.drawLine(pos_.X, pos_.Y, x, y);
  pos_ = {x, y};
}

// Rebuilds the font and its metrics when the font size has changed since the last call. TextOut
// must call this before it uses font_. The returned reference does not survive a rebuild, so it
// should not be held across a change of size.
const QFontMetrics& QtSurface::Metrics() {
  if (State().FontSize != fontSize_ || !metrics_) {
    fontSize_ = State().FontSize;
    font_ = QFont(family_);
    // Qt rejects pixel sizes of 0 or less, hence the lower limit.
    font_.setPixelSize(std::max(1, ChartFontPixels(fontSize_)));
    metrics_.emplace(font_, &image_);
  }
  return *metrics_;
}

void QtSurface::TextOut(int x, int y, const std::string& text) {
  if (text.empty()) return;
  const QFontMetrics& fm = Metrics();
  const QString s = ToQString(text);
  const SurfaceState& st = State();
  // The clip is set before save(), so that restore() returns the painter to a state that still
  // matches applied_. The font, text pen and transformation set in between are undone.
  ApplyClip();
  painter_.save();
  painter_.translate(x, y);
  if (st.FontOrientation != 0) painter_.rotate(-st.FontOrientation / 10.0);
  if (st.BrushFills()) painter_.fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), ToQColor(st.BrushColor));
  painter_.setFont(font_);
  painter_.setPen(ToQColor(st.FontColor));
  painter_.drawText(0, fm.ascent(), s);
  painter_.restore();
}

int QtSurface::TextWidth(const std::string& text) { return Metrics().horizontalAdvance(ToQString(text)); }

int QtSurface::TextHeight(const std::string&) { return Metrics().height(); }

}  // namespace borx
