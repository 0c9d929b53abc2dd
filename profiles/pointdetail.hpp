// What lies behind a point of a profile chart (#58): the samples of the
// steps the report formed it from, through the report's own statistics
// (profiles.hpp), and a chart of them. No toolkit.
//
// A point is numbered as the chart's x values are, from 0: a seasonal point
// p = 24 s + h (season s, hour h: ProfileMean element p + 1), an annual
// point d - 1 (day d: AnnualMean element d).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "chart/ugraficador.hpp"
#include "model/umodelosintborx.hpp"
#include "numeric/xmatdefs.hpp"
#include "profiles/profilecharts.hpp"
#include "profiles/profiles.hpp"

namespace borx {

// A seasonal point: the averaged quantile curve of its season-hour cell as
// an exceedance curve, and the spread of the steps' own curves around it.
struct SeasonalPointDetail {
  int Season = 0, Hour = 0;
  // The steps of the cell, and the samples of each that the curve averages.
  int Steps = 0, Samples = 0;
  // The point as the chart shows it: the curve's mean and its values
  // exceeded with probability 20 % and 80 %.
  PointValues Point;
  // One entry per element of the curve, by ascending probability of being
  // exceeded: element i of S at 1 - i/S (the element ExceedanceValue picks
  // for that probability), the curve's value there, and the 10th and 90th
  // percentile of the steps' element i.
  TDAofNReal Probability, Curve, Low, High;
};

// An annual point: its day's 24 steps and the daily value the report took.
struct AnnualPointDetail {
  int Day = 1;  // 1..365
  int Steps = 24, Samples = 0;
  // Daily maxima (a clearness index) or daily means.
  bool Maxima = false;
  PointValues Point;  // the day's value as the chart shows it
  // Hour of day 0..23 and each step's mean and values exceeded with
  // probability 20 % and 80 %.
  TDAofNReal Hours, StepMean, StepPE20, StepPE80;
  // With maxima, the first hour reaching each daily maximum: mean, PE_20%,
  // PE_80%.
  std::array<int, 3> MaximumHour{};
};

// The detail of point index of the series' chart. A series the report
// refuses is refused alike; a point the chart does not have is the range
// error naming the series and the points there are.
SeasonalPointDetail SeasonalDetail(const std::string& seriesName,
                                   const TDAOf_ddp_VectDeMuestras& deformers, int index);
AnnualPointDetail AnnualDetail(const std::string& seriesName,
                               const TDAOf_ddp_VectDeMuestras& deformers, int index);

// Their charts, axes by the chart engine's automatic scale. Seasonal: the
// x series "probabilidad", the y series "curva media", "percentil 10 de los
// pasos", "percentil 90 de los pasos" and the marks "VE" (a level across
// the probabilities), "PE_20%" (at 0.2) and "PE_80%" (at 0.8). Annual: the x
// series "hora", the y series "VE", "PE_20%", "PE_80%" of the steps and the
// marks "VE diario", "PE_20% diario", "PE_80% diario" (a level across the
// day for means, a point at MaximumHour for maxima). A mark's values all
// equal the chart's point.
std::unique_ptr<TGrafico> MakeSeasonalDetailChart(const SeasonalPointDetail& detail,
                                                  SeriesKind kind, const std::string& seriesName);
std::unique_ptr<TGrafico> MakeAnnualDetailChart(const AnnualPointDetail& detail, SeriesKind kind,
                                                const std::string& seriesName);

// The names of the marks, in the order VE, PE_20%, PE_80% (Windows-1252).
const std::array<std::string, 3>& DetailMarkNames(ProfileChart which);

// Either detail as a chart, with its counts.
struct PointDetailChart {
  std::unique_ptr<TGrafico> Chart;
  int Steps = 0, Samples = 0;
};
PointDetailChart MakePointDetailChart(ProfileChart which, const std::string& seriesName,
                                      const TDAOf_ddp_VectDeMuestras& deformers, int index);

}  // namespace borx
