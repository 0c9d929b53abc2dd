#include "profiles/profilecharts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "numeric/matreal.hpp"
#include "platform/cp1252.hpp"
#include "platform/numtext.hpp"

namespace borx {

namespace {

struct AxisSettings {
  double min, max;
  int divisions, digits;
  std::string title;  // Windows-1252
};

void Configure(TEjeGrafico& axis, const AxisSettings& s) {
  axis.SetMinimum(s.min);
  axis.SetMaximum(s.max);
  axis.SetDivisions(s.divisions);
  axis.Title = s.title;
  axis.Precision = 12;
  axis.Digits = s.digits;
}

AxisSettings HorizontalAxis(ProfileChart which) {
  if (which == ProfileChart::Seasonal)
    return {0, 96, 16, 0, W("hora ( 0 Verano, 24 Otoño, 48 Invierno, 72 Primavera ) ")};
  return {0, 12, 12, 0, "mes"};
}

AxisSettings VerticalAxis(ProfileChart which, SeriesKind kind) {
  switch (kind) {
    case SeriesKind::ClearnessIndex:
      return {0, 1, 10, 2,
              which == ProfileChart::Annual ? W("Máximo diario del índice de claridad [p.u.]")
                                            : W("índice de claridad [p.u.]")};
    case SeriesKind::Temperature:
      return {0, 35, 7, 0, W("Temperatura [°C]")};
    case SeriesKind::Wind:
      break;
  }
  return {-12, 12, 24, 0, "[m/s]"};
}

constexpr double kEverywhere = std::numeric_limits<double>::infinity();

// The lowest and highest value of the chart's y series, of the rows whose
// x value lies in [xFrom, xTo].
std::pair<double, double> YDataRange(const TGrafico& chart, double xFrom = -kEverywhere,
                                     double xTo = kEverywhere) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  const TDAofNReal* x = chart.XSeriesList.empty() ? nullptr : &chart.XSeriesList.front()->Values;
  for (const auto& y : chart.YSeriesList)
    for (int i = 0; i < y->Values.Length(); ++i) {
      if (x != nullptr && i < x->Length() && !((*x)[i] >= xFrom && (*x)[i] <= xTo)) continue;
      lo = std::min(lo, y->Values[i]);
      hi = std::max(hi, y->Values[i]);
    }
  return {lo, hi};
}

}  // namespace

std::string YAxisTitle(ProfileChart which, SeriesKind kind) {
  return VerticalAxis(which, kind).title;
}

std::pair<double, double> XRangeOf(ProfileChart which) {
  const AxisSettings x = HorizontalAxis(which);
  return {x.min, x.max};
}

const char* XUnit(ProfileChart which) { return which == ProfileChart::Seasonal ? "hora" : "mes"; }

std::unique_ptr<TGrafico> MakeProfileChartFrame(ProfileChart which, SeriesKind kind,
                                                const std::string& seriesName) {
  const bool seasonal = which == ProfileChart::Seasonal;
  auto chart = std::make_unique<TGrafico>("g1", TPlotKind::PK_LineMarkers, 0);
  chart->Title = (seasonal ? W("Perfil diario por estación ") : "Cilo anual. ") + seriesName;
  Configure(chart->XAxis, HorizontalAxis(which));
  Configure(chart->YAxis, VerticalAxis(which, kind));
  return chart;
}

std::unique_ptr<TGrafico> MakeProfileChart(ProfileChart which, SeriesKind kind,
                                           const std::string& seriesName,
                                           const ProfileStatistics& st) {
  const bool seasonal = which == ProfileChart::Seasonal;
  auto chart = MakeProfileChartFrame(which, kind, seriesName);
  const TVectR& x = seasonal ? st.HourAxis : st.MonthAxis;
  const TVectR* const ys[] = {seasonal ? &st.ProfileMean : &st.AnnualMean,
                              seasonal ? &st.ProfilePE20 : &st.AnnualPE20,
                              seasonal ? &st.ProfilePE80 : &st.AnnualPE80};
  const char* const names[] = {"VE", "PE_20%", "PE_80%"};
  TSerieGrafico* hours =
      chart->AddSeries(std::make_unique<TSerieGrafico>("hora", x, nullptr, chart.get(), "", true));
  for (int i = 0; i < 3; ++i)
    chart->AddSeries(
        std::make_unique<TSerieGrafico>(names[i], *ys[i], hours, chart.get(), "", false));
  return chart;
}

