// Chart drawing: ranges, axis fits, layout, and the drawing steps in their
// fixed order (background and frame, title, legend, series, labels, titles,
// grid, annotations, logo), with the renderers of each plot kind.
#include <cmath>
#include <limits>

#include "chart/ugraficador.hpp"
#include "platform/errors.hpp"

namespace borx {

namespace {

// Nearest integer, halves to the even neighbour.
int RoundEven(double x) { return TruncToInt32(std::nearbyint(x)); }

// Drops the fraction of delta before adding, and adds in 64 bits so that the narrowing check sees
// the true sum.
int Offset(int base, double delta) {
  return CheckedNarrow(static_cast<long long>(base) + TruncToInt32(delta));
}

// A pixel scale; equal ends of the range are the floating-point error.
double Scale(int pixels, double lo, double hi) {
  const double span = hi - lo;
  if (span == 0)
    throw FloatError(pixels == 0 ? FloatErrorKind::Invalid : FloatErrorKind::ZeroDivide);
  return pixels / span;
}

// A part of size 0 adds neither itself nor its gap. With m 7 and gap 7, a title of 14 gives 28,
// and an absent one leaves 7.
void AddMargin(int& m, int size, int gap) {
  if (size > 0) m = CheckedAdd(CheckedAdd(m, size), gap);
}

constexpr int kKinds = 5;

// Kinds numbered 5 or higher share list 0, which keeps them within the lists of Draw.
int KindIndex(TPlotKind k) {
  const int i = static_cast<int>(k);
  return i < kKinds ? i : 0;
}

// A y series can be drawn only against an x series, so a missing one ends the drawing with the
// range error.
TSerieGrafico& XSeriesOf(const TSerieGrafico& s) {
  if (s.XSeries == nullptr) throw RangeError();
  return *s.XSeries;
}

}  // namespace

// The 0.5 makes the truncation round to the nearest pixel: with PlotLeft 50, XMin 0 and XScale
// 0.5, x = 101 gives 50 + 51 = 101. The three conversions depend on the margins and scales that
// Draw sets in step 8.
int TGrafico::XToPixel(double x) const { return Offset(PlotLeft, (x - XMin) * XScale + 0.5); }
// Pixel rows grow downwards, so the height is taken off PlotBottom: with PlotBottom 300, YMin 0
// and YScale 2, y = 10 lands on row 280.
int TGrafico::YToPixel(double y) const {
  return CheckedNarrow(static_cast<long long>(PlotBottom) -
                       TruncToInt32((y - YMin) * YScale + 0.5));
}
int TGrafico::Y2ToPixel(double y) const {
  return CheckedNarrow(static_cast<long long>(PlotBottom) -
                       TruncToInt32((y - Y2Min) * Y2Scale + 0.5));
}

// r is the distance from the centre to the edge, so a marker spans 2 * r. Pen and brush are those
// the caller has set.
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

// The steps feed each other through the members: the fitted axes give the label texts, their
// widths give the margins, the margins give the scales, and the pixel conversions use those
// scales. Moving a step ahead of one it reads from would lay out the chart with stale values.
void TGrafico::Draw(Surface& s, int width, int height) {
  // 1. X range; a date format on an x series makes the x labels dates.
  int xCount = 0;
  for (const auto& xs : XSeriesList) {
    UpdateRange(XMin, XMax, xCount, *xs);
    if (xs->HasDateFormat()) {
      XAxis.LabelKind = kLabelDateTime;
      XAxis.DateFormat = xs->DateFormat;
    }
  }

  // 2. Y ranges and the working lists, per axis and kind.
  SeriesList lists[2][kKinds];
  // These two counts later decide whether a y axis gets a scale and room for its labels.
  int leftCount = 0, rightCount = 0;
  for (const auto& ys : YSeriesList) {
    const bool right = ys->OnY2Axis != 0;
    // A stacked series is drawn on top of the ones before it, so its own values do not tell how
    // high it reaches; step 3 handles the whole stack instead.
    if (ys->Kind != TPlotKind::PK_StackedArea) {
      if (right) {
        UpdateRange(Y2Min, Y2Max, rightCount, *ys);
      } else {
        UpdateRange(YMin, YMax, leftCount, *ys);
      }
    }
    // The lists hold plain pointers for this call; the series stay owned by YSeriesList.
    lists[right ? 1 : 0][KindIndex(ys->Kind)].push_back(ys.get());
  }
  constexpr int stacked = static_cast<int>(TPlotKind::PK_StackedArea);
  constexpr int lines = static_cast<int>(TPlotKind::PK_LineMarkers);
  constexpr int bars = static_cast<int>(TPlotKind::PK_Bars);
  constexpr int percent = static_cast<int>(TPlotKind::PK_PercentColumn);

  // 3. Stacked ranges.
  if (!lists[0][stacked].empty()) StackedRange(YMin, YMax, leftCount, lists[0][stacked]);
  if (!lists[1][stacked].empty()) StackedRange(Y2Min, Y2Max, rightCount, lists[1][stacked]);

  // 4. Percent columns are drawn against the left axis, up to 100.
  const bool anyPercent = !lists[0][percent].empty() || !lists[1][percent].empty();
  // This applies even if the percent series is on the right axis, because DrawPercentColumn
  // converts its values with YToPixel.
  if (anyPercent) YMax = 100;

  // 5. A date axis spans exactly its data.
  if (XAxis.LabelKind == kLabelDateTime) {
    XAxis.SetMinimum(XMin);
    XAxis.SetMaximum(XMax);
  }

  // 6. Fit.
  XAxis.FitScale(XMin, XMax);
  YAxis.FitScale(YMin, YMax);
  Y2Axis.FitScale(Y2Min, Y2Max);

  // 7. Measure.
  s.SetFontOrientation(0);
  // The text sizes below are measured in this font, so it has to be set before them.
  s.SetFontSize(FontSize);
  const int mHeight = s.TextHeight("M");
  HGap = mHeight / 2;
  VGap = mHeight / 2;
  TitleHeight = Title.empty() ? 0 : mHeight;
  XTitleHeight = XAxis.Title.empty() ? 0 : mHeight;
  YTitleHeight = YAxis.Title.empty() ? 0 : mHeight;
  LegendLineHeight = mHeight;
  LegendLineGap = 2;
  // The x labels are drawn turned upright in step 14, so their text width is the height they need.
  XLabelHeight = 0;
  for (int i = 0; i <= XAxis.Divisions; ++i)
    XLabelHeight = std::max(XLabelHeight, s.TextWidth(XAxis.LabelText(i)));
  LegendTextWidth = 0;
  int maxMarker = 0;
  for (const auto& ys : YSeriesList) {
    LegendTextWidth = std::max(LegendTextWidth, s.TextWidth(ys->Name));
    maxMarker = std::max(maxMarker, ys->MarkerSize);
  }
  CategoryTextWidth = 0;
  for (const auto& ys : YSeriesList) {
    if (ys->Kind != TPlotKind::PK_PercentColumn) continue;
    for (const std::string& label : ys->Labels)
      CategoryTextWidth = std::max(CategoryTextWidth, s.TextWidth(label));
    // A percent column switches the x labels off and writes its names to the right of the plot, so
    // no room is kept below it.
    XLabelHeight = 0;
  }
  YLabelWidth = 0;
  if (leftCount > 0)
    for (int i = 0; i <= YAxis.Divisions; ++i)
      YLabelWidth = std::max(YLabelWidth, s.TextWidth(YAxis.LabelText(i)));
  Y2LabelWidth = 0;
  if (rightCount > 0)
    for (int i = 0; i <= Y2Axis.Divisions; ++i)
      Y2LabelWidth = std::max(Y2LabelWidth, s.TextWidth(Y2Axis.LabelText(i)));

  // 8. Margins and scales.
  PlotLeft = HGap;
  AddMargin(PlotLeft, YTitleHeight, HGap);
  AddMargin(PlotLeft, YLabelWidth, HGap);
  // r collects the right margin. With HGap 7, legend text 60 and markers of 4 it grows from 7 to
  // 74 to 85, which puts PlotRight at 1115 on an image 1200 wide.
  int r = HGap;
  AddMargin(r, LegendTextWidth, HGap);
  AddMargin(r, Y2LabelWidth, HGap);
  AddMargin(r, maxMarker, HGap);
  // The gap here is the width of a sample percentage, since DrawPercentLabels writes the share
  // after the name.
  AddMargin(r, CategoryTextWidth, s.TextWidth("## %"));
  PlotRight = CheckedNarrow(static_cast<long long>(width) - r);
  PlotTop = VGap;
  AddMargin(PlotTop, TitleHeight, VGap);
  int b = VGap;
  AddMargin(b, XTitleHeight, VGap);
  AddMargin(b, XLabelHeight, VGap);
  PlotBottom = CheckedNarrow(static_cast<long long>(height) - b);
  const int plotWidth = CheckedNarrow(static_cast<long long>(PlotRight) - PlotLeft);
  const int plotHeight = CheckedNarrow(static_cast<long long>(PlotBottom) - PlotTop);
  // Scale fails when both ends of a range are equal. The y axes are therefore scaled only if they
  // have a count, while the x axis is scaled regardless.
  XScale = Scale(plotWidth, XMin, XMax);
  if (leftCount > 0) YScale = Scale(plotHeight, YMin, YMax);
  if (rightCount > 0) Y2Scale = Scale(plotHeight, Y2Min, Y2Max);

  // 9. Background, and the plot white inside a black frame.
  s.SetBrushColor(clWhite);
  s.FillRect(0, 0, width - 1, height - 1);
  s.SetPenStyle(TPenStyle::Solid);
  s.SetPenColor(clBlack);
  s.Rectangle(PlotLeft, PlotTop, PlotRight, PlotBottom);

  // 10. Title, centred over the plot (also when empty).
  s.TextOut(TruncToInt32((PlotLeft + PlotRight) * 0.5 - s.TextWidth(Title) * 0.5), VGap, Title);

  // 11. Legend: one line per y series.
  const int xL = width - HGap - LegendTextWidth;
  const int yL = PlotTop + VGap;
  const int pitch = LegendLineHeight + LegendLineGap;
  for (std::size_t k = 0; k < YSeriesList.size(); ++k) {
    const TSerieGrafico& ys = *YSeriesList[k];
    const int i = static_cast<int>(k);
    s.SetPenColor(ys.MarkerLineColor);
    s.SetPenWidth(3);
    s.SetBrushColor(ys.MarkerFillColor);
    s.SetBrushStyle(TBrushStyle::Clear);
    // The marker is centred on its text line: with a line height of 14 and a gap of 2, the third
    // line starts at yL + 32 and its marker is centred at yL + 39.
    DrawMarker(s, xL - ys.MarkerSize - HGap,
               TruncToInt32(LegendLineHeight * 0.5 + yL + static_cast<double>(i) * pitch + 0.5),
               ys.Marker, ys.MarkerSize);
    s.SetPenColor(clBlack);
    s.TextOut(xL, CheckedNarrow(yL + static_cast<long long>(i) * pitch), ys.Name);
  }

  // 12. Series, clipped to the plot.
  s.SetClipRect(PlotLeft, PlotTop, PlotRight, PlotBottom);
  s.SetClipping(true);
  // Later kinds paint over earlier ones: stacked areas lie at the bottom, then lines with their
  // markers, then bars, then percent columns.
  if (!lists[0][stacked].empty() || !lists[1][stacked].empty()) {
    s.SetPenWidth(1);
    if (!lists[0][stacked].empty()) DrawStackedAreas(s, lists[0][stacked]);
    if (!lists[1][stacked].empty()) DrawStackedAreas(s, lists[1][stacked]);
  }
  if (!lists[0][lines].empty() || !lists[1][lines].empty()) {
    s.SetPenWidth(3);
    for (int side = 0; side < 2; ++side) {
      if (lists[side][lines].empty()) continue;
      // A side's lines are finished before its markers start, so no line of that side crosses a
      // marker.
      DrawLineSeries(s, lists[side][lines], side == 1);
      DrawMarkerSeries(s, lists[side][lines], side == 1);
    }
  }
  if (!lists[0][bars].empty() || !lists[1][bars].empty()) {
    s.SetPenWidth(1);
    if (!lists[0][bars].empty()) DrawBars(s, lists[0][bars]);
    if (!lists[1][bars].empty()) DrawBars(s, lists[1][bars]);
    // Called after both bar lists, because it opens the clip to the whole image and the bars
    // should still be cut at the plot.
    DrawCategoryLabels(s, width, height);
  }
  if (anyPercent) {
    s.SetPenWidth(1);
    if (!lists[0][percent].empty()) DrawPercentColumn(s, lists[0][percent]);
    if (!lists[1][percent].empty()) DrawPercentColumn(s, lists[1][percent]);
    DrawPercentLabels(s, width, height);
  }

  // 13. Reset.
  s.SetClipRect(0, 0, width, height);
  // The labels and titles that follow lie outside the plot, so the clip now covers the whole
  // image.
  s.SetClipping(true);
  s.SetPenWidth(1);
  s.SetPenColor(clBlack);
  s.SetPenStyle(TPenStyle::Solid);
  s.SetBrushColor(clWhite);

  // 14. X labels, reading upwards, centred on their pixel column.
  const int labelHalf = s.TextHeight("1") / 2;
  // DrawBars and DrawPercentColumn clear ShowLabels, as they bring their own labels, so this test
  // has to come after step 12.
  if (XAxis.ShowLabels) {
    s.SetFontOrientation(900);
    for (int i = 0; i <= XAxis.Divisions; ++i) {
      const std::string t = XAxis.LabelText(i);
      const int px = XToPixel(i * XAxis.Step + XAxis.LabelOrigin);
      // Upright text starts at its lower end. Adding its width to the row makes each label end
      // VGap below the plot, whatever its length.
      s.TextOut(px - labelHalf,
                CheckedNarrow(static_cast<long long>(PlotBottom) + VGap + s.TextWidth(t)), t);
    }
  }

  // 15. Left labels, right-aligned beside the plot.
  s.SetFontOrientation(0);
  for (int i = 0; i <= YAxis.Divisions; ++i) {
    const std::string t = YAxis.LabelText(i);
    const int py = YToPixel(i * YAxis.Step + YAxis.LabelOrigin);
    // Subtracting the text width makes labels of different lengths end in the same column, HGap
    // left of the plot.
    s.TextOut(PlotLeft - HGap - s.TextWidth(t), py - labelHalf, t);
  }

  // 16. Right labels and their ticks.
  if (rightCount > 0) {
    for (int i = 0; i <= Y2Axis.Divisions; ++i) {
      const int py = Y2ToPixel(i * Y2Axis.Step + Y2Axis.LabelOrigin);
      s.TextOut(PlotRight + HGap, py - labelHalf, Y2Axis.LabelText(i));
    }
    s.SetPenColor(clRed);
    s.SetPenStyle(TPenStyle::Dot);
    // The ticks have a loop of their own, so the red dotted pen is set once, after the texts. They
    // reach 20 pixels into the plot from its right edge.
    for (int i = 0; i <= Y2Axis.Divisions; ++i) {
      const int py = Y2ToPixel(i * Y2Axis.Step + Y2Axis.LabelOrigin);
      s.Line(PlotRight - 20, py, PlotRight, py);
    }
  }

  // 17. X title, centred on the image.
  if (!XAxis.Title.empty()) {
    s.SetPenColor(clBlack);
    s.SetFontOrientation(0);
    s.TextOut(TruncToInt32((width - s.TextWidth(XAxis.Title)) * 0.5), height - VGap - XTitleHeight,
              XAxis.Title);
  }

  // 18. Left title, reading upwards, centred on the plot's height.
  if (!YAxis.Title.empty()) {
    s.SetPenColor(clBlack);
    s.SetFontOrientation(900);
    // The text runs upwards from its start, so it begins half its width below the middle of the
    // plot.
    s.TextOut(HGap, TruncToInt32((PlotTop + PlotBottom) * 0.5 + s.TextWidth(YAxis.Title) * 0.5),
              YAxis.Title);
  }

  // 19. Grid, over the series.
  s.SetFontOrientation(0);
  s.SetPenColor(clBlue);
  s.SetPenStyle(TPenStyle::Dot);
  if (XAxis.ShowGrid) {
    for (int i = 0; i <= XAxis.Divisions; ++i) {
      const int px = XToPixel(i * XAxis.Step + XAxis.LabelOrigin);
      s.MoveTo(px, PlotBottom);
      s.LineTo(px, PlotTop);
    }
  }
  if (YAxis.ShowGrid) {
    for (int i = 1; i <= YAxis.Divisions - 1; ++i) {
      const int py = YToPixel(i * YAxis.Step + YAxis.LabelOrigin);
      s.MoveTo(PlotLeft, py);
      s.LineTo(PlotRight, py);
    }
  }

  // 20. Annotations.
  for (const TAnotacionGrafico& e : Annotations) DrawAnnotation(s, e);

  // 21. Logo.
  if (LogoCode >= 0) {
    // The font size comes first because DrawLogo sizes its squares from the current font. The
    // string measured below is not drawn; its width sets how far left of PlotRight the logo
    // starts. A negative LogoCode leaves the logo out.
    s.SetFontSize(8);
    DrawLogo(s, PlotRight - s.TextWidth("_ZZ_Dravik__"), PlotTop - s.TextHeight("S") / 2);
  }
}

// The corners are given in axis units, with OnY2Axis choosing the y axis. Rectangle and text are
// independent, so an annotation may have either one alone.
void TGrafico::DrawAnnotation(Surface& s, const TAnotacionGrafico& e) {
  const int px1 = XToPixel(e.X1);
  const int px2 = XToPixel(e.X2);
  const int py1 = e.OnY2Axis != 0 ? Y2ToPixel(e.Y1) : YToPixel(e.Y1);
  const int py2 = e.OnY2Axis != 0 ? Y2ToPixel(e.Y2) : YToPixel(e.Y2);
  // One colour is enough for a rectangle; it is skipped when both are clNone.
  if (e.LineColor != clNone || e.FillColor != clNone) {
    s.SetPenColor(e.LineColor);
    s.SetBrushColor(e.FillColor);
    s.Rectangle(px1, py1, px2, py2);
  }
  if (!e.Text.empty()) {
    s.SetBrushColor(e.FillColor);
    s.SetFontColor(e.TextColor);
    const TSize ext = s.TextExtent(e.Text);
    // The text is centred between the corners: for columns 100 and 201 and a width of 50, 150.5 -
    // 25 = 125.5 rounds to the even 126.
    s.TextOut(RoundEven((px1 + px2) * 0.5 - ext.Width * 0.5),
              RoundEven((py1 + py2) * 0.5 - ext.Height * 0.5), e.Text);
  }
}

// Draws four squares of side sq around the row c, followed by the name. With an S height of 12 and
// a dot width of 4, sq is 6, d is 2 and c is y + 9, so the upper squares span y + 1 to y + 7 and
// the lower ones y + 11 to y + 17.
void TGrafico::DrawLogo(Surface& s, int x, int y) {
  const int sq = s.TextHeight("S") / 2;
  const int d = s.TextWidth(".") / 2;
  const int c = y + sq + sq / 2;
  s.SetBrushColor(RGBColor(255, 211, 32));
  s.FillRect(x, c - sq - d, x + sq, c - d);
  s.SetBrushColor(RGBColor(131, 202, 254));
  s.FillRect(x + sq + d, c - sq - d, x + 2 * sq + d, c - d);
  s.SetBrushColor(RGBColor(153, 101, 0));
  s.FillRect(x + sq + d, c + d, x + 2 * sq + d, c + sq + d);
  s.SetBrushColor(RGBColor(101, 204, 0));
  s.FillRect(x, c + d, x + sq, c + sq + d);
  s.SetBrushColor(clNone);
  s.TextOut(x + 2 * sq + 2 * d, c - sq, "Dravik");
}

void TGrafico::DrawLineSeries(Surface& s, const SeriesList& list, bool right) {
  for (const TSerieGrafico* ys : list) {
    // A series without a line colour shows just its markers, which DrawMarkerSeries draws
    // separately.
    if (ys->LineColor == clNone) continue;
    const TSerieGrafico& xs = XSeriesOf(*ys);
    s.SetPenColor(ys->LineColor);
    s.SetPenWidth(3);
    // The y series sets the number of points, and the x series is read at the same indices, so it
    // must be at least as long.
    const int n = ys->Values.Length();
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

// Draws each series as a band between the running sum before it and the sum including it. Values
// {1, 2} followed by {3, 4} put the second band between {1, 2} and {4, 6}. The x values, the axis
// side and the point count come from the first series, so the others must match it in length.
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
      lower = upper;
      for (int j = 0; j < n; ++j) upper[j] = lower[j] + ys.Values[j];
    }
    s.SetBrushColor(ys.Color);
    // The outline runs along the upper edge from left to right and back along the lower edge. For
    // n = 2, points 0 and 1 are upper, and points 2 and 3 are the lower values 1 and 0.
    for (int j = 0; j < n; ++j) {
      points[static_cast<std::size_t>(j)] = {XToPixel(xs.Values[j]), YPixel(upper[j], right)};
      const int back = n - 1 - j;
      points[static_cast<std::size_t>(n + j)] = {XToPixel(xs.Values[back]),
                                                 YPixel(lower[back], right)};
    }
    s.Polygon(points);
  }
}

