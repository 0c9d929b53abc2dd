// Sites side by side (#59): the profiles of one series (or of one kind of
// series) of several models on one chart, a line for each model's
// expected value named by the model's file stem, and optionally its values
// exceeded with probability 20 % and 80 %. Models of different step or
// sample counts compare on their profiles, 96 and 365 points each.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chart/ugraficador.hpp"
#include "model/umodelosintborx.hpp"
#include "profiles/profilecharts.hpp"
#include "profiles/profiles.hpp"

namespace borx {

// What a comparison takes of each model: the series of a name, or the
// first series whose name starts with a kind's mark ("KTM_", "TMP_",
// "VIENTO_").
struct ComparedSeries {
  std::string Key;  // the name or the mark (Windows-1252)
  bool ByKind = false;
};
// The row of the model's series the comparison takes, or -1 when the model
// has none.
int SeriesCompared(const TModeloSintetizadorBORX& model, const ComparedSeries& compared);
// The marks of the kinds of series, in the order a list offers them.
const std::vector<std::string>& KindMarks();

// One model's line: its file stem (UTF-8 turned to Windows-1252, as the
// chart's texts are) and the statistics of its series.
struct ComparedProfiles {
  std::string Stem;
  const ProfileStatistics* Statistics = nullptr;
};

// The chart of the profile with, for each model in order, its expected
// value as a line named by its stem and, withExceedance, its 20 % and 80 %
// values named "STEM PE_20%" and "STEM PE_80%"; the title and axes those of
// the series' kind, the title naming what is compared.
std::unique_ptr<TGrafico> MakeComparisonChart(ProfileChart which, SeriesKind kind,
                                              const std::string& compared,
                                              const std::vector<ComparedProfiles>& models,
                                              bool withExceedance);

}  // namespace borx
