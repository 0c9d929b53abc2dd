// Chart drawing: ranges, axis fits, the layout (text sizes, margins, the
// plot rectangle and the pixel scales), and the drawing steps in their fixed
// order (background and frame, title, legend, series, labels, titles, grid,
// annotations, logo). The series step hands each plot kind to its renderer
// in plotrenderers.cpp.
#include <algorithm>
#include <cmath>

#include "chart/ugraficador.hpp"
#include "platform/errors.hpp"

namespace borx {

namespace {

// Nearest integer, halves to the even neighbour.
int RoundEven(double x) { return TruncToInt32(std::nearbyint(x)); }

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

void AddMargin(int& m, int size, int gap) {
  if (size > 0) m = CheckedAdd(CheckedAdd(m, size), gap);
}

int WidestLabel(Surface& s, const TEjeGrafico& axis) {
  int widest = 0;
  for (int i = 0; i <= axis.Divisions; ++i)
    widest = std::max(widest, s.TextWidth(axis.LabelText(i)));
  return widest;
}

constexpr int kKinds = 5;

int KindIndex(TPlotKind k) {
  const int i = static_cast<int>(k);
  return i < kKinds ? i : 0;
}

}  // namespace

int TGrafico::XToPixel(double x) const { return Offset(PlotLeft, (x - XMin) * XScale + 0.5); }
int TGrafico::YToPixel(double y) const {
  return CheckedNarrow(static_cast<long long>(PlotBottom) -
                       TruncToInt32((y - YMin) * YScale + 0.5));
}
int TGrafico::Y2ToPixel(double y) const {
  return CheckedNarrow(static_cast<long long>(PlotBottom) -
                       TruncToInt32((y - Y2Min) * Y2Scale + 0.5));
}

// The y series by axis (0 left, 1 right) and plot kind, each list in the
// order of YSeriesList, and how many series set each axis' range.
struct TGrafico::SortedSeries {
  SeriesList lists[2][kKinds];
  int leftCount = 0;
  int rightCount = 0;

  const SeriesList& Of(int side, TPlotKind kind) const { return lists[side][KindIndex(kind)]; }
  bool Any(TPlotKind kind) const { return !Of(0, kind).empty() || !Of(1, kind).empty(); }
};

void TGrafico::Draw(Surface& s, int width, int height) {
  const SortedSeries sorted = SettleRanges();
  FitAxes();
  LayOut(s, width, height, sorted);
  DrawFrameAndTitle(s, width, height);
  DrawLegend(s, width);
  DrawSeries(s, width, height, sorted);
  DrawAxisLabels(s, sorted.rightCount > 0);
  DrawAxisTitles(s, width, height);
  DrawGrid(s);
  for (const TAnotacionGrafico& e : Annotations) DrawAnnotation(s, e);
  if (LogoCode >= 0) {
    s.SetFontSize(8);
    DrawLogo(s, PlotRight - s.TextWidth("_ZZ_Dravik__"), PlotTop - s.TextHeight("S") / 2);
  }
}

TGrafico::SortedSeries TGrafico::SettleRanges() {
  // A date format on an x series makes the x labels dates.
  int xCount = 0;
  for (const auto& xs : XSeriesList) {
    UpdateRange(XMin, XMax, xCount, *xs);
    if (xs->HasDateFormat()) {
      XAxis.LabelKind = kLabelDateTime;
      XAxis.DateFormat = xs->DateFormat;
    }
  }

  SortedSeries sorted;
  for (const auto& ys : YSeriesList) {
    const bool right = ys->OnY2Axis != 0;
    if (ys->Kind != TPlotKind::PK_StackedArea) {
      if (right) {
        UpdateRange(Y2Min, Y2Max, sorted.rightCount, *ys);
      } else {
        UpdateRange(YMin, YMax, sorted.leftCount, *ys);
      }
    }
    sorted.lists[right ? 1 : 0][KindIndex(ys->Kind)].push_back(ys.get());
  }

  const SeriesList& leftStacked = sorted.Of(0, TPlotKind::PK_StackedArea);
  const SeriesList& rightStacked = sorted.Of(1, TPlotKind::PK_StackedArea);
  if (!leftStacked.empty()) StackedRange(YMin, YMax, sorted.leftCount, leftStacked);
  if (!rightStacked.empty()) StackedRange(Y2Min, Y2Max, sorted.rightCount, rightStacked);

  // Percent columns are drawn against the left axis, up to 100.
  if (sorted.Any(TPlotKind::PK_PercentColumn)) YMax = 100;

  // A date axis spans exactly its data.
  if (XAxis.LabelKind == kLabelDateTime) {
    XAxis.SetMinimum(XMin);
    XAxis.SetMaximum(XMax);
  }
  return sorted;
}

void TGrafico::FitAxes() {
  XAxis.FitScale(XMin, XMax);
  YAxis.FitScale(YMin, YMax);
  Y2Axis.FitScale(Y2Min, Y2Max);
}

void TGrafico::LayOut(Surface& s, int width, int height, const SortedSeries& sorted) {
  // Starts from the last drawing's layout: the scale of an axis without
  // series is kept. A failed layout keeps what it had settled, as a later
  // drawing without left series draws its labels on that scale.
  const int maxMarker = Measure(s, sorted);
  PlaceMargins(s, width, height, maxMarker);
  const int plotWidth = CheckedNarrow(static_cast<long long>(PlotRight) - PlotLeft);
  const int plotHeight = CheckedNarrow(static_cast<long long>(PlotBottom) - PlotTop);
  XScale = Scale(plotWidth, XMin, XMax);
  if (sorted.leftCount > 0) YScale = Scale(plotHeight, YMin, YMax);
  if (sorted.rightCount > 0) Y2Scale = Scale(plotHeight, Y2Min, Y2Max);
}

// The text sizes of the layout; returns the largest marker size.
int TGrafico::Measure(Surface& s, const SortedSeries& sorted) {
  s.SetFontOrientation(0);
  s.SetFontSize(FontSize);
  const int mHeight = s.TextHeight("M");
  HGap = mHeight / 2;
  VGap = mHeight / 2;
  TitleHeight = Title.empty() ? 0 : mHeight;
  XTitleHeight = XAxis.Title.empty() ? 0 : mHeight;
  YTitleHeight = YAxis.Title.empty() ? 0 : mHeight;
  LegendLineHeight = mHeight;
  LegendLineGap = 2;
  XLabelHeight = WidestLabel(s, XAxis);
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
    XLabelHeight = 0;
  }
  YLabelWidth = sorted.leftCount > 0 ? WidestLabel(s, YAxis) : 0;
  Y2LabelWidth = sorted.rightCount > 0 ? WidestLabel(s, Y2Axis) : 0;
  return maxMarker;
}

