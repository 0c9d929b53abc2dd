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

// The files of models 0 .. models-1, model after model and within a model
// series after series, as RunSeriesReport writes them for each alone, with
// at most settings.Jobs series drawn or waiting to be written at once, also
// across models. A model that fails ends there; the next goes on.
void RunModelsReport(int models, ReportModels& caller, const ReportSettings& settings,
                     const ReportRun& run = {});

}  // namespace borx