// Places the bars of one category side by side, with a gap of g before the next category. For a
// plot 1000 wide, 2 series and 5 values, w is 90 and g is 8: the first series' bars start at
// PlotLeft + 24 and + 212, the second's at + 114 and + 302.
void TGrafico::DrawBars(Surface& s, const SeriesList& list) {
  const int ns = static_cast<int>(list.size());
  const int m = list.front()->Values.Length();
  // The bar width divides by the number of values, so an empty first series is reported here,
  // before the division.
  if (m == 0) throw FloatError(FloatErrorKind::ZeroDivide);
  const int y0 = YToPixel(0);
  const int w = TruncToInt32(static_cast<double>(PlotRight - PlotLeft) / ns / m * 0.9);
  const int g = TruncToInt32(w * 0.9 / 10);
  for (int k = 0; k < ns; ++k) {
    const TSerieGrafico& ys = *list[static_cast<std::size_t>(k)];
    const int mk = ys.Values.Length();
    XAxis.ShowLabels = false;
    // Each series overwrites the centres, so those of the last one drawn remain for
    // DrawCategoryLabels.
    BarCentres.SetLength(mk);
    // x starts one bar width further right for each series, while the ns - 1 widths added to x1
    // below step over the other series' bars between categories.
    long long x =
        static_cast<long long>(PlotLeft) + static_cast<long long>(w) * (k + 1 - ns) + 2LL * g;
    for (int j = 0; j < mk; ++j) {
      s.SetBrushColor(ys.Color);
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
  s.SetFontOrientation(3150);
  s.SetBrushColor(clWhite);
  // The names are written below the plot, where the plot's clip would hide them.
  s.SetClipRect(0, 0, width, height);
  s.SetClipping(true);
  // The names come from the last series of the chart, which must have a label for each bar centre.
  const TSerieGrafico& last = *YSeriesList.back();
  for (int i = 0; i < BarCentres.Length(); ++i)
    s.TextOut(BarCentres[i], PlotBottom + 20, last.Labels[i]);
  s.SetFontOrientation(0);
}

// Stacks the values of the first series in the list as bands across the full plot width, starting
// at zero and going up. Further series in the list are not drawn.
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
      // Moves up from the previous band by the height of v. With PlotBottom 300 and 2 pixels per
      // unit from YMin 0, shares of 30 and 50 give rows 300 to 240 and 240 to 140.
      y = CheckedNarrow(static_cast<long long>(YToPixel(v)) -
                        (static_cast<long long>(PlotBottom) - y));
      s.Rectangle(x1, top, x2, y);
      BandCentres[j] = TruncToInt32((static_cast<double>(top) + y) * 0.5);
    }
    // The colour advances even for a share of 1 or less that draws no band, so the later bands'
    // colours do not depend on which shares are skipped.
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
  // The loop ends one short of the last entry, so the last band gets no label; with fewer than two
  // entries nothing is written.
  for (int i = 0; i <= BandCentres.Length() - 2; ++i) {
    const double v = last.Values[i];
    // This is the same limit as in DrawPercentColumn, which sets no centre for a share of 1 or
    // less; the two tests have to change together.
    if (v > 1) {
      // The share is cut, not rounded: 33.7 reads 33 %, so the labels may add up to less than 100.
      const std::string t =
          last.Labels[i] + " " + std::to_string(static_cast<long long>(TruncToInt32(v))) + " %";
      s.TextOut(PlotRight + HGap, BandCentres[i], t);
    }
  }
}

}  // namespace borx
