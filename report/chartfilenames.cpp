#include "report/chartfilenames.hpp"

#include <algorithm>
#include <climits>

#include "platform/cp1252.hpp"
#include "platform/errors.hpp"

namespace borx {

std::string ChartFile(const std::string& folder, ProfileChart which, const std::string& seriesName,
                      OutputFormat format) {
  return folder + (which == ProfileChart::Seasonal ? "PerfilDiarioEstacional_" : "PerfilAnual_") +
         Cp1252ToUtf8(seriesName) + FormatOf(format).Extension;
}

std::string SeasonalChartFile(const std::string& folder, const std::string& seriesName) {
  return ChartFile(folder, ProfileChart::Seasonal, seriesName, OutputFormat::Jpeg);
}

std::string AnnualChartFile(const std::string& folder, const std::string& seriesName) {
  return ChartFile(folder, ProfileChart::Annual, seriesName, OutputFormat::Jpeg);
}

namespace {

// The bytes that become control characters in a file name: C0, DEL, and
// the five that Windows-1252 leaves undefined, which decode to C1.
bool IsControl(unsigned char u) {
  return u < 32 || u == 127 || u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D;
}

}  // namespace

void CheckFileNamePart(const std::string& seriesName) {
  for (char c : seriesName) {
    if (c == '/' || c == '\\' || IsControl(static_cast<unsigned char>(c))) {
      Error e(N_("The series \"%1$s\" cannot name a file: it holds '/', '\\' or a control "
                 "character"),
              {seriesName});
      e.SetSeriesNamed(seriesName);
      throw e;
    }
  }
  const std::size_t bytes = Cp1252ToUtf8(seriesName).size();
  std::size_t longest = 0;
  for (ProfileChart which : kProfileCharts)
    for (const ChartFormat& f : ChartFormats())
      longest = std::max(longest, ChartFile("", which, "", f.Format).size());
  if (bytes > NAME_MAX - longest) {
    // The message shows the name's start, which tells the series: the
    // whole name beside it would only repeat it at length.
    const std::size_t shown = 40;
    Error e(N_("The series \"%1$s\" cannot name a file: its name has %2$s bytes and the "
               "most is %3$s"),
            {seriesName.substr(0, shown) + (seriesName.size() > shown ? "..." : ""),
             std::to_string(bytes), std::to_string(NAME_MAX - longest)});
    e.SetSeriesNamed(seriesName);
    throw e;
  }
}

}  // namespace borx
