// The report: ExportProfiles turns a series' deformers into its two
// profile charts (and, on request, their numbers as CSV) in the output
// folder, RunSeriesReport does it for every series of a model, and
// RunModelsReport for every series of many models, loading the next models
// while the series of earlier ones are drawn on worker threads.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "platform/workqueue.hpp"
#include "profiles/profilecharts.hpp"
#include "report/chartfilenames.hpp"
#include "report/chartformats.hpp"
#include "report/outputfolder.hpp"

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
  // Hears, before the first series, that fewer threads than asked for could
  // be started (started of wanted, and why no more; ThreadShortfallText
  // tells it): the series are drawn on those, or on the calling thread.
  std::function<void(int started, int wanted, const std::string& reason)> ThreadWarning;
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
// ahead, and no more than the files the process may still open can hold,
// while the calling thread puts their files in place in series order. An error in series i stops
// the loop there: the files of series 0 .. i-1 stay written (and those of series i before the
// error), and no temporary file is left.
void RunSeriesReport(const TModeloSintetizadorBORX& model, const ReportOptions& options = {});

// Models loaded ahead of the one whose files are being written.
inline constexpr int kModelsAhead = 2;

// What a report over many models leaves to its caller. Load runs on a
// thread of its own; the other steps run on the calling thread, in model
// order.
struct ModelSteps {
  // Loads model i, raising on failure, in model order and at most
  // kModelsAhead models ahead of the one being written. progress hears the
  // share of its text read; stop is set when the report gives up.
  std::function<std::unique_ptr<TModeloSintetizadorBORX>(
      int i, const std::function<void(int)>& progress, const std::atomic<bool>* stop)>
      Load;
  // Right after model i's load, on the same thread: raises to refuse the
  // model (its warnings are still told, none of its files written).
  std::function<void(int i, TModeloSintetizadorBORX& model)> Accept;
  // Makes the folder of model i's files and returns it, ending with its
  // separator; raises when it cannot. Called before its first file, once
  // the model has loaded. Empty: every model's files go to options.Folder.
  std::function<std::string(int i)> MakeFolder;
  // Model i is next.
  std::function<void(int i)> Begin;
  // The share of model i's text read so far, while the report waits for it.
  std::function<void(int i, int percent)> Loading;
  // Model i has loaded; its series follow.
  std::function<void(int i, const TModeloSintetizadorBORX& model)> Loaded;
  // Model i is done: its files written (no failure), or what stopped it;
  // model is null when its load failed. The files of its series before the
  // failure stay written.
  std::function<void(int i, std::unique_ptr<TModeloSintetizadorBORX> model,
                     std::exception_ptr failure)>
      End;
};

// The files of models 0 .. models-1, model after model and within a model
// series after series, as RunSeriesReport writes them for each alone, with
// at most options.Jobs series drawn or waiting to be written at once, also
// across models. options.Progress and options.Warning hear the series of
// the model between its Loaded and its End. A model that fails ends there;
// the next goes on.
void RunModelsReport(int models, const ModelSteps& steps, const ReportOptions& options);

}  // namespace borx
