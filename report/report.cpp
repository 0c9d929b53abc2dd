/*
 * Runs a report over one series, one model or many models, each as a ModelsPipeline that lives for
 * the length of the call. The first two hand over data already in memory through RunOne; the last
 * lets the caller load its models. The listener and caller methods do nothing by default, so a
 * caller overrides just those it needs.
 */
#include "report/report.hpp"

#include "report/pipeline.hpp"

namespace borx {

void ReportListener::SeriesNext(int, const std::string&) {}
void ReportListener::OutsideAxis(const std::string&, const AxisWarning&) {}
void ReportListener::ThreadsShort(const ThreadShortfall&) {}
void ReportListener::Written(const std::string&) {}

// An empty folder sends the model's files to the settings' folder.
std::string ReportModels::Folder(int) { return {}; }
void ReportModels::Keep(int, TModeloSintetizadorBORX&) {}
void ReportModels::Next(int) {}
void ReportModels::Loading(int, int) {}
void ReportModels::Loaded(int, const TModeloSintetizadorBORX&) {}
void ReportModels::Writing(int, const TModeloSintetizadorBORX&) {}
// The model arrives by value, so this default frees it.
void ReportModels::Ended(int, std::unique_ptr<TModeloSintetizadorBORX>, std::exception_ptr) {}

ReportListener& NoListener() {
  static ReportListener none;
  return none;
}

namespace {

void RunOne(const SeriesSet& series, const ReportSettings& settings, ReportListener& listener,
            const ReportRun& run) {
  // Preloaded must come before Run, which would otherwise find no series to write. The set holds
  // pointers only, so the names and deformers must outlive this call.
  ModelsPipeline pipeline(1, nullptr, listener, settings, run);
  pipeline.Preloaded(series);
  pipeline.Run();
}

}  // namespace

void ExportProfiles(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                    const ReportSettings& settings, ReportListener& listener,
                    const ReportRun& run) {
  RunOne(SeriesSet(seriesName, deformers), settings, listener, run);
}

void RunSeriesReport(const TModeloSintetizadorBORX& model, const ReportSettings& settings,
                     ReportListener& listener, const ReportRun& run) {
  RunOne(SeriesSet(model), settings, listener, run);
}

void RunModelsReport(int models, ReportModels& caller, const ReportSettings& settings,
                     const ReportRun& run) {
  ModelsPipeline pipeline(models, &caller, caller, settings, run);
  pipeline.Run();
}

}  // namespace borx
