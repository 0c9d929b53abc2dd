/*
 * Turns a series' hourly deformers into the curves of its two report charts. The constructor
 * validates the series, then walks all steps once, storing each step's mean and exceedance values
 * and adding its samples to one of 96 season-hour sums. The seasonal profile comes from those
 * sums, the annual cycle from the stored step values, so the step loop must finish before either.
 * The small functions hold the arithmetic on their own, so that other callers can reproduce a
 * single point.
 */
#include "profiles/profiles.hpp"

#include <array>
#include <cmath>
#include <memory>

#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/fpcheck.hpp"

namespace borx {

namespace {

// Always throws, so callers may rely on the condition they tested once past it.
void Refuse(const std::string& seriesName, MessageValue why) {
  Error e(N_("The series %1$s: %2$s"), {seriesName, std::move(why)});
  e.SetSeriesNamed(seriesName);
  throw e;
}

// A mean of finite samples of a season-hour cell, or of one of its steps,
// that left the double range: told with the cell, as the Python module's
// labels name it.
[[noreturn]] void MeanBeyondRange(double mean, int season, int hour) {
  throw FloatError(
      std::isnan(mean) ? FloatErrorKind::Invalid : FloatErrorKind::Overflow,
      N_("seasonal profile: the mean of the samples of season %1$s, hour %2$s is beyond the "
         "double range"),
      {SeasonName(season), std::to_string(hour)});
}

}  // namespace

const std::string& SeasonName(int season) {
  static const std::array<std::string, 4> kSeasons = {"verano", W("otoño"), "invierno",
                                                      "primavera"};
  // The bounds-checked at() throws std::out_of_range for a season outside 0..3; a negative one
  // becomes a huge index in the cast and is caught too.
  return kSeasons.at(static_cast<std::size_t>(season));
}

SeriesKind KindOf(const std::string& seriesName) {
  if (seriesName.find("KTM_") != std::string::npos) return SeriesKind::ClearnessIndex;
  if (seriesName.find("TMP_") != std::string::npos) return SeriesKind::Temperature;
  return SeriesKind::Wind;
}

// The report reads a year of steps and S samples of every deformer.
int ReportedSteps(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers) {
  const int t = deformers.Length();
  if (t < kHoursPerYear)
    Refuse(seriesName, MessageValue::Words(
                           N_("has %1$s steps and the report needs at least %2$s (an hourly year)"),
                           {std::to_string(t), std::to_string(kHoursPerYear)}));
  // The length test comes first, so element 0 exists here.
  const int s = deformers[0]->Samples->N;
  for (int k = 1; k <= t; ++k) {
    const int n = deformers[k - 1]->Samples->N;
    if (n < s)
      Refuse(seriesName, MessageValue::Words(
                             N_("the deformer of step %1$s has %2$s samples and the first %3$s"),
                             {std::to_string(k), std::to_string(n), std::to_string(s)}));
  }
  return t;
}

SeasonHour CellOfStep(int k) {
  // The shift moves only the season, which has 8760 / 4 = 2190 steps. Step 1 gives r = 1095,
  // season 0; step 1096 gives 2190, season 1; step 7666 wraps to 0, season 0 again. The hour comes
  // from k itself, because 1095 is not a multiple of 24 and r would turn the clock by 15 hours.
  const int r = (k - 1 + kSeasonShift) % kHoursPerYear;
  return {r / 2190, (k - 1) % 24};
}

PointValues ValuesOf(const TVectR& ascending) {
  return {ascending.Mean(), ascending.ExceedanceValue(0.2), ascending.ExceedanceValue(0.8)};
}

void AverageCell(TVectR& sum, int steps) {
  // Steps must not be zero. Multiplying by the rounded reciprocal can differ in the last bit from
  // dividing each element.
  const double factor = 1.0 / steps;
  sum.ScaleFrom(1, factor);
}

bool DailyMaxima(const std::string& seriesName) {
  return KindOf(seriesName) == SeriesKind::ClearnessIndex;
}

double DailyValue(const TVectR& stepValues, int first, bool maxima) {
  return maxima ? stepValues.MaxOfRange(first, 24) : stepValues.MeanOfRange(first, 24);
}

ProfileStatistics::ProfileStatistics(const std::string& seriesName,
                                     const TDAOf_ddp_VectDeMuestras& deformers)
    : StepMean(ReportedSteps(seriesName, deformers)), StepPE20(StepMean.N), StepPE80(StepMean.N) {
  FloatGuard guard;
  const int t = deformers.Length();
  const int s = deformers[0]->Samples->N;

  // Step statistics and the season-hour cells.
  std::array<std::array<std::unique_ptr<TVectR>, 24>, 4> cellSum;
  std::array<std::array<int, 24>, 4> cellCount{};
  for (auto& season : cellSum)
    for (auto& cell : season) cell = std::make_unique<TVectR>(s);
  bool finiteSamples = true;
  for (int k = 1; k <= t; ++k) {
    const TVectR& v = *deformers[k - 1]->Samples;
    const auto [season, hour] = CellOfStep(k);
    cellSum[season][hour]->AddVector(v);
    ++cellCount[season][hour];
    const PointValues step = ValuesOf(v);
    if (!std::isfinite(step.Mean)) {
      // An infinite sample (the first or the last: a deformer's samples are
      // sorted) is left to the checks that follow.
      if (std::isfinite(v.Element(1)) && std::isfinite(v.Element(v.N)))
        MeanBeyondRange(step.Mean, season, hour);
      // One flag for the whole series: after one infinite sample, no cell mean is reported by the
      // check below.
      finiteSamples = false;
    }
    StepMean.SetElement(k, step.Mean);
    StepPE20.SetElement(k, step.PE20);
    StepPE80.SetElement(k, step.PE80);
  }

  // Seasonal daily profiles from the averaged quantile curves.
  for (int season = 0; season < 4; ++season)
    for (int hour = 0; hour < 24; ++hour) {
      TVectR& cell = *cellSum[season][hour];
      // A full year puts steps in every cell, so the count is never zero.
      AverageCell(cell, cellCount[season][hour]);
      // Season 2, hour 5 is element 54, whose HourAxis value is 53.
      const int p = season * 24 + hour + 1;
      const PointValues point = ValuesOf(cell);
      if (!std::isfinite(point.Mean) && finiteSamples) MeanBeyondRange(point.Mean, season, hour);
      ProfileMean.SetElement(p, point.Mean);
      ProfilePE20.SetElement(p, point.PE20);
      ProfilePE80.SetElement(p, point.PE80);
    }
  for (int i = 1; i <= 96; ++i) HourAxis.SetElement(i, i - 1);

  // Annual cycle over the first year, without the seasonal shift.
  const bool maxima = DailyMaxima(seriesName);
  for (int d = 1; d <= 365; ++d) {
    // Day 365 starts at element 8737 and ends at 8760, the fewest steps accepted.
    const int first = (d - 1) * 24 + 1;
    // With maxima, the three values of a day are sought separately and may come from different
    // hours.
    AnnualMean.SetElement(d, DailyValue(StepMean, first, maxima));
    AnnualPE20.SetElement(d, DailyValue(StepPE20, first, maxima));
    AnnualPE80.SetElement(d, DailyValue(StepPE80, first, maxima));
    // Dividing by 365.0 avoids integer division; day 1 lies at 0 and day 365 at about 11.97, short
    // of 12.
    MonthAxis.SetElement(d, (d - 1) / 365.0 * 12);
  }
  guard.Check();
}

}  // namespace borx
