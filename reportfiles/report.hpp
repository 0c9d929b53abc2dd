// The per-series report: ExportProfiles turns a series' deformers into its
// two profile charts (and, on request, their numbers as CSV) in the output
// folder, and RunSeriesReport does it for every series of a model, in
// order, with the series drawn on worker threads.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "platform/workqueue.hpp"
#include "report/profilecharts.hpp"
#include "reportfiles/chartfilenames.hpp"
#include "reportfiles/chartformats.hpp"
#include "reportfiles/outputfolder.hpp"

namespace borx {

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
  // the series name and the chart's values and axis (AxisWarningText tells it).
  std::function<void(const std::string& seriesName, const AxisWarning& warning)> Warning;
  // Once *Stop is true, the report ends quietly after the file it is putting
  // in place: no other file is written (a window that closes).
  const std::atomic<bool>* Stop = nullptr;
};

// Computes the series' statistics, builds its two charts and writes them,
// the seasonal chart first. Raises on failure; nothing of this series is
// written when its statistics or its name are refused.
void ExportProfiles(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                    const ReportOptions& options = {});

// ExportProfiles for every series of the model, in file order, the series
// rendered on min(Jobs, series) worker threads, at most 2 x jobs series
// ahead, while the calling thread puts their files in place in series
// order. An error in series i stops the loop there: the files of series
// 0 .. i-1 stay written (and those of series i before the error), and no
// temporary file is left.
void RunSeriesReport(const TModeloSintetizadorBORX& model, const ReportOptions& options = {});

}  // namespace borx
