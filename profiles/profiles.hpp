// The statistics of the per-series report: for every step the mean and the
// values exceeded with probability 20 % and 80 %, the daily profile of each
// season (4 x 24 points, from the averaged quantile curves of each
// season-hour cell) and the annual cycle (365 days: daily maxima for
// clearness-index series, daily means otherwise).
#pragma once

#include <string>

#include "model/umodelosintborx.hpp"
#include "numeric/matreal.hpp"

namespace borx {

// Steps in a year, and the shift that makes the year start in summer.
inline constexpr int kHoursPerYear = 8760;
inline constexpr int kSeasonShift = 1095;

// The seasons of the seasonal profile, in the order of its hours (24 each):
// "verano", "otoño", "invierno", "primavera" (Windows-1252).
inline constexpr int kHoursPerDay = 24;
const std::string& SeasonName(int season);

struct ProfileStatistics {
  // Refuses a series the report cannot summarise (fewer than a year of
  // steps, or deformers with fewer samples than the first) with an error
  // naming the series, before anything is computed.
  ProfileStatistics(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers);

  TVectR StepMean, StepPE20, StepPE80;
  TVectR HourAxis{96}, ProfileMean{96}, ProfilePE20{96}, ProfilePE80{96};
  TVectR MonthAxis{365}, AnnualMean{365}, AnnualPE20{365}, AnnualPE80{365};
};

// What a series measures, read from its name: a clearness index (its annual
// cycle shows daily maxima, its charts the 0..1 axis), a temperature, or
// else a wind speed. The marks may stand anywhere in the name, and "KTM_"
// wins over "TMP_".
enum class SeriesKind { ClearnessIndex, Temperature, Wind };
SeriesKind KindOf(const std::string& seriesName);

// The report's statistics one point at a time: ProfileStatistics is built
// from them, and so is what lies behind a point of its charts
// (pointdetail.hpp), so that both give the same numbers bit for bit.

// Refuses a series the report cannot summarise, as ProfileStatistics does;
// the number of its steps.
int ReportedSteps(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers);

// The season (0..3) and hour of day (0..23) of step k (1-based): the
// season-hour cell the step feeds.
struct SeasonHour {
  int Season = 0, Hour = 0;
};
SeasonHour CellOfStep(int k);

// The mean of an ascending vector and its values exceeded with probability
// 20 % and 80 %: a step's, or a season-hour cell's from its averaged
// quantile curve.
struct PointValues {
  double Mean = 0, PE20 = 0, PE80 = 0;
};
PointValues ValuesOf(const TVectR& ascending);

// The sum of the sorted samples of a cell's steps, element by element,
// turned into their mean: the cell's averaged quantile curve.
void AverageCell(TVectR& sum, int steps);

// The annual cycle's value of a day from its 24 step values starting at
// element first: their maximum (a clearness index) or their mean.
bool DailyMaxima(const std::string& seriesName);
double DailyValue(const TVectR& stepValues, int first, bool maxima);

}  // namespace borx
