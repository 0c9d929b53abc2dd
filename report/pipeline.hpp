// The pipeline of a report: the series of one or many models rendered on
// worker threads in order, within the bounds of the series in flight and
// of the files the process may open, also across models, while the
// calling thread puts their files in place in order. The models beyond
// the first are loaded ahead (LoadAhead). The series of a text are drawn as
// they are read, into temporary files in the settings' folder, or held in
// memory until the model is accepted where its folder is its own.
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
#include "platform/formatsettings.hpp"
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
  // A chart drawn before its model was accepted, its files in memory.
  struct Waiting {
    int Series = 0, Chart = 0;
    std::shared_ptr<SplitSeries> Split;
    SeriesFiles Part;
  };

  // A model of the report, from its load until its files are written.
  struct Slot {
    std::optional<SeriesSet> Series;               // once loaded
    std::string Folder;                            // of its files
    bool FolderThere = false;                      // the settings' folder, there from the start
    std::exception_ptr Failure;                    // of its load, acceptance, folder or Writing
    bool Ready = false;                            // loaded, or its load failed
    std::atomic<bool> Accepted{false};             // loaded and accepted: its files may be made
    std::vector<std::optional<SeriesFiles>> Done;  // rendered, not yet written
    int Submitted = 0;                             // series handed to the workers
    int Finished = 0;                              // of those, rendered or skipped
    std::atomic<bool> Stop{false};                 // a series failed: the later ones are skipped
    // While its text is read: the series read so far, sized once.
    int Read = 0;
    std::vector<std::string> ReadNames;
    std::vector<const TDAOf_ddp_VectDeMuestras*> ReadRows;
    std::vector<Waiting> Waits;  // charts waiting for it to be accepted
  };

  // A series to submit: its model's slot, its index, name and deformers.
  struct Next {
    Slot* In = nullptr;
    int Series = 0, Count = 0;
    const std::string* Name = nullptr;
    const TDAOf_ddp_VectDeMuestras* Deformers = nullptr;
  };

  std::exception_ptr WriteModel(int i);
  void Fill(Slot& slot, const std::optional<SeriesSet>& series, std::exception_ptr failure);
  void Adopt(Slot& slot, const LoadAhead::Result& loaded);
  SeriesFiles Rendered(Slot& slot, int s);
  Next NextSeries();
  void SubmitAhead(bool tell);
  void RenderPart(const Next& next, int c, const std::shared_ptr<SplitSeries>& split);
  void Keep(Slot& slot, int s, int c, SplitSeries& split, SeriesFiles part);
  void StartWorkers(int seriesCount);
  void ReleaseReplaced(std::vector<SafeFileWriter> files);
  void DropRendered(Slot& slot);
  // The loads' hooks (LoadAhead::Hooks).
  void SeriesRead(int i, int s, int count, const std::string& name,
                  const TDAOf_ddp_VectDeMuestras& deformers);
  void LoadReady(int i);
  void Abandon(int i);

  ReportModels* const caller_;
  ReportListener& listener_;
  const ReportSettings& settings_;
  const ReportRun& run_;
  const FormatSettings format_;  // of the thread that runs the report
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
  std::once_flag workersMade_;
  std::unique_ptr<WorkQueue> queue_;
  bool streaming_ = false;               // series are submitted while their text is read
  std::vector<ThreadShortfall> untold_;  // of the workers made, for the writer to tell
  int hooks_ = 0;                        // loads' hooks running that may submit
};

}  // namespace borx
