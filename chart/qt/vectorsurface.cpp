// The vector surface: the chart's shapes and text on a painter, on the raster
// surface's pixel grid.
#include "chart/qt/vectorsurface.hpp"

#include <QPainterPath>
#include <QTransform>
#include <algorithm>

#include "chart/qt/chartfont.hpp"

namespace borx {

namespace {

// The raster surface's box, in real coordinates.
QRectF FillBoxF(int x1, int y1, int x2, int y2) { return QRectF(FillBox(x1, y1, x2, y2)); }

// Where a stroke through pixel x runs: the raster surface paints a pen of
// width w over the pixels x - w/2 .. x - w/2 + w - 1, whose middle this is.
double StrokeOffset(int penWidth) { return std::max(1, penWidth) % 2 == 1 ? 0.5 : 0.0; }

QRectF ClipBox(const SurfaceState& s) {
  return FillBoxF(s.ClipRect.Left, s.ClipRect.Top, s.ClipRect.Right, s.ClipRect.Bottom);
}

QPainterPath RectPath(const QRectF& r) {
  QPainterPath p;
  p.addRect(r);
  return p;
}

QByteArray ClipId(std::size_t i) { return "borx-clip-" + QByteArray::number(i); }

}  // namespace

QString ClipMarks::Mark(const QRectF& clip) {
  const auto at = std::find(rects_.begin(), rects_.end(), clip);
  const auto i = static_cast<std::size_t>(at - rects_.begin());
  if (at == rects_.end()) rects_.push_back(clip);
  return QString::fromLatin1(ClipId(i));
}

QByteArray ClipMarks::ApplyTo(const QByteArray& svg) const {
  if (rects_.empty()) return svg;
  QByteArray defs = "<defs>\n";
  QByteArray out = svg;
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    const QRectF& r = rects_[i];
    defs += "<clipPath id=\"" + ClipId(i) + "\"><rect x=\"" + QByteArray::number(r.x()) +
            "\" y=\"" + QByteArray::number(r.y()) + "\" width=\"" + QByteArray::number(r.width()) +
            "\" height=\"" + QByteArray::number(r.height()) + "\"/></clipPath>\n";
    out.replace("font-family=\"" + ClipId(i) + "\"", "clip-path=\"url(#" + ClipId(i) + ")\"");
  }
  defs += "</defs>\n";
  // Before the first group, where the drawing starts.
  const qsizetype first = out.indexOf("<g ");
  return first < 0 ? out : out.insert(first, defs);
}

VectorSurface::VectorSurface(QPainter& painter, ClipMarks* marks)
    : painter_(painter), marks_(marks) {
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
  if (marks_ != nullptr)
    painter_.setFont(s.Clipping ? QFont(marks_->Mark(ClipBox(s))) : QFont());
  else if (s.Clipping)
    painter_.setClipRect(ClipBox(s));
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
  QTransform at;
  at.translate(x, y);
  if (st.FontOrientation != 0) at.rotate(-st.FontOrientation / 10.0);
  const QRectF box(0, 0, fm.horizontalAdvance(s), fm.height());
  const QPointF baseline(0, fm.ascent());
  QPainterPath glyphs;
  glyphs.addText(baseline, font_.Font(), s);
  const QRectF extent = at.mapRect(box.united(glyphs.boundingRect()));
  painter_.save();
  painter_.setClipping(false);
  if ((!st.Clipping || ClipBox(st).contains(extent)) && InChartFont(s)) {
    painter_.setTransform(at, true);
    if (st.BrushFills()) painter_.fillRect(box, ToQColor(st.BrushColor));
    painter_.setFont(font_.Font());
    painter_.setPen(ToQColor(st.FontColor));
    painter_.drawText(baseline, s);
  } else {
    // As outlines: cut to the clip (a text's group carries its font, not a
    // clip mark), and with no second font in the file for a character the
    // chart font lacks (a PDF writer embeds the fallback font in an order
    // that changes from process to process).
    QPainterPath area = at.map(RectPath(box));
    glyphs = at.map(glyphs);
    if (st.Clipping) {
      area = area.intersected(RectPath(ClipBox(st)));
      glyphs = glyphs.intersected(RectPath(ClipBox(st)));
    }
    painter_.setFont(QFont());
    if (st.BrushFills()) painter_.fillPath(area, ToQColor(st.BrushColor));
    painter_.fillPath(glyphs, ToQColor(st.FontColor));
  }
  painter_.restore();
}

bool VectorSurface::InChartFont(const QString& s) {
  // Without merging: the font's own characters, not its fallbacks'.
  if (!unmerged_) {
    QFont font(font_.Font());
    font.setStyleStrategy(QFont::NoFontMerging);
    unmerged_.emplace(font, &measure_);
  }
  for (const char32_t c : s.toUcs4())
    if (!unmerged_->inFontUcs4(c)) return false;
  return true;
}

// Measuring paints nothing, so an open polyline is left open.
int VectorSurface::TextWidth(const std::string& text) {
  return Metrics().horizontalAdvance(ChartText(text));
}

int VectorSurface::TextHeight(const std::string&) { return Metrics().height(); }

}  // namespace borx
