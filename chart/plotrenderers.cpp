// Chart drawing: the renderers of the plot kinds (lines, markers, stacked
// areas, bars with their category labels, the percent column with its
// labels), each drawing the series of one axis as the drawing's series step
// hands them over, and the marker shapes they and the legend share.
#include <cstddef>
#include <vector>

#include "chart/ugraficador.hpp"
#include "platform/errors.hpp"

namespace borx {

namespace {

// Turns the values of series into pixels and draws them as lines, markers, stacked areas, bars or
// a percent column. X values come from the series that a Y series points to. Two pairs of methods
// share state: DrawBars fills BarCentres for DrawCategoryLabels, and DrawPercentColumn fills
// BandCentres for DrawPercentLabels, so each labels method must run after its drawing.
TSerieGrafico& XSeriesOf(const TSerieGrafico& s) {
  if (s.XSeries == nullptr) throw RangeError();
  return *s.XSeries;
}

}  // namespace

void DrawMarker(Surface& s, int x, int y, TTipoMarcador kind, int r) {
  switch (kind) {
    case TM_Circulo:
      s.Ellipse(x - r, y - r, x + r, y + r);
      break;
    case TM_Cuadro:
      s.Rectangle(x - r, y - r, x + r, y + r);
      break;
    case TM_Rombo: {
      const TPoint p[4] = {{x, y - r}, {x - r, y}, {x, y + r}, {x + r, y}};
      s.Polygon(p);
      break;
    }
    case TM_Cruz:
      s.Line(x - r, y, x + r, y);
      s.Line(x, y - r, x, y + r);
      break;
    case TM_X:
      s.Line(x - r, y - r, x + r, y + r);
      s.Line(x - r, y + r, x + r, y - r);
      break;
  }
}

void TGrafico::DrawLineSeries(Surface& s, const SeriesList& list, bool right) {
  for (const TSerieGrafico* ys : list) {
    if (ys->LineColor == clNone) continue;
    const TSerieGrafico& xs = XSeriesOf(*ys);
    s.SetPenColor(ys->LineColor);
    s.SetPenWidth(3);
    const int n = ys->Values.Length();
    // The first point only sets the start: a series needs at least one value, and one with a
    // single value draws no segment.
    s.MoveTo(XToPixel(xs.Values[0]), YPixel(ys->Values[0], right));
    for (int j = 1; j < n; ++j) s.LineTo(XToPixel(xs.Values[j]), YPixel(ys->Values[j], right));
  }
}

void TGrafico::DrawMarkerSeries(Surface& s, const SeriesList& list, bool right) {
  for (const TSerieGrafico* ys : list) {
    const TSerieGrafico& xs = XSeriesOf(*ys);
    s.SetPenColor(ys->MarkerLineColor);
    s.SetPenWidth(3);
    s.SetBrushColor(ys->MarkerFillColor);
    s.SetBrushStyle(TBrushStyle::Clear);
    const int n = ys->Values.Length();
    for (int j = 0; j < n; ++j)
      DrawMarker(s, XToPixel(xs.Values[j]), YPixel(ys->Values[j], right), ys->Marker,
                 ys->MarkerSize);
  }
}

void TGrafico::DrawStackedAreas(Surface& s, const SeriesList& list) {
  const TSerieGrafico& first = *list.front();
  const TSerieGrafico& xs = XSeriesOf(first);
  const bool right = first.OnY2Axis != 0;
  const int n = first.Values.Length();
  TDAofNReal lower(n);
  TDAofNReal upper = first.Values;
  std::vector<TPoint> points(2 * static_cast<std::size_t>(n));
  for (std::size_t k = 0; k < list.size(); ++k) {
    const TSerieGrafico& ys = *list[k];
    if (k > 0) {
      // The old top becomes the new base: values 2, 3 and then 1, 4 give tops 2, 3 and then 3, 7.
      lower = upper;
      for (int j = 0; j < n; ++j) upper[j] = lower[j] + ys.Values[j];
    }
    s.SetBrushColor(ys.Color);
    for (int j = 0; j < n; ++j) {
      points[static_cast<std::size_t>(j)] = {XToPixel(xs.Values[j]), YPixel(upper[j], right)};
      // The base is walked backwards so that the outline does not cross itself: for n = 3 the
      // points are tops 0, 1, 2, then bases 2, 1, 0.
      const int back = n - 1 - j;
      points[static_cast<std::size_t>(n + j)] = {XToPixel(xs.Values[back]),
                                                 YPixel(lower[back], right)};
    }
    s.Polygon(points);
  }
}

void TGrafico::DrawBars(Surface& s, const SeriesList& list) {
  const int ns = static_cast<int>(list.size());
  const int m = list.front()->Values.Length();
  // The division below is in floating point and would not throw by itself.
  if (m == 0) throw FloatError(FloatErrorKind::ZeroDivide);
  const int y0 = YToPixel(0);
  // w is a bar's width and g the gap between groups: a plot 400 wide with 2 series of 4 values
  // gives w = 45 and g = 4.
  const int w = TruncToInt32(static_cast<double>(PlotRight - PlotLeft) / ns / m * 0.9);
  const int g = TruncToInt32(w * 0.9 / 10);
  for (int k = 0; k < ns; ++k) {
    const TSerieGrafico& ys = *list[static_cast<std::size_t>(k)];
    const int mk = ys.Values.Length();
    XAxis.ShowLabels = false;
    // Refilled for each series, so the centres left at the end are those of the last one.
    BarCentres.SetLength(mk);
    long long x =
        static_cast<long long>(PlotLeft) + static_cast<long long>(w) * (k + 1 - ns) + 2LL * g;
    for (int j = 0; j < mk; ++j) {
      s.SetBrushColor(ys.Color);
      // Skips the other series' bars: with w = 45, g = 4, two series and PlotLeft = 0, the first
      // series has bars at 12..57 and 106..151, the second at 57..102 and 151..196.
      const int x1 = CheckedNarrow(x + g + static_cast<long long>(w) * (ns - 1));
      const int x2 = CheckedNarrow(static_cast<long long>(x1) + w);
      s.Rectangle(x1, y0, x2, YToPixel(ys.Values[j]));
      BarCentres[j] = TruncToInt32((static_cast<double>(x1) + x2) * 0.5);
      x = x2;
    }
  }
  s.SetFontOrientation(0);
}

void TGrafico::DrawCategoryLabels(Surface& s, int width, int height) {
  // Tenths of a degree: 315 degrees anticlockwise, so the text slopes down to the right.
  s.SetFontOrientation(3150);
  s.SetBrushColor(clWhite);
  s.SetClipRect(0, 0, width, height);
  s.SetClipping(true);
  const TSerieGrafico& last = *YSeriesList.back();
  for (int i = 0; i < BarCentres.Length(); ++i)
    s.TextOut(BarCentres[i], PlotBottom + 20, last.Labels[i]);
  s.SetFontOrientation(0);
}

void TGrafico::DrawPercentColumn(Surface& s, const SeriesList& list) {
  const TSerieGrafico& ys = *list.front();
  s.SetPenWidth(2);
  s.SetFontOrientation(0);
  int y = YToPixel(0);
  const int x1 = PlotLeft + 1;
  const int x2 = PlotRight;
  XAxis.ShowLabels = false;
  const int n = ys.Values.Length();
  BandCentres.SetLength(n);
  s.SetBrushColor(ys.MarkerFillColor);
  for (int j = 0; j < n; ++j) {
    const double v = ys.Values[j];
    if (v > 1) {
      const int top = y;
      // Shifts the value's pixel up by the height already stacked: with 0 at PlotBottom = 300 and
      // 2 pixels per unit, 30 ends at 240 and 50 then at 200 - (300 - 240) = 140.
      y = CheckedNarrow(static_cast<long long>(YToPixel(v)) -
                        (static_cast<long long>(PlotBottom) - y));
      s.Rectangle(x1, top, x2, y);
      BandCentres[j] = TruncToInt32((static_cast<double>(top) + y) * 0.5);
    }
    s.SetBrushColor(NextColor());
  }
}

void TGrafico::DrawPercentLabels(Surface& s, int width, int height) {
  s.SetFontOrientation(0);
  s.SetBrushColor(clWhite);
  s.SetPenColor(clBlack);
  s.SetClipRect(0, 0, width, height);
  s.SetClipping(true);
  const TSerieGrafico& last = *YSeriesList.back();
  for (int i = 0; i <= BandCentres.Length() - 2; ++i) {
    const double v = last.Values[i];
    // The same test as in DrawPercentColumn, which sets no centre for smaller values.
    if (v > 1) {
      const std::string t =
          last.Labels[i] + " " + std::to_string(static_cast<long long>(TruncToInt32(v))) + " %";
      s.TextOut(PlotRight + HGap, BandCentres[i], t);
    }
  }
}

}  // namespace borx
