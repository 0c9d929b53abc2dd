// The raster surface: the painter's shapes and text, and wide solid pens
// stamped straight into the image's pixels.
#include "chart/qt/qtsurface.hpp"

#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "chart/qt/sharedchartfont.hpp"
#include "platform/errors.hpp"

namespace borx {

// Draws on an image both through a painter and, for wide solid pens, by writing pixels. MoveTo and
// LineTo collect a path; FlushPath strokes it, and the other drawing calls flush first so that
// everything lands in call order. The current state goes to the painter through ApplyClip and
// ApplyShapeState, which skip what applied_ records as already set. The image must outlive the
// surface and is complete only once the surface is destroyed, which strokes the last path.
void PrepareChartFont() {
  // Each size and orientation has a font engine of its own: the ones a
  // chart draws with (its text, the vertical axis title, the logo and the
  // surface's default).
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(Qt::white);
  QtSurface surface(image);
  for (const auto& [points, orientation] : {std::pair{10, 0}, {14, 0}, {14, 900}, {8, 0}}) {
    surface.SetFontSize(points);
    surface.SetFontOrientation(orientation);
    surface.TextOut(0, 32, "0123456789");
  }
}

QtSurface::QtSurface(QImage& image) : image_(image), font_(&image) {
  if (image_.format() != QImage::Format_RGB32) image_.convertTo(QImage::Format_RGB32);
  // Wide pens write the pixels directly (see StampLine); the painter draws
  // straight into the same buffer, so the two interleave in call order.
  bits_ = image_.bits();
  bytesPerLine_ = image_.bytesPerLine();
  ratio_ = image_.devicePixelRatio();
  if (bits_ == nullptr || !painter_.begin(&image_)) throw Error("Cannot paint on the chart image");
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

QtSurface::~QtSurface() {
  // Nothing leaves a destructor: painting that fails here, where memory
  // ran out, fails quietly; the chart's own failure has been raised.
  try {
    FlushPath();
  } catch (...) {
  }
  try {
    painter_.end();
  } catch (...) {
  }
}

void QtSurface::FlushPath() {
  if (path_.size() < 2) {
    path_.clear();
    return;
  }
  if (!StrokeWide(pathState_, path_.constData(), static_cast<int>(path_.size()), false)) {
    ApplyShapeState(pathState_, false);
    painter_.drawPolyline(path_);
  }
  path_.clear();
}

// The result tells whether the stroke is dealt with, not whether pixels changed: false leaves thin
// and dotted pens to the painter, while true also covers a wide pen that draws nothing.
bool QtSurface::StrokeWide(const SurfaceState& s, const QPoint* pts, int n, bool closed) {
  if (s.PenWidth <= 1 || s.PenStyle != TPenStyle::Solid) return false;
  if (!s.PenDraws() || n < 1) return true;
  // Four points make 4 segments when closed, the last joining 3 to 0 through the modulo, and 3
  // when open; a single point gets one stamp.
  const int segments = n == 1 ? 0 : (closed ? n : n - 1);
  if (segments == 0) StampLine(s, pts[0], pts[0]);
  for (int i = 0; i < segments; ++i) StampLine(s, pts[i], pts[(i + 1) % n]);
  return true;
}

void QtSurface::StampLine(const SurfaceState& s, QPoint a, QPoint b) {
  // The pen as a square stamp moved along the segment's pixels: the
  // toolkit's stroker is many times slower for the thousands of short wide
  // segments and marker outlines of a line chart. At a device pixel ratio
  // the segment runs through device pixels, with the pen as wide as the
  // painter would make it.
  QRect clip = image_.rect();
  if (s.Clipping)
    clip &=
        DeviceBox(FillBox(s.ClipRect.Left, s.ClipRect.Top, s.ClipRect.Right, s.ClipRect.Bottom));
  if (clip.isEmpty()) return;
  a = DevicePixel(a);
  b = DevicePixel(b);
  const int pen =
      ratio_ == 1 ? s.PenWidth : std::max(1, static_cast<int>(std::lround(s.PenWidth * ratio_)));
  const int lo = pen / 2, hi = pen - lo;
  const QRect reach =
      QRect(QPoint(std::min(a.x(), b.x()) - lo, std::min(a.y(), b.y()) - lo),
            QPoint(std::max(a.x(), b.x()) + hi - 1, std::max(a.y(), b.y()) + hi - 1));
  if (!reach.intersects(clip)) return;
  const QRgb colour = qRgb(RedOf(s.PenColor), GreenOf(s.PenColor), BlueOf(s.PenColor));
  const int cl = clip.left(), cr = clip.right(), ct = clip.top(), cb = clip.bottom();
  auto stamp = [&](int x, int y) {
    const int x0 = std::max(x - lo, cl), x1 = std::min(x + hi - 1, cr);
    const int y0 = std::max(y - lo, ct), y1 = std::min(y + hi - 1, cb);
    for (int yy = y0; yy <= y1; ++yy) {
      QRgb* row = reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(yy) * bytesPerLine_);
      for (int xx = x0; xx <= x1; ++xx) row[xx] = colour;
    }
  };
  // Bresenham, both ends included.
  long long x = a.x(), y = a.y();
  const long long dx = std::llabs(static_cast<long long>(b.x()) - a.x()),
                  sx = a.x() < b.x() ? 1 : -1;
  const long long dy = -std::llabs(static_cast<long long>(b.y()) - a.y()),
                  sy = a.y() < b.y() ? 1 : -1;
  long long err = dx + dy;
  for (;;) {
    stamp(static_cast<int>(x), static_cast<int>(y));
    if (x == b.x() && y == b.y()) break;
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

namespace {

// A device coordinate, kept far inside the int range (the segment loop
// computes in long long).
int DeviceCoordinate(double v) { return static_cast<int>(std::clamp(std::floor(v), -1e9, 1e9)); }

}  // namespace

QPoint QtSurface::DevicePixel(QPoint p) const {
  // Where the painter centres its own strokes (the markers' outlines).
  if (ratio_ == 1) return p;
  return QPoint(DeviceCoordinate(p.x() * ratio_ + 0.5), DeviceCoordinate(p.y() * ratio_ + 0.5));
}

QRect QtSurface::DeviceBox(const QRect& box) const {
  if (ratio_ == 1) return box;
  const auto at = [this](int v) { return DeviceCoordinate(std::round(v * ratio_)); };
  return QRect(QPoint(at(box.left()), at(box.top())),
               QPoint(at(box.right() + 1) - 1, at(box.bottom() + 1) - 1));
}

void QtSurface::ApplyClip(const SurfaceState& s) {
  // The rectangle counts only while clipping is on. clipValid_ is kept apart from applied_.Valid
  // because FillRect and TextOut set the clip without the pen and brush.
  if (clipValid_ && applied_.Clipping == s.Clipping && (!s.Clipping || applied_.Clip == s.ClipRect))
    return;
  if (s.Clipping) {
    painter_.setClipRect(
        FillBox(s.ClipRect.Left, s.ClipRect.Top, s.ClipRect.Right, s.ClipRect.Bottom));
  } else {
    painter_.setClipping(false);
  }
  clipValid_ = true;
  applied_.Clipping = s.Clipping;
  applied_.Clip = s.ClipRect;
}

void QtSurface::ApplyShapeState(const SurfaceState& s, bool withBrush) {
  ApplyClip(s);
  const TColor pen = s.PenDraws() ? s.PenColor : clNone;
  if (!applied_.Valid || applied_.Pen != pen || applied_.PenWidth != s.PenWidth ||
      applied_.PenStyle != s.PenStyle) {
    if (pen != clNone) {
      QPen qpen(ToQColor(pen));
      qpen.setWidth(std::max(1, s.PenWidth));
      qpen.setStyle(s.PenStyle == TPenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
      // Square caps reach half a pen width past the ends, as the stamps of StampLine do.
      qpen.setCapStyle(s.PenWidth > 1 ? Qt::SquareCap : Qt::FlatCap);
      qpen.setJoinStyle(Qt::MiterJoin);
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
  FlushPath();
  ApplyClip(State());
  if (State().BrushFills())
    painter_.fillRect(FillBox(x1, y1, x2, y2), ToQColor(State().BrushColor));
}

void QtSurface::Rectangle(int x1, int y1, int x2, int y2) {
  FlushPath();
  const SurfaceState& st = State();
  const QRect box = FillBox(x1, y1, x2, y2);
  // A bar of no height has an empty box and draws nothing, not even its outline.
  if (box.width() < 1 || box.height() < 1) return;
  if (st.PenWidth > 1 && st.PenStyle == TPenStyle::Solid) {
    // A wide solid outline as four filled strips (markers: many small boxes).
    ApplyClip(st);
    if (st.BrushFills()) painter_.fillRect(box, ToQColor(st.BrushColor));
    const int l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    if (st.PenDraws()) {
      StampLine(st, QPoint(l, t), QPoint(r, t));
      StampLine(st, QPoint(l, b), QPoint(r, b));
      StampLine(st, QPoint(l, t), QPoint(l, b));
      StampLine(st, QPoint(r, t), QPoint(r, b));
    }
    return;
  }
  ApplyShapeState(st, true);
  // An aliased one-pixel outline of a QRect covers width + 1 columns.
  painter_.drawRect(box.adjusted(0, 0, -1, -1));
}

void QtSurface::Ellipse(int x1, int y1, int x2, int y2) {
  FlushPath();
  ApplyShapeState(State(), true);
  const QRect box = FillBox(x1, y1, x2, y2);
  if (box.width() < 1 || box.height() < 1) return;
  // One less each way, as in Rectangle, since the outline adds a column and a row.
  painter_.drawEllipse(box.adjusted(0, 0, -1, -1));
}

void QtSurface::Polygon(std::span<const TPoint> points) {
  FlushPath();
  const SurfaceState& st = State();
  QPolygon poly(static_cast<int>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i)
    poly.setPoint(static_cast<int>(i), points[i].X, points[i].Y);
  if (st.PenWidth > 1 && st.PenStyle == TPenStyle::Solid) {
    if (st.BrushFills()) {
      // A copy without a pen, so that the painter only fills and the stamps draw the outline; the
      // surface's own state stays as it is.
      SurfaceState fill = st;
      fill.PenColor = clNone;
      ApplyShapeState(fill, true);
      painter_.drawPolygon(poly);
    }
    StrokeWide(st, poly.constData(), static_cast<int>(poly.size()), true);
    return;
  }
  ApplyShapeState(st, true);
  painter_.drawPolygon(poly);
}

void QtSurface::Line(int x1, int y1, int x2, int y2) {
  FlushPath();
  const QPoint ends[2] = {QPoint(x1, y1), QPoint(x2, y2)};
  if (StrokeWide(State(), ends, 2, false)) return;
  ApplyShapeState(State(), false);
  painter_.drawLine(x1, y1, x2, y2);
}

void QtSurface::MoveTo(int x, int y) {
  // Ends the previous path, which LineTo would otherwise carry on from its last point to the new
  // one.
  FlushPath();
  pos_ = {x, y};
}

void QtSurface::LineTo(int x, int y) {
  // The state a polyline is stroked with is the state of its first segment;
  // a change of state in between ends it.
  if (!path_.isEmpty() && !(State() == pathState_)) FlushPath();
  if (path_.isEmpty()) {
    // After a flush for a changed state this is the old path's last point, so the line stays
    // joined.
    path_ << QPoint(pos_.X, pos_.Y);
    pathState_ = State();
  }
  path_ << QPoint(x, y);
  pos_ = {x, y};
}

void QtSurface::TextOut(int x, int y, const std::string& text) {
  FlushPath();
  if (text.empty()) return;
  const QString s = ChartText(text);
  const SurfaceState& st = State();
  ApplyClip(State());
  // The painter's state is given back however the drawing ends: a painter
  // ended with a state still saved warns, and a warning where memory ran
  // out fails again.
  struct Restore {
    QPainter& Painter;
    ~Restore() {
      try {
        Painter.restore();
      } catch (...) {
      }
    }
  };
  painter_.save();
  const Restore restore{painter_};
  painter_.translate(x, y);
  if (st.FontOrientation != 0) painter_.rotate(-st.FontOrientation / 10.0);
  if (const SharedChartFont* shared = Shared()) {
    painter_.setPen(ToQColor(st.FontColor));
    if (shared->Draw(painter_, s, st.BrushFills() ? ToQColor(st.BrushColor) : QColor())) return;
  }
  const QFontMetrics& fm = Metrics();
  if (st.BrushFills())
    painter_.fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), ToQColor(st.BrushColor));
  painter_.setFont(font_.Font());
  painter_.setPen(ToQColor(st.FontColor));
  painter_.drawText(0, fm.ascent(), s);
}

const SharedChartFont* QtSurface::Shared() const {
  // The shared engines draw at a ratio of 1 only (the charts of files).
  return ratio_ == 1 ? SharedChartFont::For(State().FontSize) : nullptr;
}

int QtSurface::TextWidth(const std::string& text) {
  const QString s = ChartText(text);
  if (const SharedChartFont* shared = Shared())
    if (const std::optional<int> width = shared->Width(s)) return *width;
  return Metrics().horizontalAdvance(s);
}

int QtSurface::TextHeight(const std::string&) {
  if (const SharedChartFont* shared = Shared()) return shared->Height();
  return Metrics().height();
}

}  // namespace borx
