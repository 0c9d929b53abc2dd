// The two profile charts of a series, as chart models: the seasonal daily
// profile and the annual cycle, with the axes its kind asks for. No
// toolkit: the report, the benchmarks, the tests and a window view draw
// them on whatever surface they have.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/profiles.hpp"
#include "chart/ugraficador.hpp"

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

// The unit of the chart's x values: "hora" or "mes".
const char* XUnit(ProfileChart which);

}  // namespace borx
