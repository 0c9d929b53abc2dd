#include "report/report.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "chart/ugraficador.hpp"
#include "platform/errors.hpp"
#include "platform/process.hpp"
#include "platform/safefile.hpp"
#include "profiles/profilecharts.hpp"
#include "profiles/profiles.hpp"

namespace borx {

namespace {

// The files of one series in the order they are written, each already in
// its temporary file and synced (only the renames are left), and the error
// that stopped the series (the files before it are still written, as they
// would have been one after the other).
struct SeriesFiles {
  std::vector<SafeFileWriter> Files;
  std::exception_ptr Failure;
  // Charts whose values lie outside their y axis.
  std::vector<AxisWarning> Warnings;

  // The chart's file in its temporary file: the bytes go there as they
  // are made, from the encoder's buffer.
  void Add(const std::string& name, TGrafico& chart, ProfileChart which, OutputFormat format,
           WorkQueue* drawers) {
    SafeFileWriter w(name);
    WriteChart(chart, which, format, name, drawers,
               [&w](std::string_view bytes) { w.Write(bytes); });
    w.Prepare();
    Files.push_back(std::move(w));
  }
};

// What both charts of a series need: its name checked and its statistics,
// or the error that stops the series.
struct SeriesBasis {
  std::unique_ptr<const ProfileStatistics> St;
  SeriesKind Kind{};
  std::exception_ptr Failure;
};

// Passes on an error of the series, naming it.
std::exception_ptr SeriesFailure(const std::string& seriesName) {
  try {
    throw;
  } catch (Error& e) {
    e.SetSeries(seriesName);
    return std::current_exception();
  } catch (...) {
    return std::current_exception();
  }
}

SeriesBasis MakeBasis(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers) {
  SeriesBasis basis;
  try {
    CheckFileNamePart(seriesName);
    basis.St = std::make_unique<const ProfileStatistics>(seriesName, deformers);
    basis.Kind = KindOf(seriesName);
  } catch (...) {
    basis.Failure = SeriesFailure(seriesName);
  }
  return basis;
}

// The files of one chart of the series, in memory.
SeriesFiles RenderChart(ProfileChart which, const std::string& seriesName, const SeriesBasis& basis,
                        const ReportOptions& options) {
  SeriesFiles out;
  if (basis.Failure) {
    out.Failure = basis.Failure;
    return out;
  }
  const bool drawn = std::any_of(options.Formats.begin(), options.Formats.end(),
                                 [](OutputFormat f) { return f != OutputFormat::Csv; });
  try {
    try {
      const std::unique_ptr<TGrafico> chart =
          MakeProfileChart(which, basis.Kind, seriesName, *basis.St);
      if (options.FitAxes) FitYAxisToData(*chart);
      for (OutputFormat format : options.Formats) {
        const std::string file = ChartFile(options.Folder, which, seriesName, format);
        out.Add(file, *chart, which, format, options.Drawers);
      }
      // Said of the charts drawn, not of one whose drawing failed, nor of
      // numbers written without an image.
      if (drawn)
        if (auto outside = OutsideAxis(*chart, which)) out.Warnings.push_back(*outside);
    } catch (const AxisScaleError& e) {
      throw AxisScaleError(ChartLabel(which) + e.Message());
    }
  } catch (...) {
    out.Failure = SeriesFailure(seriesName);
  }
  return out;
}

// The series' files as the charts one after the other give them: the
// seasonal chart's, then, unless it failed, the annual chart's.
SeriesFiles Joined(SeriesFiles seasonal, SeriesFiles annual) {
  if (seasonal.Failure) return seasonal;
  for (SafeFileWriter& file : annual.Files) seasonal.Files.push_back(std::move(file));
  seasonal.Warnings.insert(seasonal.Warnings.end(), annual.Warnings.begin(), annual.Warnings.end());
  seasonal.Failure = annual.Failure;
  return seasonal;
}

// Everything ExportProfiles computes and draws for one series, in memory.
SeriesFiles RenderSeries(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                         const ReportOptions& options) {
  const SeriesBasis basis = MakeBasis(seriesName, deformers);
  SeriesFiles seasonal = RenderChart(ProfileChart::Seasonal, seriesName, basis, options);
  if (seasonal.Failure) return seasonal;
  return Joined(std::move(seasonal), RenderChart(ProfileChart::Annual, seriesName, basis, options));
}

// A series rendered by two tasks, a chart each, so that its charts are
// drawn at once: the first task makes the basis both need, the second
// waits for it (queued after the first, it starts once the first has).
struct SplitSeries {
  std::promise<std::shared_ptr<const SeriesBasis>> Basis;
  std::shared_future<std::shared_ptr<const SeriesBasis>> BasisReady = Basis.get_future().share();
  std::mutex Mutex;
  std::optional<SeriesFiles> Parts[2];

