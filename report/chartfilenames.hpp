// The names of the report's files: each chart's file in each format, and
// the check that a series name can be part of a file name.
#pragma once

#include <string>

#include "report/chartformats.hpp"

namespace borx {

// The file of a series' chart in the format.
std::string ChartFile(const std::string& folder, ProfileChart which, const std::string& seriesName,
                      OutputFormat format);
// The two image file names of a series' charts, in the order they are written.
std::string SeasonalChartFile(const std::string& folder, const std::string& seriesName);
std::string AnnualChartFile(const std::string& folder, const std::string& seriesName);

// Refuses a series name (Windows-1252) that cannot be part of a file name:
// it must stay a plain name inside the output folder, short enough for the
// longest of its files.
void CheckFileNamePart(const std::string& seriesName);

}  // namespace borx