int LabelDigitsOf(double step) {
  if (!(step > 0) || !std::isfinite(step)) return 0;
  // The selected steps sit next to round numbers (0.09999999999999998 for
  // 0.1): the small allowance keeps them on their own power of ten.
  const double t = std::floor(std::log10(step) + 1e-9);
  return t >= 0 ? 0 : static_cast<int>(-t);
}

namespace {

// A range narrower than 1e-9 of its largest magnitude (a constant series)
// becomes its middle +- 5 % of max(|middle|, 1), so that the data do not sit
// on the edge of the nice scale's widened range.
void WidenConstant(double& lo, double& hi) {
  const double largest = std::max(std::fabs(lo), std::fabs(hi));
  if (hi - lo > 1e-9 * largest) return;
  const double middle = lo + (hi - lo) / 2;
  const double half = 0.05 * std::max(std::fabs(middle), 1.0);
  lo = middle - half;
  hi = middle + half;
}

// 10^k bringing the largest magnitude of values below 1e-10 into 1..10, the
// nice scale's own decimals being too few for them; 1 for any other range.
long double TinyScale(double lo, double hi) {
  const double largest = std::max(std::fabs(lo), std::fabs(hi));
  if (!(largest < 1e-10)) return 1;
  return std::pow(10.0L, -std::floor(std::log10(static_cast<long double>(largest))));
}

// The texts of the axis' labels as a drawing with its fixed range and
// count gives them.
std::vector<std::string> LabelsOf(const TEjeGrafico& axis) {
  TEjeGrafico probe = axis;
  probe.Divisions = axis.FixedDivisions;
  probe.LabelOrigin = axis.FixedMin;
  probe.Step = static_cast<double>((static_cast<long double>(axis.FixedMax) - axis.FixedMin) /
                                   axis.FixedDivisions);
  std::vector<std::string> labels;
  for (int i = 0; i <= probe.Divisions; ++i) labels.push_back(probe.LabelText(i));
  return labels;
}

bool AdjacentAlike(const std::vector<std::string>& labels) {
  return std::adjacent_find(labels.begin(), labels.end()) != labels.end();
}

// When two adjacent labels read alike in the fixed form, the exponent form
// with as few significant digits as tell them apart.
void LabelsApart(TEjeGrafico& y) {
  if (!AdjacentAlike(LabelsOf(y))) return;
  y.FloatFormat = static_cast<int>(FloatFormat::Exponent);
  y.Digits = 0;
  for (y.Precision = 1; y.Precision < 17; ++y.Precision)
    if (!AdjacentAlike(LabelsOf(y))) return;
}

}  // namespace

void FitYAxisToData(TGrafico& chart) { FitYAxisToData(chart, -kEverywhere, kEverywhere); }

void FitYAxisToData(TGrafico& chart, double xFrom, double xTo) {
  auto [lo, hi] = YDataRange(chart, xFrom, xTo);
  if (lo > hi) return;  // no values: the axis stays as it is
  WidenConstant(lo, hi);
  const long double scale = TinyScale(lo, hi);
  double scaledLo = static_cast<double>(lo * scale), scaledHi = static_cast<double>(hi * scale);
  TEjeGrafico fit;  // a new axis: automatic bounds, 10 divisions wanted
  fit.FitScale(scaledLo, scaledHi);
  TEjeGrafico& y = chart.YAxis;
  y.SetMinimum(static_cast<double>(fit.AxisMin / scale));
  y.SetMaximum(static_cast<double>(fit.AxisMax / scale));
  y.SetDivisions(fit.Divisions);
  y.Digits = LabelDigitsOf(static_cast<double>(fit.Step / scale));
  LabelsApart(y);
}

void ZoomXAxis(TGrafico& chart, double from, double to) {
  double lo = std::min(from, to), hi = std::max(from, to);
  TEjeGrafico fit;  // a new axis: automatic bounds, 10 divisions wanted
  fit.FitScale(lo, hi);
  TEjeGrafico& x = chart.XAxis;
  x.SetMinimum(fit.AxisMin);
  x.SetMaximum(fit.AxisMax);
  x.SetDivisions(fit.Divisions);
  x.Digits = LabelDigitsOf(fit.Step);
}

std::optional<AxisWarning> OutsideAxis(const TGrafico& chart, ProfileChart which) {
  const auto [lo, hi] = YDataRange(chart);
  const TEjeGrafico& y = chart.YAxis;
  const double min = y.AutoMin ? lo : y.FixedMin, max = y.AutoMax ? hi : y.FixedMax;
  const bool below = lo < min;
  const bool above = hi > max;
  if (!below && !above) return std::nullopt;
  return AxisWarning{which, below, above, lo, hi, min, max};
}

}  // namespace borx
