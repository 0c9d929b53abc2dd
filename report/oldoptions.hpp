// TEMPORARY (#45): the report's former options, kept while the faces move
// to ReportSettings, ReportListener and ReportRun. Removed before landing.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "report/reportsettings.hpp"

namespace borx {

// Progress, Warning and ThreadWarning may be left empty: OldListener tests each before calling it.
struct ReportOptions {
  // Worked out anew for each object, so it follows HOME as it is at that moment.
  std::string Folder = DefaultOutputFolder();
  std::vector<OutputFormat> Formats{OutputFormat::Jpeg};
  int Jobs = 1;
  // Not owned; null means there are no drawing threads.
  WorkQueue* Drawers = nullptr;
  std::function<void(int, const std::string&)> Progress;
  bool FitAxes = false;
  std::function<void(const std::string& seriesName, const AxisWarning& warning)> Warning;
  std::function<void(int started, int wanted, const std::string& reason)> ThreadWarning;
  const std::atomic<bool>* Stop = nullptr;
};

// Load must be set; the other steps may be left empty. Each is told the model's index i.
struct ModelSteps {
  std::function<std::unique_ptr<TModeloSintetizadorBORX>(
      int i, const std::function<void(int)>& progress, const std::atomic<bool>* stop)>
      Load;
  std::function<void(int i, TModeloSintetizadorBORX& model)> Accept;
  // The returned string becomes the result of OldListener's Accept.
  std::function<std::string(int i)> MakeFolder;
  std::function<void(int i)> Begin;
  std::function<void(int i, int percent)> Loading;
  std::function<void(int i, const TModeloSintetizadorBORX& model)> Loaded;
  // The model is moved in, so this step owns it from then on; failure comes with it.
  std::function<void(int i, std::unique_ptr<TModeloSintetizadorBORX> model,
                     std::exception_ptr failure)>
      End;
};

// These three wrap the options in an OldListener and call the overloads that take ReportSettings
// and ReportRun.
void ExportProfiles(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                    const ReportOptions& options);
void RunSeriesReport(const TModeloSintetizadorBORX& model, const ReportOptions& options);
void RunModelsReport(int models, const ModelSteps& steps, const ReportOptions& options);

}  // namespace borx
