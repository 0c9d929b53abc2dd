// TEMPORARY (#45): the former options on the new interfaces.
#include "report/oldoptions.hpp"

#include "report/report.hpp"

namespace borx {

namespace {

// The values are matched by position, so their order must follow the fields of ReportSettings.
ReportSettings SettingsOf(const ReportOptions& o) {
  return {o.Folder, o.Formats, o.Jobs, o.FitAxes};
}
// Both pointers are passed on unowned, and what they point to must outlive the run.
ReportRun RunOf(const ReportOptions& o) { return {o.Drawers, o.Stop}; }

// Forwards the report's calls to the former callbacks, skipping optional ones left empty. It holds
// only a reference and a pointer, so the options and steps must outlive it. steps_ is null in the
// reports that load no models, so the methods that use it may run only under RunModelsReport.
class OldListener : public ReportModels {
 public:
  OldListener(const ReportOptions& o, const ModelSteps* steps) : o_(o), steps_(steps) {}
  void SeriesNext(int i, const std::string& name) override {
    if (o_.Progress) o_.Progress(i, name);
  }
  void OutsideAxis(const std::string& series, const AxisWarning& w) override {
    if (o_.Warning) o_.Warning(series, w);
  }
  void ThreadsShort(const ThreadShortfall& s) override {
    if (o_.ThreadWarning) o_.ThreadWarning(s.Started, s.Wanted, s.Reason);
  }
  std::unique_ptr<TModeloSintetizadorBORX> Load(int i, const std::function<void(int)>& progress,
                                                const std::atomic<bool>* stop) override {
    // Unlike the other steps, Load is not tested first: an empty one throws
    // std::bad_function_call.
    return steps_->Load(i, progress, stop);
  }
  std::string Accept(int i, TModeloSintetizadorBORX& model) override {
    // Accept runs before MakeFolder, so a model refused by an exception gets no folder. Without
    // MakeFolder the result is an empty string.
    if (steps_->Accept) steps_->Accept(i, model);
    return steps_->MakeFolder ? steps_->MakeFolder(i) : std::string();
  }
  void Next(int i) override {
    if (steps_->Begin) steps_->Begin(i);
  }
  void Loading(int i, int percent) override {
    if (steps_->Loading) steps_->Loading(i, percent);
  }
  void Loaded(int i, const TModeloSintetizadorBORX& model) override {
    if (steps_->Loaded) steps_->Loaded(i, model);
  }
  void Ended(int i, std::unique_ptr<TModeloSintetizadorBORX> model,
             std::exception_ptr failure) override {
    if (steps_->End) steps_->End(i, std::move(model), failure);
  }

 private:
  const ReportOptions& o_;
  const ModelSteps* steps_;
};

}  // namespace

void ExportProfiles(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                    const ReportOptions& options) {
  // No steps are needed here; the call below picks the overload with five parameters, not this
  // function again.
  OldListener l(options, nullptr);
  ExportProfiles(seriesName, deformers, SettingsOf(options), l, RunOf(options));
}

void RunSeriesReport(const TModeloSintetizadorBORX& model, const ReportOptions& options) {
  OldListener l(options, nullptr);
  RunSeriesReport(model, SettingsOf(options), l, RunOf(options));
}

void RunModelsReport(int models, const ModelSteps& steps, const ReportOptions& options) {
  // The listener lives on this stack frame, which is enough only while the report calls it before
  // returning.
  OldListener l(options, &steps);
  RunModelsReport(models, l, SettingsOf(options), RunOf(options));
}

}  // namespace borx
