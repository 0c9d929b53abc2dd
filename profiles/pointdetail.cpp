/*
 * Works out what lies behind one point of a seasonal profile or an annual cycle and draws it. Each
 * detail goes through two stages: SeasonalDetail or AnnualDetail checks the index and gathers
 * plain numbers from the deformers' samples, then the matching Make function turns them into a
 * chart without going back to the samples. MakePointDetailChart joins the two stages. Inside a
 * chart the x series is added first, since the y series hold a pointer to it, and the axes are
 * fitted last, once the data is there.
 */
#include "profiles/pointdetail.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "numeric/matreal.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/fpcheck.hpp"

namespace borx {

namespace {

constexpr int kSeasonalPoints = 4 * kHoursPerDay;
constexpr int kAnnualPoints = 365;

// Throws RangeError unless index, counted from 0, lies in the chosen profile. Both detail
// functions call it first, because they divide or multiply the index to reach steps and would
// otherwise read the wrong ones or run past the deformers.
void CheckPoint(const std::string& seriesName, ProfileChart which, int index) {
  const bool seasonal = which == ProfileChart::Seasonal;
  if (index >= 0 && index < (seasonal ? kSeasonalPoints : kAnnualPoints)) return;
  RangeError e(
      N_("The series %1$s: %2$s"),
      {seriesName, MessageValue::Words(
                       seasonal ? N_("has no point %1$s in its seasonal profile, whose points are "
                                     "numbered 0 to 95")
                                : N_("has no point %1$s in its annual cycle, whose points are "
                                     "numbered 0 to 364"),
                       {std::to_string(index)})});
  e.SetSeriesNamed(seriesName);
  throw e;
}

TDAofNReal ArrayOf(std::initializer_list<double> values) { return TDAofNReal(values); }

// A y series against x in the palette's colour: with its polyline or as
// markers alone.
TSerieGrafico* AddY(TGrafico& chart, const std::string& name, TDAofNReal values, TSerieGrafico* x,
                    TkColorPaleta colour, bool line, int markerSize) {
  auto series = std::make_unique<TSerieGrafico>(name, std::move(values), x, &chart, "", false);
  const TColor c = PaletteColors[static_cast<std::size_t>(colour)];
  series->Color = series->MarkerFillColor = series->MarkerLineColor = c;
  // Without a line colour only the markers show, which suits a series of a single point.
  series->LineColor = line ? c : clNone;
  series->MarkerSize = markerSize;
  return chart.AddSeries(std::move(series));
}

// An x series has no x of its own, hence the null pointer. The returned pointer stays owned by the
// chart and is what AddY expects as x.
TSerieGrafico* AddX(TGrafico& chart, const std::string& name, TDAofNReal values) {
  return chart.AddSeries(
      std::make_unique<TSerieGrafico>(name, std::move(values), nullptr, &chart, "", true));
}

// The palette entries of the drawing: the profile charts' own for VE,
// PE_20% and PE_80%, brighter ones for the marks.
constexpr TkColorPaleta kNavy = 4, kGrey = 7;
// Both arrays are indexed in the order VE, PE_20%, PE_80%, the same as DetailMarkNames; reordering
// one means reordering all.
constexpr std::array<TkColorPaleta, 3> kProfileColours{1, 2, 3};
constexpr std::array<TkColorPaleta, 3> kMarkColours{9, 12, 13};
constexpr int kMarkSize = 6;

std::unique_ptr<TGrafico> DetailFrame(std::string title, std::string xTitle, SeriesKind kind) {
  auto chart = std::make_unique<TGrafico>("g1", TPlotKind::PK_LineMarkers, 0);
  chart->Title = std::move(title);
  chart->XAxis.Title = std::move(xTitle);
  // The annual detail draws step values too, hour by hour, so both details take the seasonal
  // profile's y title.
  chart->YAxis.Title = YAxisTitle(ProfileChart::Seasonal, kind);
  return chart;
}

// The x axis spans its whole domain, divided as the engine's scale divides
// a range with fixed bounds (inward: 0..1 in tenths, 0..24 in twos); the y
// axis is fitted to the data as the view's fitted profile charts are.
void FitAxes(TGrafico& chart, double xMin, double xMax) {
  TEjeGrafico& x = chart.XAxis;
  x.SetMinimum(xMin);
  x.SetMaximum(xMax);
  // The scale is fitted on a copy, so that only its divisions and label digits reach the real axis
  // and the bounds set above stay exactly as given.
  TEjeGrafico probe = x;
  probe.FitScale(xMin, xMax);
  x.SetDivisions(probe.Divisions);
  x.Digits = LabelDigitsOf(probe.Step);
  FitYAxisToData(chart);
}

}  // namespace

SeasonalPointDetail SeasonalDetail(const std::string& seriesName,
                                   const TDAOf_ddp_VectDeMuestras& deformers, int index) {
  CheckPoint(seriesName, ProfileChart::Seasonal, index);
  const int t = ReportedSteps(seriesName, deformers);
  FloatGuard guard;
  SeasonalPointDetail d;
  // Points run hour by hour within a season: index 53 is season 2, hour 5, as 53 = 2 * 24 + 5.
  d.Season = index / kHoursPerDay;
  d.Hour = index % kHoursPerDay;
  const int s = deformers[0]->Samples->N;
  d.Samples = s;

  // The cell's steps, summed in the order the report sums them.
  std::vector<const TVectR*> steps;
  TVectR curve(s);
  for (int k = 1; k <= t; ++k) {
    const SeasonHour cell = CellOfStep(k);
    if (cell.Season != d.Season || cell.Hour != d.Hour) continue;
    const TVectR& v = *deformers[k - 1]->Samples;
    // Sums sample by sample over the cell's steps, while steps keeps pointers to the same vectors
    // for the spread below. They point into deformers, which outlives them, so nothing is copied.
    curve.AddVector(v);
    steps.push_back(&v);
  }
  d.Steps = static_cast<int>(steps.size());
  AverageCell(curve, d.Steps);
  d.Point = ValuesOf(curve);

  // Element i of S by ascending probability of being exceeded, 1 - i/S.
  TVectR across(d.Steps);
  // Runs down from the last element so that the probabilities ascend. With s = 50, element 50 gets
  // 0, element 40 gets 10 / 50 = 0.2 and element 1 gets 0.98; probability 1 is never reached.
  // Curve, Low and High grow in step with Probability and so share it as their x.
  for (int i = s; i >= 1; --i) {
    d.Probability.Append(static_cast<double>(s - i) / s);
    d.Curve.Append(curve.Element(i));
    // Takes element i of every step in the cell. Sorting reorders across, but each round
    // overwrites all its elements, so one vector serves the whole loop.
    for (int j = 0; j < d.Steps; ++j)
      across.SetElement(j + 1, steps[static_cast<std::size_t>(j)]->Element(i));
    across.Sort(true);
    // The value exceeded with probability 0.9 is the low one, the 10th percentile among the steps;
    // 0.1 gives the 90th.
    d.Low.Append(across.ExceedanceValue(0.9));
    d.High.Append(across.ExceedanceValue(0.1));
  }
  guard.Check();
  return d;
}

AnnualPointDetail AnnualDetail(const std::string& seriesName,
                               const TDAOf_ddp_VectDeMuestras& deformers, int index) {
  CheckPoint(seriesName, ProfileChart::Annual, index);
  // Called for its checks alone; the step count it returns is not needed, as the day fixes which
  // steps are read.
  ReportedSteps(seriesName, deformers);
  FloatGuard guard;
  AnnualPointDetail d;
  d.Day = index + 1;
  d.Samples = deformers[0]->Samples->N;
  d.Maxima = DailyMaxima(seriesName);

  // The day's step values as the report's step vectors hold them, from
  // element 1.
  TVectR mean(kHoursPerDay), pe20(kHoursPerDay), pe80(kHoursPerDay);
  // Steps count from 1 and deformers from 0: index 1 gives first = 25 and reads deformers[24] to
  // deformers[47]. The last day, index 364, reads up to deformers[8759].
  const int first = index * kHoursPerDay + 1;
  for (int h = 0; h < kHoursPerDay; ++h) {
    const PointValues step = ValuesOf(*deformers[first + h - 1]->Samples);
    mean.SetElement(h + 1, step.Mean);
    pe20.SetElement(h + 1, step.PE20);
    pe80.SetElement(h + 1, step.PE80);
    d.Hours.Append(h);
  }
  d.StepMean = mean.ToRealArray();
  d.StepPE20 = pe20.ToRealArray();
  d.StepPE80 = pe80.ToRealArray();
  // The vectors hold this day only, so the daily value starts at element 1 whatever the day.
  // Maxima, decided from the series' name, selects between the day's maximum and its mean.
  d.Point = {DailyValue(mean, 1, d.Maxima), DailyValue(pe20, 1, d.Maxima),
             DailyValue(pe80, 1, d.Maxima)};
  if (d.Maxima) {
    const TDAofNReal* const values[] = {&d.StepMean, &d.StepPE20, &d.StepPE80};
    const double maxima[] = {d.Point.Mean, d.Point.PE20, d.Point.PE80};
    for (std::size_t m = 0; m < 3; ++m) {
      // Exact comparison works because a maximum is one of the values searched, not a computed
      // one. When several hours tie, the earliest is taken.
      const auto at = std::find(values[m]->begin(), values[m]->end(), maxima[m]);
      // A NaN maximum is found nowhere: the first hour, as MaxOfRange takes it.
      d.MaximumHour[m] = at == values[m]->end() ? 0 : static_cast<int>(at - values[m]->begin());
    }
  }
  guard.Check();
  return d;
}

// The names are static, so the returned reference stays valid after the call.
const std::array<std::string, 3>& DetailMarkNames(ProfileChart which) {
  static const std::array<std::string, 3> kSeasonal{"VE", "PE_20%", "PE_80%"};
  static const std::array<std::string, 3> kAnnual{"VE diario", "PE_20% diario", "PE_80% diario"};
  return which == ProfileChart::Seasonal ? kSeasonal : kAnnual;
}

std::unique_ptr<TGrafico> MakeSeasonalDetailChart(const SeasonalPointDetail& detail,
                                                  SeriesKind kind, const std::string& seriesName) {
  auto chart = DetailFrame(W("Curva de excedencia, ") + SeasonName(detail.Season) + ", hora " +
                               std::to_string(detail.Hour) + ". " + seriesName,
                           "probabilidad de ser excedido", kind);
  TGrafico& c = *chart;
  TSerieGrafico* p = AddX(c, "probabilidad", detail.Probability);
  AddY(c, "curva media", detail.Curve, p, kNavy, true, 3);
  AddY(c, "percentil 10 de los pasos", detail.Low, p, kGrey, true, 2);
  AddY(c, "percentil 90 de los pasos", detail.High, p, kGrey, true, 2);
  const auto& names = DetailMarkNames(ProfileChart::Seasonal);
  // The mean belongs to no single probability, so it is drawn as a level from 0 to 1. The marks
  // cannot use the curve's x, whose length differs; each exceedance value gets a one-point x at
  // its own probability, 0.2 or 0.8.
  TSerieGrafico* across = AddX(c, "probabilidad", ArrayOf({0, 1}));
  AddY(c, names[0], ArrayOf({detail.Point.Mean, detail.Point.Mean}), across, kMarkColours[0], true,
       kMarkSize);
  AddY(c, names[1], ArrayOf({detail.Point.PE20}), AddX(c, "probabilidad", ArrayOf({0.2})),
       kMarkColours[1], false, kMarkSize);
  AddY(c, names[2], ArrayOf({detail.Point.PE80}), AddX(c, "probabilidad", ArrayOf({0.8})),
       kMarkColours[2], false, kMarkSize);
  // Comes after the last series, because the y axis is fitted to the data the chart holds by then.
  FitAxes(c, 0, 1);
  return chart;
}

std::unique_ptr<TGrafico> MakeAnnualDetailChart(const AnnualPointDetail& detail, SeriesKind kind,
                                                const std::string& seriesName) {
  auto chart = DetailFrame(
      W("Día ") + std::to_string(detail.Day) + " del ciclo anual, hora a hora. " + seriesName,
      W("hora del día"), kind);
  TGrafico& c = *chart;
  TSerieGrafico* hours = AddX(c, "hora", detail.Hours);
  const TDAofNReal* const steps[] = {&detail.StepMean, &detail.StepPE20, &detail.StepPE80};
  const char* const stepNames[] = {"VE", "PE_20%", "PE_80%"};
  for (std::size_t m = 0; m < 3; ++m)
    AddY(c, stepNames[m], *steps[m], hours, kProfileColours[m], true, 3);
  const double marks[] = {detail.Point.Mean, detail.Point.PE20, detail.Point.PE80};
  const auto& names = DetailMarkNames(ProfileChart::Annual);
  // Means: a level across the day; maxima: a point at its hour.
  TSerieGrafico* day = detail.Maxima ? nullptr : AddX(c, "hora", ArrayOf({0, kHoursPerDay - 1}));
  for (std::size_t m = 0; m < 3; ++m) {
    // Each maximum may fall at a different hour, so each mark gets its own x point. The means
    // share the two-point x from hour 0 to 23, which is created only for them; day is null when
    // maxima are drawn.
    if (detail.Maxima)
      AddY(c, names[m], ArrayOf({marks[m]}),
           AddX(c, "hora", ArrayOf({static_cast<double>(detail.MaximumHour[m])})), kMarkColours[m],
           false, kMarkSize);
    else
      AddY(c, names[m], ArrayOf({marks[m], marks[m]}), day, kMarkColours[m], true, kMarkSize);
  }
  // The axis runs to 24 although the last hour drawn is 23, so that it covers the whole day and
  // divides evenly in twos.
  FitAxes(c, 0, kHoursPerDay);
  return chart;
}

// The meaning of index depends on which: 0 to 95 for the seasonal profile, 0 to 364 for the annual
// cycle. An index out of range leaves as the RangeError of CheckPoint, before any chart is built.
PointDetailChart MakePointDetailChart(ProfileChart which, const std::string& seriesName,
                                      const TDAOf_ddp_VectDeMuestras& deformers, int index) {
  const SeriesKind kind = KindOf(seriesName);
  if (which == ProfileChart::Seasonal) {
    const SeasonalPointDetail d = SeasonalDetail(seriesName, deformers, index);
    return {MakeSeasonalDetailChart(d, kind, seriesName), d.Steps, d.Samples};
  }
  const AnnualPointDetail d = AnnualDetail(seriesName, deformers, index);
  return {MakeAnnualDetailChart(d, kind, seriesName), d.Steps, d.Samples};
}

}  // namespace borx
