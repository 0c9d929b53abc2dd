#include "reportfiles/report.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "chart/ugraficador.hpp"
#include "platform/errors.hpp"
#include "platform/safefile.hpp"
#include "report/profilecharts.hpp"
#include "report/profiles.hpp"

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

  void Add(const std::string& name, const std::string& bytes) {
    SafeFileWriter w(name);
    w.Write(bytes);
    w.Prepare();
    Files.push_back(std::move(w));
  }
};

// Everything ExportProfiles computes and draws for one series, in memory.
SeriesFiles RenderSeries(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                         const ReportOptions& options) {
  SeriesFiles out;
  try {
    CheckFileNamePart(seriesName);
    const ProfileStatistics st(seriesName, deformers);
    const SeriesKind kind = KindOf(seriesName);
    const bool drawn = std::any_of(options.Formats.begin(), options.Formats.end(),
                                   [](OutputFormat f) { return f != OutputFormat::Csv; });
    for (ProfileChart which : kProfileCharts) {
      const std::unique_ptr<TGrafico> chart = MakeProfileChart(which, kind, seriesName, st);
      if (options.FitAxes) FitYAxisToData(*chart);
      for (OutputFormat format : options.Formats) {
        const std::string file = ChartFile(options.Folder, which, seriesName, format);
        out.Add(file, ChartBytes(*chart, which, format, file, options.Drawers));
      }
      // Said of the charts drawn, not of one whose drawing failed, nor of
      // numbers written without an image.
      if (drawn)
        if (auto outside = OutsideAxis(*chart, which)) out.Warnings.push_back(*outside);
    }
  } catch (Error& e) {
    e.SetSeries(seriesName);
    out.Failure = std::current_exception();
  } catch (...) {
    out.Failure = std::current_exception();
  }
  return out;
}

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

}  // namespace

// One job renders each series here, right before it is written.
void RunSeriesReport(const TModeloSintetizadorBORX& model, const ReportOptions& options) {
  const int count = model.SeriesCount;
  const int jobs = std::max(1, std::min(options.Jobs, count));
  std::vector<std::optional<SeriesFiles>> done(static_cast<std::size_t>(count));
  std::mutex mutex;
  std::condition_variable rendered;
  std::atomic<bool> stop{false};
  // Declared after what its tasks use: leaving, it waits for them.
  WorkQueue queue(jobs);
  // Set before the queue waits: the series not yet rendered are skipped.
  const struct StopOnExit {
    std::atomic<bool>& Stop;
    ~StopOnExit() { Stop = true; }
  } stopOnExit{stop};
  const int ahead = queue.Inline() ? 1 : 2 * jobs;
  int submitted = 0;
  for (int i = 0; i < count && !Stopped(options); ++i) {
    if (options.Progress) options.Progress(i, model.SeriesNames[i]);
    for (; submitted < count && submitted < i + ahead; ++submitted)
      queue.Submit([&, s = submitted] {
        SeriesFiles files;
        if (!stop && !Stopped(options))
          files = RenderSeries(model.SeriesNames[s], model.Deformers[s], options);
        {
          std::lock_guard lock(mutex);
          done[static_cast<std::size_t>(s)] = std::move(files);
        }
        rendered.notify_all();
      });
    SeriesFiles files;
    {
      std::unique_lock lock(mutex);
      rendered.wait(lock, [&] { return done[static_cast<std::size_t>(i)].has_value(); });
      files = std::move(*done[static_cast<std::size_t>(i)]);
      done[static_cast<std::size_t>(i)].reset();
    }
    WriteSeries(files, model.SeriesNames[i], options);
    // The files the series replaced are freed on a worker, not between
    // this thread's renames.
    if (!queue.Inline())
      queue.Submit(
          [written = std::make_shared<std::vector<SafeFileWriter>>(std::move(files.Files))] {
            for (SafeFileWriter& file : *written) file.ReleaseReplaced();
          });
  }
}

void ExportProfiles(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                    const ReportOptions& options) {
  SeriesFiles files = RenderSeries(seriesName, deformers, options);
  WriteSeries(files, seriesName, options);
}

}  // namespace borx