// The plot rectangle: each measured part, when present, takes its size and
// a gap from its side.
void TGrafico::PlaceMargins(Surface& s, int width, int height, int maxMarker) {
  PlotLeft = HGap;
  AddMargin(PlotLeft, YTitleHeight, HGap);
  AddMargin(PlotLeft, YLabelWidth, HGap);
  int r = HGap;
  AddMargin(r, LegendTextWidth, HGap);
  AddMargin(r, Y2LabelWidth, HGap);
  AddMargin(r, maxMarker, HGap);
  AddMargin(r, CategoryTextWidth, s.TextWidth("## %"));
  PlotRight = CheckedNarrow(static_cast<long long>(width) - r);
  PlotTop = VGap;
  AddMargin(PlotTop, TitleHeight, VGap);
  int b = VGap;
  AddMargin(b, XTitleHeight, VGap);
  AddMargin(b, XLabelHeight, VGap);
  PlotBottom = CheckedNarrow(static_cast<long long>(height) - b);
}

void TGrafico::DrawFrameAndTitle(Surface& s, int width, int height) {
  // The background, and the plot white inside a black frame.
  s.SetBrushColor(clWhite);
  s.FillRect(0, 0, width - 1, height - 1);
  s.SetPenStyle(TPenStyle::Solid);
  s.SetPenColor(clBlack);
  s.Rectangle(PlotLeft, PlotTop, PlotRight, PlotBottom);
  // Centred over the plot, also when empty.
  s.TextOut(TruncToInt32((PlotLeft + PlotRight) * 0.5 - s.TextWidth(Title) * 0.5), VGap, Title);
}

// One line per y series, PK_None ones included.
void TGrafico::DrawLegend(Surface& s, int width) {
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
    DrawMarker(s, xL - ys.MarkerSize - HGap,
               TruncToInt32(LegendLineHeight * 0.5 + yL + static_cast<double>(i) * pitch + 0.5),
               ys.Marker, ys.MarkerSize);
    s.SetPenColor(clBlack);
    s.TextOut(xL, CheckedNarrow(yL + static_cast<long long>(i) * pitch), ys.Name);
  }
}

