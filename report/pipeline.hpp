// The pipeline of a report: the series of one or many models rendered on
// worker threads in order, within the bounds of the series in flight and
// of the files the process may open, also across models, while the
// calling thread puts their files in place in order. The models beyond
// the first are loaded ahead (LoadAhead).
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "platform/safefile.hpp"
#include "platform/workqueue.hpp"
#include "report/loadahead.hpp"
#include "report/reportsettings.hpp"
#include "report/seriesfiles.hpp"

namespace borx {

// The series a report writes of one model: their names and deformers.
class SeriesSet {
 public:
  explicit SeriesSet(const TModeloSintetizadorBORX& model)
      : names_(&model.SeriesNames), rows_(&model.Deformers), count_(model.SeriesCount) {}
  // One series alone.
  SeriesSet(const std::string& name, const TDAOf_ddp_VectDeMuestras& row)
      : name_(&name), row_(&row), count_(1) {}
  int Count() const noexcept { return count_; }
  const std::string& Name(int s) const { return names_ ? (*names_)[s] : *name_; }
  const TDAOf_ddp_VectDeMuestras& Deformers(int s) const { return rows_ ? (*rows_)[s] : *row_; }

 private:
  const TDAofString* names_ = nullptr;
  const TMatOf_ddp_VectDeMuestras* rows_ = nullptr;
  const std::string* name_ = nullptr;
  const TDAOf_ddp_VectDeMuestras* row_ = nullptr;
  int count_;
};

class ModelsPipeline {
 public:
  // A report over models loaded by caller (which also hears it), or over
  // one given with Preloaded (caller null: listener hears it).
  ModelsPipeline(int models, ReportModels* caller, ReportListener& listener,
                 const ReportSettings& settings, const ReportRun& run);
  // Stops the load and the renders still running, and waits for them.
  ~ModelsPipeline();
  ModelsPipeline(const ModelsPipeline&) = delete;
  ModelsPipeline& operator=(const ModelsPipeline&) = delete;

  // The one model, already there: its series into the settings' folder.
  void Preloaded(const SeriesSet& series);
  // Writes the models in order. Without a thread to load on ahead, each
  // loads on the calling thread as it is reached. A model that fails ends
  // there; the next goes on. The failure of a preloaded model is raised.
  void Run();

 private:
  // A model of the report, from its load until its files are written.
  struct Slot {
    std::optional<SeriesSet> Series;               // once loaded
    std::string Folder;                            // of its files
    std::exception_ptr Failure;                    // of its load, acceptance, folder or Writing
    bool Ready = false;                            // loaded, or its load failed
    std::vector<std::optional<SeriesFiles>> Done;  // rendered, not yet written
    int Submitted = 0;                             // series handed to the workers
    int Finished = 0;                              // of those, rendered or skipped
    std::atomic<bool> Stop{false};                 // a series failed: the later ones are skipped
  };

  std::exception_ptr WriteModel(int i);
  void Fill(Slot& slot, const std::optional<SeriesSet>& series, const std::string& folder,
            std::exception_ptr failure);
  void Adopt(Slot& slot, const LoadAhead::Result& loaded);
  SeriesFiles Rendered(Slot& slot, int s);
  std::pair<int, int> NextSeries();
  void SubmitAhead();
  void RenderPart(Slot& slot, int s, int c, SplitSeries& split);
  void StartWorkers(int seriesCount);
  void ReleaseReplaced(std::vector<SafeFileWriter> files);
  void DropRendered(Slot& slot);

  ReportModels* const caller_;
  ReportListener& listener_;
  const ReportSettings& settings_;
  const ReportRun& run_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::unique_ptr<LoadAhead> loader_;
  // The scheduler's state: the slots' Ready and what follows it, and these.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stop_{false};
  int nextModel_ = 0, nextSeries_ = 0;  // the next series to submit
  int inFlight_ = 0;                    // series submitted and not yet written or dropped
  int ahead_ = 1;                       // the most series in flight
  std::atomic<int> unreleased_{0};      // series whose replaced files are yet to be freed
  const long long openable_;
  std::unique_ptr<WorkQueue> queue_;
};

}  // namespace borx
