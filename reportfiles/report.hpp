// The per-series report: the series loop and ExportProfiles, which turns a
// series' deformers into its two profile charts (and, on request, their
// numbers as CSV) in the output folder.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "platform/workqueue.hpp"
#include "report/profilecharts.hpp"

namespace borx {

// The fixed output folder of the report: c:\basura\ on Windows,
// $HOME/basura/ elsewhere.
std::string DefaultOutputFolder();

// The files written for each chart: its image (JPEG, PNG from the same
// raster, SVG and PDF drawn as vectors), its numbers.
enum class OutputFormat { Jpeg, Csv, Png, Svg, Pdf };

// The format named as on the command line ("jpg", "jpeg", "png", "svg",
// "pdf", "csv"; case-insensitive), or nothing.
std::optional<OutputFormat> FormatNamed(std::string_view name);
// The format of a file name's extension (".jpg", ".png", ...), or nothing.
std::optional<OutputFormat> FormatOfFile(const std::string& fileName);

struct ReportOptions {
  // Folder the files go to, ending with its separator.
  std::string Folder = DefaultOutputFolder();
  // The files of each chart, written in this order.
  std::vector<OutputFormat> Formats{OutputFormat::Jpeg};
  // Series drawn at once; 1 draws them one after the other.
  int Jobs = 1;
  // The threads the charts are drawn on (StartChartDrawers); nullptr: each
  // on the thread that encodes it.
  WorkQueue* Drawers = nullptr;
  // Called before each series with its 0-based index and name.
  std::function<void(int, const std::string&)> Progress;
  // Draws the y axes fitted to the data instead of the documented ranges.
  bool FitAxes = false;
  // Hears, in series order, each chart whose values lie outside its y axis:
  // the series name and what to tell (ValuesOutsideAxis).
  std::function<void(const std::string& seriesName, const std::string& warning)> Warning;
};

// The bytes of the chart's file in the format (the report's own writers).
std::string ChartBytes(TGrafico& chart, ProfileChart which, OutputFormat format,
                       const std::string& fileName);

// The file of a series' chart in the format.
std::string ChartFile(const std::string& folder, ProfileChart which, const std::string& seriesName,
                      OutputFormat format);
// The two image file names of a series' charts, in the order they are written.
std::string SeasonalChartFile(const std::string& folder, const std::string& seriesName);
std::string AnnualChartFile(const std::string& folder, const std::string& seriesName);

// Computes the series' statistics, builds its two charts and writes them,
// the seasonal chart first. Raises on failure; nothing of this series is
// written when its statistics or its name are refused.
void ExportProfiles(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                    const ReportOptions& options = {});

// Threads that draw charts, each of which sets up its fonts as it starts:
// the first text drawn on a thread waits for that (several milliseconds,
// one thread after the other), so these are made before a model loads and
// get ready while it does. Needs the toolkit's application object.
std::unique_ptr<WorkQueue> StartChartDrawers(int threads);
// Drawing threads enough for the report's charts: each draws a chart in
// about a third of the time its encoding and writing take, and every one
// more waits longer for its fonts.
inline constexpr int kChartDrawers = 4;

// ExportProfiles for every series of the model, in file order. An error in
// series i stops the loop there: the files of series 0 .. i-1 stay written.
void RunSeriesReport(const TModeloSintetizadorBORX& model, const ReportOptions& options = {});

}  // namespace borx
