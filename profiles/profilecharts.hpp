// The two profile charts of a series, as chart models: the seasonal daily
// profile and the annual cycle, with the axes its kind asks for. No
// toolkit: the report, the benchmarks, the tests and a window view draw
// them on whatever surface they have.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "chart/ugraficador.hpp"
#include "profiles/profiles.hpp"

namespace borx {

enum class ProfileChart { Seasonal, Annual };

// The size of every profile chart image, in the files and in a view.
inline constexpr int kProfileChartWidth = 1200;
inline constexpr int kProfileChartHeight = 600;

// The charts of a series in the order the report writes them.
inline constexpr std::array<ProfileChart, 2> kProfileCharts{ProfileChart::Seasonal,
                                                            ProfileChart::Annual};

// The chart with its title, both axes, the x series "hora" and the y series
// "VE", "PE_20%" and "PE_80%" (copies of the statistics' vectors).
std::unique_ptr<TGrafico> MakeProfileChart(ProfileChart which, SeriesKind kind,
                                           const std::string& seriesName,
                                           const ProfileStatistics& st);

// The chart's title and axes alone, without series: what MakeProfileChart
// starts from.
std::unique_ptr<TGrafico> MakeProfileChartFrame(ProfileChart which, SeriesKind kind,
                                                const std::string& seriesName);

// The title of the chart's y axis for a series of the kind (Windows-1252).
std::string YAxisTitle(ProfileChart which, SeriesKind kind);

// The documented range of the chart's x axis: 0 to 96 hours, 0 to 12
// months.
std::pair<double, double> XRangeOf(ProfileChart which);

// The unit of the chart's x values: "hora" or "mes".
const char* XUnit(ProfileChart which);

// Fits the chart's y axis to the values of its y series by the axis' own
// nice-scale selection (outward, aiming at 10 divisions), labelled with as
// many decimals as the step needs to tell the labels apart. The x axis keeps
// its settings. The range error of the selection passes (values far from
// zero compared with their spread).
void FitYAxisToData(TGrafico& chart);

// The same over the rows whose x value lies in [xFrom, xTo] only: the y
// axis of a chart zoomed to that range.
void FitYAxisToData(TGrafico& chart, double xFrom, double xTo);

// Zooms the chart's x axis to [from, to] as the axis' own nice-scale
// selection rounds it (outward, aiming at 10 divisions), labelled with as
// many decimals as the step needs. The range error of the selection passes.
void ZoomXAxis(TGrafico& chart, double from, double to);

// The label decimals that tell apart the labels of a nice step (1, 2 or 5
// times a power of ten): 0 for steps of 1 and more, 1 for 0.1 to 0.5, ...
int LabelDigitsOf(double step);

// Values of a chart's y series outside its y axis range: the extreme value
// on each side that has some, and the axis range.
struct AxisWarning {
  ProfileChart Chart = ProfileChart::Seasonal;
  bool Below = false, Above = false;
  double Lowest = 0, Highest = 0;  // of the values
  double Min = 0, Max = 0;         // of the axis
};
// Nothing when every value is inside (the bounds included).
std::optional<AxisWarning> OutsideAxis(const TGrafico& chart, ProfileChart which);

}  // namespace borx
