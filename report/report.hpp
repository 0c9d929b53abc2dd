// The report: ExportProfiles turns a series' deformers into its two
// profile charts (and, on request, their numbers as CSV) in the output
// folder, RunSeriesReport does it for every series of a model, and
// RunModelsReport for every series of many models, loading the next models
// while the series of earlier ones are drawn on worker threads. All three
// are runs of one pipeline (report/pipeline.hpp).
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
#include "report/reportsettings.hpp"

namespace borx {

// A listener that hears nothing.
ReportListener& NoListener();

// Computes the series' statistics, builds its two charts and writes them,
// the seasonal chart first. Raises on failure; nothing of this series is
// written when its statistics or its name are refused.
void ExportProfiles(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                    const ReportSettings& settings = {}, ReportListener& listener = NoListener(),
                    const ReportRun& run = {});

// ExportProfiles for every series of the model, in file order, the series
// rendered on min(Jobs, series) worker threads, at most 2 x jobs series
// ahead, and no more than the files the process may still open can hold,
// while the calling thread puts their files in place in series order. An
// error in series i stops the loop there: the files of series 0 .. i-1
// stay written (and those of series i before the error), and no temporary
// file is left.
void RunSeriesReport(const TModeloSintetizadorBORX& model, const ReportSettings& settings = {},
                     ReportListener& listener = NoListener(), const ReportRun& run = {});

// Models loaded ahead of the one whose files are being written.
inline constexpr int kModelsAhead = 2;

// What a report over many models asks of its caller, in the order of a
// model's life: Load and Accept on a loading thread of the report's own,
// in model order and at most kModelsAhead models ahead of the one being
// written; the others on the calling thread, in model order, Next, then
// Loading while the report waits for the model, Loaded, the listener's
// calls for its series, and Ended.
class ReportModels : public ReportListener {
 public:
  // Loads model i, raising on failure. progress hears the share of its
  // text read; stop is set when the report gives up.
  virtual std::unique_ptr<TModeloSintetizadorBORX> Load(int i,
                                                        const std::function<void(int)>& progress,
                                                        const std::atomic<bool>* stop) = 0;
  // Accepts model i, right after its load: raises to refuse it (its
  // warnings are still told, none of its files written), or returns the
  // folder of its files, made, ending with its separator (empty: the
  // settings' folder).
  virtual std::string Accept(int i, TModeloSintetizadorBORX& model) = 0;
  // Model i is next.
  virtual void Next(int i);
  // The share of model i's text read so far, while the report waits for it.
  virtual void Loading(int i, int percent);
  // Model i has loaded; its series follow.
  virtual void Loaded(int i, const TModeloSintetizadorBORX& model);
  // Model i is done: its files written (no failure), or what stopped it;
  // model is null when its load failed. The files of its series before the
  // failure stay written.
  virtual void Ended(int i, std::unique_ptr<TModeloSintetizadorBORX> model,
                     std::exception_ptr failure);
};

// The files of models 0 .. models-1, model after model and within a model
// series after series, as RunSeriesReport writes them for each alone, with
// at most settings.Jobs series drawn or waiting to be written at once, also
// across models. A model that fails ends there; the next goes on.
void RunModelsReport(int models, ReportModels& caller, const ReportSettings& settings,
                     const ReportRun& run = {});

}  // namespace borx