  // Keeps the part of chart c; the series' files once both are there.
  std::optional<SeriesFiles> Keep(int c, SeriesFiles part) {
    const std::lock_guard lock(Mutex);
    Parts[c] = std::move(part);
    if (!Parts[0] || !Parts[1]) return std::nullopt;
    return Joined(std::move(*Parts[0]), std::move(*Parts[1]));
  }
};

bool Stopped(const ReportOptions& options) { return options.Stop != nullptr && *options.Stop; }

// Puts the files in place in order, tells the series' warnings, then passes
// on the series' error, if any. Stopped, it leaves the rest unwritten.
void WriteSeries(SeriesFiles& series, const std::string& seriesName, const ReportOptions& options) {
  try {
    for (SafeFileWriter& file : series.Files) {
      if (Stopped(options)) return;
      file.Commit();
    }
  } catch (Error& e) {
    e.SetSeries(seriesName);
    throw;
  }
  if (options.Warning)
    for (const AxisWarning& w : series.Warnings) options.Warning(seriesName, w);
  if (series.Failure) std::rethrow_exception(series.Failure);
}

// Files the report may hold open at once besides those the process has
// open: room for what drawing and writing open meanwhile (fonts, folders).
constexpr int kFilesKeptFree = 16;

// Files a series holds open at most: its temporary files until each is put
// in place, then the files they replaced until those are freed, and one
// more while a file is put in place.
int FilesPerSeries(const ReportOptions& options) {
  return static_cast<int>(kProfileCharts.size() * options.Formats.size()) + 1;
}

// A model of the report, from its load until its files are written.
struct ModelSlot {
  std::unique_ptr<TModeloSintetizadorBORX> Owned;
  const TModeloSintetizadorBORX* Model = nullptr;
  std::exception_ptr Failure;                    // of its load or of its folder
  bool Ready = false;                            // loaded, or its load failed
  int Percent = -1;                              // of its text read, while it loads
  ReportOptions Options;                         // with the model's own folder
  std::vector<std::optional<SeriesFiles>> Done;  // rendered, not yet written
  int Submitted = 0;                             // series handed to the workers
  int Finished = 0;                              // of those, rendered or skipped
  std::atomic<bool> Stop{false};                 // a series failed: the later ones are skipped
};

// One thread loads the models in order, a few ahead of the one being
// written; the workers render series in order, also those of the next
// models; the calling thread puts them in place in order. Everything the
// threads share is under mutex_, and every change of it is told on
// changed_.
class ModelsPipeline {
 public:
  ModelsPipeline(int models, const ModelSteps& steps, const ReportOptions& options)
      : steps_(steps), options_(options) {
    for (int i = 0; i < models; ++i) slots_.push_back(std::make_unique<ModelSlot>());
  }
  // Stops the load and the renders still running, and waits for them.
  ~ModelsPipeline() {
    stop_ = true;
    { const std::lock_guard lock(mutex_); }
    changed_.notify_all();
    if (loader_.joinable()) loader_.join();
    queue_.reset();
  }
  ModelsPipeline(const ModelsPipeline&) = delete;
  ModelsPipeline& operator=(const ModelsPipeline&) = delete;

  // The one model, loaded by the caller.
  void Preloaded(const TModeloSintetizadorBORX& model) {
    slots_[0]->Model = &model;
    slots_[0]->Ready = true;
  }
  // Without a thread for them, the models load on the calling thread as
  // each is reached.
  void StartLoader() {
    const std::string reason = StartThread(loader_, [this] { LoadAll(); });
    if (!reason.empty() && options_.ThreadWarning) options_.ThreadWarning(0, 1, reason);
  }
  void Run() {
    for (int i = 0; i < static_cast<int>(slots_.size()) && !Stopped(options_); ++i) WriteModel(i);
  }

