// The steps of one series of a report: its name checked and its statistics
// made (the basis both charts need), each chart rendered into its files'
// temporary files, and the files put in place in order.
#pragma once

#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "platform/safefile.hpp"
#include "profiles/profilecharts.hpp"
#include "profiles/profiles.hpp"
#include "report/reportsettings.hpp"

namespace borx {

// A file's bytes made before its folder may hold it.
struct FileInMemory {
  std::string Target;
  std::string Bytes;
};

// The files of one series in the order they are written, each already in
// its temporary file and synced (only the renames are left), and the error
// that stopped the series (the files before it are still written, as they
// would have been one after the other).
struct SeriesFiles {
  std::vector<SafeFileWriter> Files;
  // A chart's files held in memory until MakeFiles: all of them, or none.
  std::vector<FileInMemory> InMemory;
  std::exception_ptr Failure;
  // Charts whose values lie outside their y axis.
  std::vector<AxisWarning> Warnings;
};

// What both charts of a series need: its name checked and its statistics,
// or the error that stops the series.
struct SeriesBasis {
  std::unique_ptr<const ProfileStatistics> St;
  SeriesKind Kind{};
  std::exception_ptr Failure;
};

SeriesBasis MakeBasis(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers);

// The files of one chart of the series, in their temporary files in folder,
// or, inMemory, held in memory for a folder that may not be there yet.
SeriesFiles RenderChart(ProfileChart which, const std::string& seriesName, const SeriesBasis& basis,
                        const std::string& folder, const ReportSettings& settings,
                        WorkQueue* drawers, bool inMemory = false);

// The chart's files held in memory, each in its temporary file, in order;
// one that fails comes before the chart's own failure, and the files after
// it are not made.
void MakeFiles(SeriesFiles& chart, const std::string& seriesName);

// The series' files as the charts one after the other give them: the
// seasonal chart's, then, unless it failed, the annual chart's.
SeriesFiles Joined(SeriesFiles seasonal, SeriesFiles annual);

// A series rendered by two tasks, a chart each, so that its charts are
// drawn at once: the first task makes the basis both need, the second
// waits for it (queued after the first, it starts once the first has).
struct SplitSeries {
  std::promise<std::shared_ptr<const SeriesBasis>> Basis;
  std::shared_future<std::shared_ptr<const SeriesBasis>> BasisReady = Basis.get_future().share();
  std::mutex Mutex;
  std::optional<SeriesFiles> Parts[2];

  // Keeps the part of chart c; the series' files once both are there.
  std::optional<SeriesFiles> Keep(int c, SeriesFiles part);
};

// Puts the files in place in order, tells the series' warnings, then passes
// on the series' error, if any. Stopped, it leaves the rest unwritten.
void WriteSeries(SeriesFiles& series, const std::string& seriesName, ReportListener& listener,
                 const ReportRun& run);

// Files a series holds open at most: its temporary files until each is put
// in place, then the files they replaced until those are freed, and one
// more while a file is put in place.
int FilesPerSeries(const ReportSettings& settings);

}  // namespace borx
