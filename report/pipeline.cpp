#include "report/pipeline.hpp"

#include <algorithm>
#include <utility>

#include "platform/formatsettings.hpp"
#include "platform/process.hpp"
#include "report/chartdrawers.hpp"
#include "report/chartformats.hpp"

namespace borx {

namespace {

// Files the report may hold open at once besides those the process has
// open: room for what drawing and writing open meanwhile (fonts, folders).
constexpr int kFilesKeptFree = 16;

// The report's format settings on this thread while it submits: a task
// runs under the settings of the thread that submits it, and a load's
// hook runs under those of the file it reads.
class SubmittingUnder {
 public:
  explicit SubmittingUnder(const FormatSettings& format)
      : current_(CurrentFormat()), saved_(std::exchange(current_, format)) {}
  ~SubmittingUnder() { current_ = std::move(saved_); }
  SubmittingUnder(const SubmittingUnder&) = delete;
  SubmittingUnder& operator=(const SubmittingUnder&) = delete;

 private:
  FormatSettings& current_;
  FormatSettings saved_;
};

}  // namespace

ModelsPipeline::ModelsPipeline(int models, ReportModels* caller, ReportListener& listener,
                               const ReportSettings& settings, const ReportRun& run)
    : caller_(caller),
      listener_(listener),
      settings_(settings),
      run_(run),
      format_(CurrentFormat()),
      openable_(std::max(0, OpenableFiles() - kFilesKeptFree)) {
  for (int i = 0; i < models; ++i) {
    slots_.push_back(std::make_unique<Slot>());
    const std::string folder = caller_ != nullptr ? caller_->Folder(i) : std::string();
    slots_.back()->Folder = folder.empty() ? settings_.Folder : folder;
    slots_.back()->FolderThere = folder.empty();
  }
  if (caller_ != nullptr) {
    LoadAhead::Hooks hooks;
    hooks.Ready = [this](int i) { LoadReady(i); };
    // Under an address-space limit a series waits for its whole model, as
    // it did before series were drawn during the load: the load's buffers and
    // the workers' charts at once left a run near the limit out of memory
    // now and then (1 run in 20 of the limits sweep).
    if (!AddressSpaceLimited())
      hooks.SeriesRead = [this](int i, int s, int count, const std::string& name,
                                const TDAOf_ddp_VectDeMuestras& deformers) {
        SeriesRead(i, s, count, name, deformers);
      };
    hooks.Abandoned = [this](int i) { Abandon(i); };
    loader_ = std::make_unique<LoadAhead>(models, *caller_, std::move(hooks));
  }
}

// The renders still running read the models the loader holds: they end
// first. No load's hook submits any more once they do.
ModelsPipeline::~ModelsPipeline() {
  {
    std::unique_lock lock(mutex_);
    stop_ = true;
    changed_.wait(lock, [&] { return hooks_ == 0; });
  }
  changed_.notify_all();
  queue_.reset();
  loader_.reset();
}

void ModelsPipeline::Preloaded(const SeriesSet& series) {
  const std::lock_guard lock(mutex_);
  Fill(*slots_[0], series, nullptr);
}

void ModelsPipeline::Run() {
  // One model has nothing to load ahead of.
  if (loader_ && slots_.size() > 1)
    if (const std::string reason = loader_->Start(); !reason.empty())
      listener_.ThreadsShort({0, 1, reason});
  for (int i = 0; i < static_cast<int>(slots_.size()) && !run_.Stopped(); ++i) {
    const std::exception_ptr failure = WriteModel(i);
    if (failure && caller_ == nullptr) std::rethrow_exception(failure);
  }
}

// With the lock held: the slot gets its series (none when its load
// failed) and its failure.
void ModelsPipeline::Fill(Slot& slot, const std::optional<SeriesSet>& series,
                          std::exception_ptr failure) {
  slot.Series = series;
  if (series && slot.Done.empty()) slot.Done.resize(static_cast<std::size_t>(series->Count()));
  slot.Failure = std::move(failure);
  slot.Ready = true;
  slot.Accepted = series && !slot.Failure;
}

// With the lock held: the slot takes over what the load of its model left.
void ModelsPipeline::Adopt(Slot& slot, const LoadAhead::Result& loaded) {
  Fill(slot, loaded.Model ? std::optional<SeriesSet>(*loaded.Model) : std::nullopt, loaded.Failure);
}

std::exception_ptr ModelsPipeline::WriteModel(int i) {
  Slot& slot = *slots_[static_cast<std::size_t>(i)];
  if (caller_ != nullptr) {
    caller_->Next(i);
    const LoadAhead::Result& loaded = loader_->Wait(i);
    {
      const std::lock_guard lock(mutex_);
      if (!slot.Ready) Adopt(slot, loaded);
    }
    if (loaded.Model) caller_->Loaded(i, *loaded.Model);
    if (loaded.Model && !loaded.Failure) {
      try {
        caller_->Writing(i, *loaded.Model);
      } catch (...) {
        // Its series rendered ahead are dropped below, none is submitted now.
        const std::lock_guard lock(mutex_);
        slot.Failure = std::current_exception();
      }
    }
  }
  SubmitAhead(true);
  std::exception_ptr failure = slot.Failure;
  const int count = slot.Series ? slot.Series->Count() : 0;
  for (int s = 0; !failure && s < count && !run_.Stopped(); ++s) {
    const std::string& name = slot.Series->Name(s);
    listener_.SeriesNext(s, name);
    SeriesFiles files = Rendered(slot, s);
    try {
      WriteSeries(files, name, listener_, run_);
    } catch (...) {
      failure = std::current_exception();
    }
    ReleaseReplaced(std::move(files.Files));
  }
  // Its series still rendering end before the model goes.
  if (failure || run_.Stopped()) DropRendered(slot);
  if (caller_ == nullptr) return failure;
  {
    const std::lock_guard lock(mutex_);
    slot.Series.reset();
  }
  // The next model loads only once the caller is done with this one, so
  // that no more than kModelsAhead + 1 are ever held at once.
  caller_->Ended(i, loader_->Take(i), failure);
  loader_->Done();
  return failure;
}

// Series s of the model, rendered; meanwhile the series after it are
// submitted as the workers and the loads allow.
SeriesFiles ModelsPipeline::Rendered(Slot& slot, int s) {
  for (;;) {
    SubmitAhead(true);
    std::unique_lock lock(mutex_);
    std::optional<SeriesFiles>& done = slot.Done[static_cast<std::size_t>(s)];
    if (done) {
      SeriesFiles files = std::move(*done);
      done.reset();
      --inFlight_;
      return files;
    }
    changed_.wait(lock);
  }
}

// The next series to submit, in order, while fewer than ahead_ are in
// flight, or none (In null) when there is none yet. A model still loading
// gives the series of its text read so far.
ModelsPipeline::Next ModelsPipeline::NextSeries() {
  const std::lock_guard lock(mutex_);
  // However many jobs, the series that hold files stay within what the
  // process may open; the next series to write is always rendered.
  const long long holding = static_cast<long long>(inFlight_) + 1 + unreleased_;
  if (inFlight_ >= ahead_ || (inFlight_ > 0 && holding * FilesPerSeries(settings_) > openable_))
    return {};
  for (; nextModel_ < static_cast<int>(slots_.size()); ++nextModel_, nextSeries_ = 0) {
    Slot& slot = *slots_[static_cast<std::size_t>(nextModel_)];
    if (!slot.Ready) {
      const LoadAhead::Result* loaded = loader_ ? loader_->Ready(nextModel_) : nullptr;
      if (loaded == nullptr) {
        if (!streaming_ || slot.Stop || nextSeries_ >= slot.Read) return {};
        ++inFlight_;
        ++slot.Submitted;
        const auto s = static_cast<std::size_t>(nextSeries_);
        return {&slot, nextSeries_++, static_cast<int>(slot.ReadRows.size()), &slot.ReadNames[s],
                slot.ReadRows[s]};
      }
      Adopt(slot, *loaded);
    }
    if (slot.Series && !slot.Failure && !slot.Stop && nextSeries_ < slot.Series->Count()) {
      ++inFlight_;
      ++slot.Submitted;
      const int s = nextSeries_++;
      // A series submitted while its text was read keeps that name.
      return {&slot, s, slot.Series->Count(), &slot.Series->Name(s), &slot.Series->Deformers(s)};
    }
  }
  return {};
}

// tell: on the writer's thread, which tells the listener the workers'
// shortfall.
void ModelsPipeline::SubmitAhead(bool tell) {
  const SubmittingUnder format(format_);
  for (Next next = NextSeries(); next.In != nullptr; next = NextSeries()) {
    std::call_once(workersMade_, [&] { StartWorkers(next.Count); });
    const auto split = std::make_shared<SplitSeries>();
    for (int c = 0; c < 2; ++c)
      queue_->Submit([this, next, c, split] { RenderPart(next, c, split); });
  }
  if (!tell) return;
  std::vector<ThreadShortfall> untold;
  {
    const std::lock_guard lock(mutex_);
    untold = std::exchange(untold_, {});
  }
  for (const ThreadShortfall& shortfall : untold) listener_.ThreadsShort(shortfall);
}

// The workers, made for the first series of the first model: no more than
// the series that can be in flight, those of the model being written and
// of the models loaded ahead of it (as many as its series when it is the
// only one). Their shortfall is told by the writer.
void ModelsPipeline::StartWorkers(int seriesCount) {
  const int most = slots_.size() == 1 ? seriesCount : (kModelsAhead + 1) * seriesCount;
  const int workers = std::max(1, std::min(settings_.Jobs, most));
  queue_ = std::make_unique<WorkQueue>(workers);
  std::vector<ThreadShortfall> untold;
  if (const std::optional<ThreadShortfall> shortfall = queue_->Shortfall())
    untold.push_back(*shortfall);
  // As many drawing threads as the charts pay for and the workers keep
  // busy, counting on the later models to have as many series as the first.
  if (run_.Drawers != nullptr) {
    const long long images =
        std::count_if(settings_.Formats.begin(), settings_.Formats.end(),
                      [](OutputFormat format) { return FormatOf(format).Image; });
    const long long charts = static_cast<long long>(slots_.size()) * seriesCount *
                             static_cast<long long>(kProfileCharts.size()) * images;
    if (charts > 0) {
      run_.Drawers->Grow(ChartDrawersFor(charts, queue_->Threads(), WorkQueue::Cores()));
      if (const std::optional<ThreadShortfall> shortfall = run_.Drawers->Shortfall())
        untold.push_back(*shortfall);
    }
  }
  const std::lock_guard lock(mutex_);
  untold_ = std::move(untold);
  // Two tasks a series: the queue holds them without blocking. A series
  // runs ahead of its load only on workers of its own.
  ahead_ = queue_->Inline() ? 1 : workers;
  streaming_ = !queue_->Inline();
}

// Chart c of the series, on a worker; the second of the two puts the
// series in place for the writer. Before its model is accepted, a folder
// of its own may not be there yet: its files wait in memory. A load that
// fails leaves none of them.
void ModelsPipeline::RenderPart(const Next& next, int c,
                                const std::shared_ptr<SplitSeries>& split) {
  Slot& slot = *next.In;
  const std::string& name = *next.Name;
  std::shared_ptr<const SeriesBasis> basis;
  if (c == 0) {
    // A stopped series is skipped: both its tasks find no basis.
    if (!slot.Stop && !stop_ && !run_.Stopped())
      basis = std::make_shared<const SeriesBasis>(MakeBasis(name, *next.Deformers));
    split->Basis.set_value(basis);
  } else {
    basis = split->BasisReady.get();
  }
  const bool inMemory = !slot.FolderThere && !slot.Accepted;
  SeriesFiles part;
  if (basis)
    part = RenderChart(kProfileCharts[static_cast<std::size_t>(c)], name, *basis, slot.Folder,
                       settings_, run_.Drawers, inMemory);
  if (inMemory) {
    bool make = false;
    {
      const std::lock_guard lock(mutex_);
      make = slot.Accepted;
      if (!make && !slot.Ready && !slot.Stop && !stop_) {
        slot.Waits.push_back({next.Series, c, split, std::move(part)});
        return;
      }
    }
    // Refused, failed or stopped, the model writes none of them.
    if (make)
      MakeFiles(part, name);
    else
      part = SeriesFiles();
  }
  Keep(slot, next.Series, c, *split, std::move(part));
}

// Keeps chart c of series s; once both are there, the series is done.
void ModelsPipeline::Keep(Slot& slot, int s, int c, SplitSeries& split, SeriesFiles part) {
  std::optional<SeriesFiles> files = split.Keep(c, std::move(part));
  if (!files) return;
  {
    const std::lock_guard lock(mutex_);
    slot.Done[static_cast<std::size_t>(s)] = std::move(*files);
    ++slot.Finished;
  }
  changed_.notify_all();
}

// Series s of model i is read: it may be submitted while the rest loads.
void ModelsPipeline::SeriesRead(int i, int s, int count, const std::string& name,
                                const TDAOf_ddp_VectDeMuestras& deformers) {
  Slot& slot = *slots_[static_cast<std::size_t>(i)];
  {
    const std::lock_guard lock(mutex_);
    if (stop_) return;
    if (slot.ReadRows.empty()) {
      slot.ReadNames.resize(static_cast<std::size_t>(count));
      slot.ReadRows.resize(static_cast<std::size_t>(count));
      slot.Done.resize(static_cast<std::size_t>(count));
    }
    slot.ReadNames[static_cast<std::size_t>(s)] = name;
    slot.ReadRows[static_cast<std::size_t>(s)] = &deformers;
    slot.Read = s + 1;
    ++hooks_;
  }
  std::call_once(workersMade_, [&] { StartWorkers(count); });
  SubmitAhead(false);
  {
    const std::lock_guard lock(mutex_);
    --hooks_;
  }
  changed_.notify_all();
}

// Model i has loaded, accepted or not: the charts drawn meanwhile get
// their files, or are dropped.
void ModelsPipeline::LoadReady(int i) {
  Slot& slot = *slots_[static_cast<std::size_t>(i)];
  std::vector<Waiting> waits;
  bool make = false;
  {
    const std::lock_guard lock(mutex_);
    if (!slot.Ready)
      if (const LoadAhead::Result* loaded = loader_->Ready(i)) Adopt(slot, *loaded);
    waits = std::exchange(slot.Waits, {});
    make = slot.Accepted && !stop_ && !waits.empty();
    if (make) ++hooks_;
  }
  const SubmittingUnder format(format_);
  for (Waiting& wait : waits) {
    if (!make) {
      Keep(slot, wait.Series, wait.Chart, *wait.Split, SeriesFiles());
      continue;
    }
    queue_->Submit([this, &slot, w = std::make_shared<Waiting>(std::move(wait))] {
      MakeFiles(w->Part, slot.ReadNames[static_cast<std::size_t>(w->Series)]);
      Keep(slot, w->Series, w->Chart, *w->Split, std::move(w->Part));
    });
  }
  {
    const std::lock_guard lock(mutex_);
    if (make) --hooks_;
  }
  changed_.notify_all();
}

// The load of model i fails: the charts drawn of its series are dropped
// before it frees them.
void ModelsPipeline::Abandon(int i) {
  Slot& slot = *slots_[static_cast<std::size_t>(i)];
  std::vector<Waiting> waits;
  {
    const std::lock_guard lock(mutex_);
    slot.Stop = true;
    waits = std::exchange(slot.Waits, {});
  }
  for (Waiting& wait : waits) Keep(slot, wait.Series, wait.Chart, *wait.Split, SeriesFiles());
  DropRendered(slot);
}

// The files a series replaced are freed on a worker, not between this
// thread's renames.
void ModelsPipeline::ReleaseReplaced(std::vector<SafeFileWriter> files) {
  if (queue_ && !queue_->Inline() && !files.empty()) {
    ++unreleased_;
    queue_->Submit(
        [this, written = std::make_shared<std::vector<SafeFileWriter>>(std::move(files))] {
          for (SafeFileWriter& file : *written) file.ReleaseReplaced();
          --unreleased_;
          changed_.notify_all();
        });
  }
}

// After a failed series or a stop: the model's later series are skipped,
// and those rendered already are dropped with their temporary files.
void ModelsPipeline::DropRendered(Slot& slot) {
  slot.Stop = true;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return slot.Finished == slot.Submitted; });
  for (std::optional<SeriesFiles>& done : slot.Done)
    if (done) {
      done.reset();
      --inFlight_;
    }
}

}  // namespace borx
