/*
 * Builds the two profile charts of a series, one over the hours of four season days and one over
 * the months, and compares their values with the y axis. MakeProfileChart sets fixed axes chosen
 * by chart and kind of series, then adds one x series and three y series taken from the
 * statistics. FitYAxisToData can replace the fixed y bounds with ones fitted to the values.
 * OutsideAxis tests the values against the bounds the axis has by then, and AxisWarningText words
 * the result.
 */
#include "report/profilecharts.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "numeric/matreal.hpp"
#include "platform/cp1252.hpp"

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
  // Each season takes 24 of the 96 hours, so 16 divisions put a mark every 6 hours; the annual
  // axis has one division a month.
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
    // Wind leaves the switch for the return after it, which also serves a kind no case names.
    case SeriesKind::Wind:
      break;
  }
  return {-12, 12, 24, 0, "[m/s]"};
}

// The lowest and highest value of the chart's y series.
std::pair<double, double> YDataRange(const TGrafico& chart) {
  // Without values the range stays inverted, +infinity to -infinity, which a caller can tell by lo
  // > hi. A NaN is skipped: the running bound is the first argument of min and max, and it stays
  // when the comparison is false.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const auto& y : chart.YSeriesList)
    for (int i = 0; i < y->Values.Length(); ++i) {
      lo = std::min(lo, y->Values[i]);
      hi = std::max(hi, y->Values[i]);
    }
  return {lo, hi};
}

}  // namespace

std::string WarningNumber(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

const char* XUnit(ProfileChart which) { return which == ProfileChart::Seasonal ? "hora" : "mes"; }

std::unique_ptr<TGrafico> MakeProfileChart(ProfileChart which, SeriesKind kind,
                                           const std::string& seriesName,
                                           const ProfileStatistics& st) {
  const bool seasonal = which == ProfileChart::Seasonal;
  auto chart = std::make_unique<TGrafico>("g1", TPlotKind::PK_LineMarkers, 0);
  chart->Title = (seasonal ? W("Perfil diario por estación ") : "Cilo anual. ") + seriesName;
  Configure(chart->XAxis, HorizontalAxis(which));
  Configure(chart->YAxis, VerticalAxis(which, kind));
  const TVectR& x = seasonal ? st.HourAxis : st.MonthAxis;
  const TVectR* const ys[] = {seasonal ? &st.ProfileMean : &st.AnnualMean,
                              seasonal ? &st.ProfilePE20 : &st.AnnualPE20,
                              seasonal ? &st.ProfilePE80 : &st.AnnualPE80};
  const char* const names[] = {"VE", "PE_20%", "PE_80%"};
  // The x series is added first, since the three y series are built with the pointer AddSeries
  // returns for it.
  TSerieGrafico* hours =
      chart->AddSeries(std::make_unique<TSerieGrafico>("hora", x, nullptr, chart.get(), "", true));
  for (int i = 0; i < 3; ++i)
    chart->AddSeries(
        std::make_unique<TSerieGrafico>(names[i], *ys[i], hours, chart.get(), "", false));
  return chart;
}

// Decimals follow the step's power of ten: 0.02 has a log10 near -1.7, floored to -2, so 2 digits;
// a step of 5 gives 0. The negated test also turns NaN away.
int LabelDigitsOf(double step) {
  if (!(step > 0) || !std::isfinite(step)) return 0;
  // The selected steps sit next to round numbers (0.09999999999999998 for
  // 0.1): the small allowance keeps them on their own power of ten.
  const double t = std::floor(std::log10(step) + 1e-9);
  return t >= 0 ? 0 : static_cast<int>(-t);
}

void FitYAxisToData(TGrafico& chart) {
  auto [lo, hi] = YDataRange(chart);
  if (lo > hi) return;  // no values: the axis stays as it is
  TEjeGrafico fit;      // a new axis: automatic bounds, 10 divisions wanted
  fit.FitScale(lo, hi);
  TEjeGrafico& y = chart.YAxis;
  // Only the bounds, divisions and digits are taken over; the chart's axis keeps its title and
  // precision.
  y.SetMinimum(fit.AxisMin);
  y.SetMaximum(fit.AxisMax);
  y.SetDivisions(fit.Divisions);
  y.Digits = LabelDigitsOf(fit.Step);
}

std::optional<AxisWarning> OutsideAxis(const TGrafico& chart, ProfileChart which) {
  const auto [lo, hi] = YDataRange(chart);
  const TEjeGrafico& y = chart.YAxis;
  // An automatic bound takes the data's own limit, so that side cannot warn. A value exactly on a
  // bound counts as inside.
  const double min = y.AutoMin ? lo : y.FixedMin, max = y.AutoMax ? hi : y.FixedMax;
  const AxisWarning w{which, lo<min, hi> max, lo, hi, min, max};
  if (!w.Below && !w.Above) return std::nullopt;
  return w;
}

// Values from 5 to 38.2 on an annual axis of 0 to 35 give "annual chart: values up to 38.2 lie
// above its y axis (0 to 35)".
std::string AxisWarningText(const AxisWarning& w) {
  std::string text = w.Chart == ProfileChart::Seasonal ? "seasonal chart: " : "annual chart: ";
  if (w.Below && w.Above)
    text += "values from " + WarningNumber(w.Lowest) + " to " + WarningNumber(w.Highest) +
            " lie outside";
  else if (w.Below)
    text += "values down to " + WarningNumber(w.Lowest) + " lie below";
  else
    text += "values up to " + WarningNumber(w.Highest) + " lie above";
  return text + " its y axis (" + WarningNumber(w.Min) + " to " + WarningNumber(w.Max) + ")";
}

std::optional<std::string> ValuesOutsideAxis(const TGrafico& chart, ProfileChart which) {
  const std::optional<AxisWarning> w = OutsideAxis(chart, which);
  if (!w) return std::nullopt;
  return AxisWarningText(*w);
}

}  // namespace borx