 private:
  void LoadAll() {
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || i <= writing_ + kModelsAhead; });
        if (stop_) return;
      }
      Load(i, false);
    }
  }

  // Loads model i, here on the loading thread or, inline, on the calling
  // thread, which then tells the progress itself.
  void Load(int i, bool isInline) {
    ModelSlot& slot = *slots_[i];
    std::unique_ptr<TModeloSintetizadorBORX> model;
    std::exception_ptr failure;
    const std::function<void(int)> progress = [&](int percent) {
      if (isInline) {
        if (steps_.Loading) steps_.Loading(i, percent);
        return;
      }
      {
        const std::lock_guard lock(mutex_);
        slot.Percent = percent;
      }
      changed_.notify_all();
    };
    try {
      model = steps_.Load(i, progress, &stop_);
      if (steps_.Accept) steps_.Accept(i, *model);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      slot.Owned = std::move(model);
      slot.Model = slot.Owned.get();
      slot.Failure = failure;
      slot.Ready = true;
    }
    changed_.notify_all();
  }

  // Waits for model i to load, telling how far its text has been read.
  void WaitForLoad(int i) {
    ModelSlot& slot = *slots_[i];
    std::unique_lock lock(mutex_);
    if (!slot.Ready && !loader_.joinable()) {
      lock.unlock();
      Load(i, true);
      lock.lock();
    }
    for (int told = -1; !slot.Ready;) {
      changed_.wait(lock, [&] { return slot.Ready || slot.Percent != told; });
      if (slot.Ready || !steps_.Loading) continue;
      told = slot.Percent;
      lock.unlock();
      steps_.Loading(i, told);
      lock.lock();
    }
  }

  void WriteModel(int i) {
    ModelSlot& slot = *slots_[i];
    if (steps_.Begin) steps_.Begin(i);
    WaitForLoad(i);
    if (slot.Model && steps_.Loaded) steps_.Loaded(i, *slot.Model);
    SubmitAhead();  // makes this model's folder, unless its load failed
    std::exception_ptr failure = Failure(slot);
    const int count = slot.Model ? slot.Model->SeriesCount : 0;
    for (int s = 0; !failure && s < count && !Stopped(slot.Options); ++s) {
      const std::string& name = slot.Model->SeriesNames[s];
      if (slot.Options.Progress) slot.Options.Progress(s, name);
      SeriesFiles files = Rendered(slot, s);
      try {
        WriteSeries(files, name, slot.Options);
      } catch (...) {
        failure = std::current_exception();
      }
      ReleaseReplaced(std::move(files.Files));
    }
    // Its series still rendering end before the model goes.
    if (failure || Stopped(slot.Options)) DropRendered(slot);
    std::unique_ptr<TModeloSintetizadorBORX> model;
    {
      const std::lock_guard lock(mutex_);
      model = std::move(slot.Owned);
      slot.Model = nullptr;
    }
    // The next model loads only once the caller is done with this one, so
    // that no more than kModelsAhead + 1 are ever held at once.
    if (steps_.End) steps_.End(i, std::move(model), failure);
    model.reset();
    {
      const std::lock_guard lock(mutex_);
      ++writing_;
    }
    changed_.notify_all();
  }

  std::exception_ptr Failure(const ModelSlot& slot) {
    const std::lock_guard lock(mutex_);
    return slot.Failure;
  }

  // Series s of the model, rendered; meanwhile the series after it are
  // submitted as the workers and the loads allow.
  SeriesFiles Rendered(ModelSlot& slot, int s) {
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
  std::pair<int, int> NextSeries() {
    const std::lock_guard lock(mutex_);
    // However many jobs, the series that hold files stay within what the
    // process may open; the next series to write is always rendered.
    const long long holding = static_cast<long long>(inFlight_) + 1 + unreleased_;
    if (inFlight_ >= ahead_ || (inFlight_ > 0 && holding * FilesPerSeries(options_) > openable_))
      return {-1, 0};
    for (; nextModel_ < static_cast<int>(slots_.size()); ++nextModel_, nextSeries_ = 0) {
      ModelSlot& slot = *slots_[nextModel_];
      if (!slot.Ready) return {-1, 0};
      if (slot.Model && !slot.Failure && !slot.Stop && nextSeries_ < slot.Model->SeriesCount) {
        ++inFlight_;
        ++slot.Submitted;
        return {nextModel_, nextSeries_++};
      }
    }
    return {-1, 0};
  }

  void SubmitAhead() {
    for (auto [m, s] = NextSeries(); m >= 0; std::tie(m, s) = NextSeries()) {
      ModelSlot& slot = *slots_[m];
      if (s == 0 && !Prepare(m)) continue;
      const auto split = std::make_shared<SplitSeries>();
      for (int c = 0; c < 2; ++c)
        queue_->Submit([this, &slot, s, c, split] { RenderPart(slot, s, c, *split); });
    }
  }

  // Chart c of series s of the model, on a worker; the second of the two
  // puts the series in place for the writer.
  void RenderPart(ModelSlot& slot, int s, int c, SplitSeries& split) {
    const auto at = static_cast<std::size_t>(s);
    const std::string& name = slot.Model->SeriesNames[at];
    std::shared_ptr<const SeriesBasis> basis;
    if (c == 0) {
      // A stopped series is skipped: both its tasks find no basis.
      if (!slot.Stop && !stop_ && !Stopped(slot.Options))
        basis = std::make_shared<const SeriesBasis>(MakeBasis(name, slot.Model->Deformers[at]));
      split.Basis.set_value(basis);
    } else {
      basis = split.BasisReady.get();
    }
    SeriesFiles part;
    if (basis)
      part = RenderChart(kProfileCharts[static_cast<std::size_t>(c)], name, *basis, slot.Options);
    std::optional<SeriesFiles> files = split.Keep(c, std::move(part));
    if (!files) return;
    {
      const std::lock_guard lock(mutex_);
      slot.Done[at] = std::move(*files);
      ++slot.Finished;
    }
    changed_.notify_all();
  }

  // Before the first series of model m: its folder, its options, and the
  // workers, made for the first model (as many as its series when it is the
  // only one). False when its folder cannot be made.
  bool Prepare(int m) {
    ModelSlot& slot = *slots_[m];
    const int count = slot.Model->SeriesCount;
    slot.Options = options_;
    slot.Done.resize(static_cast<std::size_t>(count));
    if (!queue_) {
      // No more workers than the series that can be in flight: those of
      // the model being written and of the models loaded ahead of it.
      const int most = slots_.size() == 1 ? count : (kModelsAhead + 1) * count;
      const int workers = std::max(1, std::min(options_.Jobs, most));
      queue_ = std::make_unique<WorkQueue>(workers);
      if (!queue_->Shortfall().empty() && options_.ThreadWarning)
        options_.ThreadWarning(queue_->Threads(), queue_->Wanted(), queue_->ShortfallReason());
      const std::lock_guard lock(mutex_);
      // Two tasks a series: the queue holds them without blocking.
      ahead_ = queue_->Inline() ? 1 : workers;
    }
    if (!steps_.MakeFolder) return true;
    try {
      slot.Options.Folder = steps_.MakeFolder(m);
      return true;
    } catch (...) {
      const std::lock_guard lock(mutex_);
      slot.Failure = std::current_exception();
      --inFlight_;
      --slot.Submitted;
      return false;
    }
  }

  // The files a series replaced are freed on a worker, not between this
  // thread's renames.
  void ReleaseReplaced(std::vector<SafeFileWriter> files) {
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
  void DropRendered(ModelSlot& slot) {
    slot.Stop = true;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return slot.Finished == slot.Submitted; });
    for (std::optional<SeriesFiles>& done : slot.Done)
      if (done) {
        done.reset();
        --inFlight_;
      }
  }

  const ModelSteps& steps_;
  const ReportOptions& options_;
  std::vector<std::unique_ptr<ModelSlot>> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stop_{false};
  int writing_ = 0;                     // the model being written
  int nextModel_ = 0, nextSeries_ = 0;  // the next series to submit
  int inFlight_ = 0;                    // series submitted and not yet written or dropped
  int ahead_ = 1;                       // the most series in flight
  std::atomic<int> unreleased_{0};      // series whose replaced files are yet to be freed
  const long long openable_ = std::max(0, OpenableFiles() - kFilesKeptFree);
  std::unique_ptr<WorkQueue> queue_;
  std::thread loader_;
};

}  // namespace

void RunSeriesReport(const TModeloSintetizadorBORX& model, const ReportOptions& options) {
  ModelSteps steps;
  steps.End = [](int, std::unique_ptr<TModeloSintetizadorBORX>, std::exception_ptr failure) {
    if (failure) std::rethrow_exception(failure);
  };
  ModelsPipeline pipeline(1, steps, options);
  pipeline.Preloaded(model);
  pipeline.Run();
}

void RunModelsReport(int models, const ModelSteps& steps, const ReportOptions& options) {
  ModelsPipeline pipeline(models, steps, options);
  // One model has nothing to load ahead of.
  if (models > 1) pipeline.StartLoader();
  pipeline.Run();
}

void ExportProfiles(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                    const ReportOptions& options) {
  SeriesFiles files = RenderSeries(seriesName, deformers, options);
  WriteSeries(files, seriesName, options);
}

}  // namespace borx
