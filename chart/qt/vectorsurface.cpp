// The vector surface: the chart's shapes and text on a painter, on the raster
// surface's pixel grid.
#include "chart/qt/vectorsurface.hpp"

#include <algorithm>

#include "chart/qt/chartfont.hpp"

namespace borx {

namespace {

// The raster surface's box, in real coordinates.
QRectF FillBoxF(int x1, int y1, int x2, int y2) { return QRectF(FillBox(x1, y1, x2, y2)); }

// Where a stroke through pixel x runs: the raster surface paints a pen of
// width w over the pixels x - w/2 .. x - w/2 + w - 1, whose middle this is.
double StrokeOffset(int penWidth) { return std::max(1, penWidth) % 2 == 1 ? 0.5 : 0.0; }

}  // namespace

// Unlike the raster surface, shapes are antialiased here, so a one-pixel line along a whole
// coordinate would smear over two pixel rows. The drawing methods therefore shift pen paths by
// StrokeOffset.
VectorSurface::VectorSurface(QPainter& painter) : painter_(painter) {
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

VectorSurface::~VectorSurface() {
  // The last polyline has no later call to end it, so it is stroked here, while the painter must
  // still be active. Exceptions stop here because one leaving a destructor would end the program.
  try {
    Flush();
  } catch (...) {
  }
}

void VectorSurface::ApplyClip(const SurfaceState& s) {
  if (s.Clipping)
    painter_.setClipRect(
        FillBoxF(s.ClipRect.Left, s.ClipRect.Top, s.ClipRect.Right, s.ClipRect.Bottom));
  else
    painter_.setClipping(false);
}

void VectorSurface::Apply(const SurfaceState& s, bool withBrush) {
  ApplyClip(s);
  if (s.PenDraws()) {
    QPen pen(ToQColor(s.PenColor));
    // A width of 0 would give a cosmetic pen that ignores the painter's scaling, so smaller widths
    // are raised to 1.
    pen.setWidthF(std::max(1, s.PenWidth));
    pen.setStyle(s.PenStyle == TPenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(s.PenWidth > 1 ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
  } else {
    painter_.setPen(Qt::NoPen);
  }
  if (withBrush && s.BrushFills())
    painter_.setBrush(ToQColor(s.BrushColor));
  else
    painter_.setBrush(Qt::NoBrush);
}

// Strokes the pending points with pathState_, not the current state, since setters may have run
// after the last LineTo. The drawing methods call this before they paint, so the polyline stays
// beneath whatever was drawn after it. The points are dropped even when the pen draws nothing.
void VectorSurface::Flush() {
  if (path_.size() >= 2 && pathState_.PenDraws()) {
    Apply(pathState_, false);
    painter_.drawPolyline(path_);
  }
  path_.clear();
}

void VectorSurface::FillRect(int x1, int y1, int x2, int y2) {
  Flush();
  ApplyClip(State());
  if (State().BrushFills())
    painter_.fillRect(FillBoxF(x1, y1, x2, y2), ToQColor(State().BrushColor));
}

void VectorSurface::Rectangle(int x1, int y1, int x2, int y2) {
  Flush();
  const SurfaceState& st = State();
  const QRectF box = FillBoxF(x1, y1, x2, y2);
  if (box.width() < 1 || box.height() < 1) return;
  // The fill is painted apart from the outline because it must cover whole pixels up to the edges
  // of the box, while the outline path runs inside them.
  if (st.BrushFills()) {
    ApplyClip(st);
    painter_.fillRect(box, ToQColor(st.BrushColor));
  }
  if (!st.PenDraws()) return;
  SurfaceState outline = st;
  outline.BrushStyle = TBrushStyle::Clear;
  Apply(outline, false);
  // The outline through the outermost pixels of the box.
  const double o = StrokeOffset(st.PenWidth);
  // For Rectangle(10, 10, 20, 20) with a one-pixel pen, o is 0.5 and the path runs from 10.5 to
  // 19.5, which covers pixels 10 to 19.
  painter_.drawRect(QRectF(box.left() + o, box.top() + o, box.width() - 1, box.height() - 1));
}

void VectorSurface::Ellipse(int x1, int y1, int x2, int y2) {
  Flush();
  const QRectF box = FillBoxF(x1, y1, x2, y2);
  if (box.width() < 1 || box.height() < 1) return;
  Apply(State(), true);
  const double o = StrokeOffset(State().PenWidth);
  painter_.drawEllipse(QRectF(box.left() + o, box.top() + o, box.width() - 1, box.height() - 1));
}

void VectorSurface::Polygon(std::span<const TPoint> points) {
  Flush();
  const double o = StrokeOffset(State().PenWidth);
  QPolygonF poly;
  poly.reserve(static_cast<qsizetype>(points.size()));
  for (const TPoint& p : points) poly << QPointF(p.X + o, p.Y + o);
  Apply(State(), true);
  painter_.drawPolygon(poly);
}

void VectorSurface::Line(int x1, int y1, int x2, int y2) {
  Flush();
  if (!State().PenDraws()) return;
  const double o = StrokeOffset(State().PenWidth);
  Apply(State(), false);
  painter_.drawLine(QPointF(x1 + o, y1 + o), QPointF(x2 + o, y2 + o));
}

void VectorSurface::MoveTo(int x, int y) {
  // Without this the next LineTo would be joined to the old polyline.
  Flush();
  pos_ = {x, y};
}

void VectorSurface::LineTo(int x, int y) {
  // As on the raster surface: a polyline keeps the state of its first
  // segment, and a change of state ends it.
  if (!path_.isEmpty() && !(State() == pathState_)) Flush();
  const double o = StrokeOffset(State().PenWidth);
  // The first segment also stores its start point and the state. When a change of state has just
  // ended a polyline, pos_ still holds its last point, so the new one continues from there.
  if (path_.isEmpty()) {
    path_ << QPointF(pos_.X + o, pos_.Y + o);
    pathState_ = State();
  }
  path_ << QPointF(x + o, y + o);
  pos_ = {x, y};
}

void VectorSurface::TextOut(int x, int y, const std::string& text) {
  Flush();
  if (text.empty()) return;
  const QFontMetrics& fm = Metrics();
  const QString s = ChartText(text);
  const SurfaceState& st = State();
  ApplyClip(st);
  painter_.save();
  painter_.translate(x, y);
  // The orientation counts tenths of a degree counter-clockwise, while rotate takes degrees
  // clockwise: 900 becomes -90.
  if (st.FontOrientation != 0) painter_.rotate(-st.FontOrientation / 10.0);
  if (st.BrushFills())
    painter_.fillRect(QRectF(0, 0, fm.horizontalAdvance(s), fm.height()), ToQColor(st.BrushColor));
  painter_.setFont(font_.Font());
  painter_.setPen(ToQColor(st.FontColor));
  // drawText places the baseline, so the ascent brings the top of the text box to the translated
  // origin.
  painter_.drawText(QPointF(0, fm.ascent()), s);
  painter_.restore();
}

// Measuring paints nothing, so an open polyline is left open.
int VectorSurface::TextWidth(const std::string& text) {
  return Metrics().horizontalAdvance(ChartText(text));
}

int VectorSurface::TextHeight(const std::string&) { return Metrics().height(); }

}  // namespace borx
