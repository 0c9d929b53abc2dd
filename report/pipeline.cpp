#include "report/pipeline.hpp"

#include <algorithm>
#include <tuple>

#include "platform/process.hpp"
#include "report/chartdrawers.hpp"
#include "report/chartformats.hpp"

namespace borx {

namespace {

// Files the report may hold open at once besides those the process has
// open: room for what drawing and writing open meanwhile (fonts, folders).
constexpr int kFilesKeptFree = 16;

}  // namespace

ModelsPipeline::ModelsPipeline(int models, ReportModels* caller, ReportListener& listener,
                               const ReportSettings& settings, const ReportRun& run)
    : caller_(caller),
      listener_(listener),
      settings_(settings),
      run_(run),
      openable_(std::max(0, OpenableFiles() - kFilesKeptFree)) {
  for (int i = 0; i < models; ++i) slots_.push_back(std::make_unique<Slot>());
  if (caller_ != nullptr)
    loader_ = std::make_unique<LoadAhead>(models, *caller_, [this] {
      { const std::lock_guard lock(mutex_); }
      changed_.notify_all();
    });
}

// The renders still running read the models the loader holds: they end
// first.
ModelsPipeline::~ModelsPipeline() {
  stop_ = true;
  { const std::lock_guard lock(mutex_); }
  changed_.notify_all();
  queue_.reset();
  loader_.reset();
}

void ModelsPipeline::Preloaded(const SeriesSet& series) {
  const std::lock_guard lock(mutex_);
  Fill(*slots_[0], series, {}, nullptr);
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
// failed), the folder of its files (empty: the settings') and its failure.
void ModelsPipeline::Fill(Slot& slot, const std::optional<SeriesSet>& series,
                          const std::string& folder, std::exception_ptr failure) {
  slot.Series = series;
  if (series) slot.Done.resize(static_cast<std::size_t>(series->Count()));
  slot.Folder = folder.empty() ? settings_.Folder : folder;
  slot.Failure = std::move(failure);
  slot.Ready = true;
}

// With the lock held: the slot takes over what the load of its model left.
void ModelsPipeline::Adopt(Slot& slot, const LoadAhead::Result& loaded) {
  Fill(slot, loaded.Model ? std::optional<SeriesSet>(*loaded.Model) : std::nullopt, loaded.Folder,
       loaded.Failure);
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
  SubmitAhead();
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
    SubmitAhead();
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
// flight: model and series, or -1 when there is none yet.
std::pair<int, int> ModelsPipeline::NextSeries() {
  const std::lock_guard lock(mutex_);
  // However many jobs, the series that hold files stay within what the
  // process may open; the next series to write is always rendered.
  const long long holding = static_cast<long long>(inFlight_) + 1 + unreleased_;
  if (inFlight_ >= ahead_ || (inFlight_ > 0 && holding * FilesPerSeries(settings_) > openable_))
    return {-1, 0};
  for (; nextModel_ < static_cast<int>(slots_.size()); ++nextModel_, nextSeries_ = 0) {
    Slot& slot = *slots_[static_cast<std::size_t>(nextModel_)];
    if (!slot.Ready) {
      const LoadAhead::Result* loaded = loader_ ? loader_->Ready(nextModel_) : nullptr;
      if (loaded == nullptr) return {-1, 0};
      Adopt(slot, *loaded);
    }
    if (slot.Series && !slot.Failure && !slot.Stop && nextSeries_ < slot.Series->Count()) {
      ++inFlight_;
      ++slot.Submitted;
      return {nextModel_, nextSeries_++};
    }
  }
  return {-1, 0};
}

void ModelsPipeline::SubmitAhead() {
  for (auto [m, s] = NextSeries(); m >= 0; std::tie(m, s) = NextSeries()) {
    Slot& slot = *slots_[static_cast<std::size_t>(m)];
    if (!queue_) StartWorkers(slot.Series->Count());
    const auto split = std::make_shared<SplitSeries>();
    // A structured binding is no variable a lambda may capture for clang.
    const int series = s;
    for (int c = 0; c < 2; ++c)
      queue_->Submit([this, &slot, series, c, split] { RenderPart(slot, series, c, *split); });
  }
}

// The workers, made for the first series of the first model: no more than
// the series that can be in flight, those of the model being written and
// of the models loaded ahead of it (as many as its series when it is the
// only one).
void ModelsPipeline::StartWorkers(int seriesCount) {
  const int most = slots_.size() == 1 ? seriesCount : (kModelsAhead + 1) * seriesCount;
  const int workers = std::max(1, std::min(settings_.Jobs, most));
  queue_ = std::make_unique<WorkQueue>(workers);
  if (const std::optional<ThreadShortfall> shortfall = queue_->Shortfall())
    listener_.ThreadsShort(*shortfall);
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
        listener_.ThreadsShort(*shortfall);
    }
  }
  const std::lock_guard lock(mutex_);
  // Two tasks a series: the queue holds them without blocking.
  ahead_ = queue_->Inline() ? 1 : workers;
}

// Chart c of series s of the model, on a worker; the second of the two
// puts the series in place for the writer.
void ModelsPipeline::RenderPart(Slot& slot, int s, int c, SplitSeries& split) {
  const std::string& name = slot.Series->Name(s);
  std::shared_ptr<const SeriesBasis> basis;
  if (c == 0) {
    // A stopped series is skipped: both its tasks find no basis.
    if (!slot.Stop && !stop_ && !run_.Stopped())
      basis = std::make_shared<const SeriesBasis>(MakeBasis(name, slot.Series->Deformers(s)));
    split.Basis.set_value(basis);
  } else {
    basis = split.BasisReady.get();
  }
  SeriesFiles part;
  if (basis)
    part = RenderChart(kProfileCharts[static_cast<std::size_t>(c)], name, *basis, slot.Folder,
                       settings_, run_.Drawers);
  std::optional<SeriesFiles> files = split.Keep(c, std::move(part));
  if (!files) return;
  {
    const std::lock_guard lock(mutex_);
    slot.Done[static_cast<std::size_t>(s)] = std::move(*files);
    ++slot.Finished;
  }
  changed_.notify_all();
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