// The series clipped to the plot, kind by kind, left axis first; then the
// whole image and the default pen and brush again.
void TGrafico::DrawSeries(Surface& s, int width, int height, const SortedSeries& sorted) {
  s.SetClipRect(PlotLeft, PlotTop, PlotRight, PlotBottom);
  s.SetClipping(true);
  if (sorted.Any(TPlotKind::PK_StackedArea)) {
    s.SetPenWidth(1);
    for (int side = 0; side < 2; ++side)
      if (const SeriesList& list = sorted.Of(side, TPlotKind::PK_StackedArea); !list.empty())
        DrawStackedAreas(s, list);
  }
  if (sorted.Any(TPlotKind::PK_LineMarkers)) {
    s.SetPenWidth(3);
    for (int side = 0; side < 2; ++side) {
      const SeriesList& list = sorted.Of(side, TPlotKind::PK_LineMarkers);
      if (list.empty()) continue;
      DrawLineSeries(s, list, side == 1);
      DrawMarkerSeries(s, list, side == 1);
    }
  }
  if (sorted.Any(TPlotKind::PK_Bars)) {
    s.SetPenWidth(1);
    for (int side = 0; side < 2; ++side)
      if (const SeriesList& list = sorted.Of(side, TPlotKind::PK_Bars); !list.empty())
        DrawBars(s, list);
    DrawCategoryLabels(s, width, height);
  }
  if (sorted.Any(TPlotKind::PK_PercentColumn)) {
    s.SetPenWidth(1);
    for (int side = 0; side < 2; ++side)
      if (const SeriesList& list = sorted.Of(side, TPlotKind::PK_PercentColumn); !list.empty())
        DrawPercentColumn(s, list);
    DrawPercentLabels(s, width, height);
  }

  s.SetClipRect(0, 0, width, height);
  s.SetClipping(true);
  s.SetPenWidth(1);
  s.SetPenColor(clBlack);
  s.SetPenStyle(TPenStyle::Solid);
  s.SetBrushColor(clWhite);
}

// X labels reading upwards, centred on their pixel column; left labels
// right-aligned beside the plot, drawn whether or not the axis has series;
// right labels and their ticks only for an axis with series.
void TGrafico::DrawAxisLabels(Surface& s, bool rightAxis) {
  const int labelHalf = s.TextHeight("1") / 2;
  if (XAxis.ShowLabels) {
    s.SetFontOrientation(900);
    for (int i = 0; i <= XAxis.Divisions; ++i) {
      const std::string t = XAxis.LabelText(i);
      const int px = XToPixel(i * XAxis.Step + XAxis.LabelOrigin);
      s.TextOut(px - labelHalf,
                CheckedNarrow(static_cast<long long>(PlotBottom) + VGap + s.TextWidth(t)), t);
    }
  }

  s.SetFontOrientation(0);
  for (int i = 0; i <= YAxis.Divisions; ++i) {
    const std::string t = YAxis.LabelText(i);
    const int py = YToPixel(i * YAxis.Step + YAxis.LabelOrigin);
    s.TextOut(PlotLeft - HGap - s.TextWidth(t), py - labelHalf, t);
  }

  if (!rightAxis) return;
  for (int i = 0; i <= Y2Axis.Divisions; ++i) {
    const int py = Y2ToPixel(i * Y2Axis.Step + Y2Axis.LabelOrigin);
    s.TextOut(PlotRight + HGap, py - labelHalf, Y2Axis.LabelText(i));
  }
  s.SetPenColor(clRed);
  s.SetPenStyle(TPenStyle::Dot);
  for (int i = 0; i <= Y2Axis.Divisions; ++i) {
    const int py = Y2ToPixel(i * Y2Axis.Step + Y2Axis.LabelOrigin);
    s.Line(PlotRight - 20, py, PlotRight, py);
  }
}

// The x title centred on the image; the left title reading upwards, centred
// on the plot's height. The right axis' title is never drawn.
void TGrafico::DrawAxisTitles(Surface& s, int width, int height) {
  if (!XAxis.Title.empty()) {
    s.SetPenColor(clBlack);
    s.SetFontOrientation(0);
    s.TextOut(TruncToInt32((width - s.TextWidth(XAxis.Title)) * 0.5), height - VGap - XTitleHeight,
              XAxis.Title);
  }
  if (!YAxis.Title.empty()) {
    s.SetPenColor(clBlack);
    s.SetFontOrientation(900);
    s.TextOut(HGap, TruncToInt32((PlotTop + PlotBottom) * 0.5 + s.TextWidth(YAxis.Title) * 0.5),
              YAxis.Title);
  }
}

// Over the series: a vertical line at every x label, horizontal ones only
// between the first and the last left label.
void TGrafico::DrawGrid(Surface& s) {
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
}

void TGrafico::DrawAnnotation(Surface& s, const TAnotacionGrafico& e) {
  const int px1 = XToPixel(e.X1);
  const int px2 = XToPixel(e.X2);
  const int py1 = e.OnY2Axis != 0 ? Y2ToPixel(e.Y1) : YToPixel(e.Y1);
  const int py2 = e.OnY2Axis != 0 ? Y2ToPixel(e.Y2) : YToPixel(e.Y2);
  if (e.LineColor != clNone || e.FillColor != clNone) {
    s.SetPenColor(e.LineColor);
    s.SetBrushColor(e.FillColor);
    s.Rectangle(px1, py1, px2, py2);
  }
  if (!e.Text.empty()) {
    s.SetBrushColor(e.FillColor);
    s.SetFontColor(e.TextColor);
    const TSize ext = s.TextExtent(e.Text);
    s.TextOut(RoundEven((px1 + px2) * 0.5 - ext.Width * 0.5),
              RoundEven((py1 + py2) * 0.5 - ext.Height * 0.5), e.Text);
  }
}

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

}  // namespace borx
