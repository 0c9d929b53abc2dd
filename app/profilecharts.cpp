/*
 * Builds a profile chart as a TGrafico: title, two axes, one x series and three y series plotted
 * against it. The axis ranges are constants chosen by chart and series kind, not taken from the
 * data, so charts of one kind share a scale.
 */
#include "app/profilecharts.hpp"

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

// The divisions give whole steps: 96 over 16 is one every 6 hours, 12 over 12 one per month.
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
      // Wind takes the return after the switch, which also covers any value outside the
      // enumerators.
      break;
  }
  return {-12, 12, 24, 0, "[m/s]"};
}

}  // namespace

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
  // Must stay in the same order as names below, since the loop pairs them by index: the mean is
  // "VE", then PE20 and PE80.
  const TVectR* const ys[] = {seasonal ? &st.ProfileMean : &st.AnnualMean,
                              seasonal ? &st.ProfilePE20 : &st.AnnualPE20,
                              seasonal ? &st.ProfilePE80 : &st.AnnualPE80};
  const char* const names[] = {"VE", "PE_20%", "PE_80%"};
  // The x series goes in first because each y series is given a pointer to it; the chart owns it,
  // so the pointer is valid while the chart lives.
  TSerieGrafico* hours =
      chart->AddSeries(std::make_unique<TSerieGrafico>("hora", x, nullptr, chart.get(), "", true));
  for (int i = 0; i < 3; ++i)
    chart->AddSeries(
        std::make_unique<TSerieGrafico>(names[i], *ys[i], hours, chart.get(), "", false));
  return chart;
}

}  // namespace borx
