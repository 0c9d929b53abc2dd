#include "reportfiles/report.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "chart/qt/chartexport.hpp"
#include "chart/qt/chartraster.hpp"
#include "chart/qt/jpegencoder.hpp"
#include "chart/qt/qtsurface.hpp"
#include "chart/ugraficador.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/safefile.hpp"
#include "platform/workqueue.hpp"
#include "report/profilecharts.hpp"
#include "report/profiles.hpp"

namespace borx {

namespace {

constexpr int kImageWidth = kProfileChartWidth;
constexpr int kImageHeight = kProfileChartHeight;
constexpr int kJpegQuality = 100;

// One output format: the extension of its files and the bytes it makes of
// a chart. Another format is another entry of kFormats.
struct FormatWriter {
  OutputFormat Format;
  const char* Extension;
  std::string (*Bytes)(TGrafico& chart, ProfileChart which, const std::string& file,
                       const ReportOptions& options);
};

// Runs draw on one of the drawing threads, if there are any, and waits for
// it; its error is passed on.
void DrawOn(WorkQueue* drawers, const std::function<void()>& draw) {
  if (drawers == nullptr || drawers->Inline()) {
    draw();
    return;
  }
  std::packaged_task<void()> task(draw);
  std::future<void> done = task.get_future();
  drawers->Submit([&task] { task(); });
  done.get();
}

// The chart drawn on this thread's image, reused from chart to chart, on a
// drawing thread when there are any.
const QImage& Raster(TGrafico& chart, const ReportOptions& options) {
  thread_local QImage image(kImageWidth, kImageHeight, QImage::Format_RGB32);
  if (image.isNull()) throw Error("Cannot create a chart image");
  // A lambda names the thread-local of the thread it runs on.
  QImage& target = image;
  DrawOn(options.Drawers, [&chart, &target] { RenderOn(chart, target); });
  return image;
}

std::string JpegBytes(TGrafico& chart, ProfileChart, const std::string& file,
                      const ReportOptions& options) {
  return EncodeJpeg(Raster(chart, options), kJpegQuality, file);
}

// The chart's numbers, one row per x value; the first column is named like
// the x axis's unit, the others like the series.
std::string CsvBytes(TGrafico& chart, ProfileChart which, const std::string&,
                     const ReportOptions&) {
  const TDAofNReal& x = chart.XSeriesList.front()->Values;
  std::string out = XUnit(which);
  for (const auto& y : chart.YSeriesList) out += "," + y->Name;
  out += '\n';
  char buf[32];
  auto put = [&](double v, char after) {
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
    out += after;
  };
  for (int i = 0; i < x.Length(); ++i) {
    put(x[i], ',');
    for (std::size_t k = 0; k < chart.YSeriesList.size(); ++k)
      put(chart.YSeriesList[k]->Values[i], k + 1 == chart.YSeriesList.size() ? '\n' : ',');
  }
  return out;
}

// The lossless image of the same raster the JPEG is encoded from.
std::string PngBytes(TGrafico& chart, ProfileChart, const std::string& file,
                     const ReportOptions& options) {
  return EncodePng(Raster(chart, options), file);
}

// A vector format drawn and written in one, on a drawing thread when there
// are any.
template <std::string (*Render)(TGrafico&, int, int, const std::string&)>
std::string VectorBytes(TGrafico& chart, ProfileChart, const std::string& file,
                        const ReportOptions& options) {
  std::string bytes;
  DrawOn(options.Drawers, [&] { bytes = Render(chart, kImageWidth, kImageHeight, file); });
  return bytes;
}

constexpr FormatWriter kFormats[] = {
    {OutputFormat::Jpeg, ".jpg", JpegBytes},
    {OutputFormat::Csv, ".csv", CsvBytes},
    {OutputFormat::Png, ".png", PngBytes},
    {OutputFormat::Svg, ".svg", VectorBytes<RenderSvg>},
    {OutputFormat::Pdf, ".pdf", VectorBytes<RenderPdf>},
};

const FormatWriter& WriterOf(OutputFormat format) {
  for (const FormatWriter& w : kFormats)
    if (w.Format == format) return w;
  throw Error("Unknown output format " + std::to_string(static_cast<int>(format)));
}

// A series name becomes part of a file name: it must stay a plain name
// inside the output folder, short enough for the longest of its files.
void CheckFileNamePart(const std::string& seriesName) {
  for (char c : seriesName) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 32 || u == 127)
      throw Error(W("La serie \"") + seriesName +
                  W("\" no puede dar nombre a un archivo: contiene '/', '\\' o un carácter de "
                    "control"));
  }
  const std::size_t bytes = Cp1252ToUtf8(seriesName).size();
  std::size_t longest = 0;
  for (ProfileChart which : kProfileCharts)
    for (const FormatWriter& w : kFormats)
      longest = std::max(longest, ChartFile("", which, "", w.Format).size());
  if (bytes > NAME_MAX - longest) {
    const std::size_t shown = 40;
    throw Error(W("La serie \"") + seriesName.substr(0, shown) +
                (seriesName.size() > shown ? "..." : "") +
                W("\" no puede dar nombre a un archivo: su nombre tiene ") + std::to_string(bytes) +
                W(" bytes y el máximo es ") + std::to_string(NAME_MAX - longest));
  }
}

// The files of one series in the order they are written, each already in
// its temporary file and synced (only the renames are left), and the error
// that stopped the series (the files before it are still written, as they
// would have been one after the other).
struct SeriesFiles {
  std::vector<SafeFileWriter> Files;
  std::exception_ptr Failure;
  // Charts whose values lie outside their y axis.
  std::vector<std::string> Warnings;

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
        out.Add(file, WriterOf(format).Bytes(*chart, which, file, options));
      }
      // Said of the charts drawn, not of one whose drawing failed, nor of
      // numbers written without an image.
      if (drawn)
        if (auto outside = ValuesOutsideAxis(*chart, which)) out.Warnings.push_back(*outside);
    }
  } catch (Error& e) {
    e.SetSeries(seriesName);
    out.Failure = std::current_exception();
  } catch (...) {
    out.Failure = std::current_exception();
  }
  return out;
}

// Puts the files in place in order, tells the series' warnings, then passes
// on the series' error, if any.
void WriteSeries(SeriesFiles& series, const std::string& seriesName, const ReportOptions& options) {
  try {
    for (SafeFileWriter& file : series.Files) file.Commit();
  } catch (Error& e) {
    e.SetSeries(seriesName);
    throw;
  }
  if (options.Warning)
    for (const std::string& w : series.Warnings) options.Warning(seriesName, w);
  if (series.Failure) std::rethrow_exception(series.Failure);
}

// Renders the series on the queue's threads, at most 2 x jobs series ahead,
// while this thread puts their files in place in series order; an error in
// series i leaves exactly the files of the series before it (and those of
// series i before the error), and no temporary file. One job renders each
// series here, right before it is written.
void RunQueued(const TModeloSintetizadorBORX& model, const ReportOptions& options) {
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
  for (int i = 0; i < count; ++i) {
    if (options.Progress) options.Progress(i, model.SeriesNames[i]);
    for (; submitted < count && submitted < i + ahead; ++submitted)
      queue.Submit([&, s = submitted] {
        SeriesFiles files;
        if (!stop) files = RenderSeries(model.SeriesNames[s], model.Deformers[s], options);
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

}  // namespace

std::optional<OutputFormat> FormatNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "jpeg") lower = "jpg";
  for (const FormatWriter& w : kFormats)
    if (lower == w.Extension + 1) return w.Format;
  return std::nullopt;
}

std::optional<OutputFormat> FormatOfFile(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  const std::size_t slash = fileName.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  return FormatNamed(std::string_view(fileName).substr(dot + 1));
}

std::string ChartBytes(TGrafico& chart, ProfileChart which, OutputFormat format,
                       const std::string& fileName) {
  return WriterOf(format).Bytes(chart, which, fileName, ReportOptions{});
}

std::string DefaultOutputFolder() {
#ifdef _WIN32
  return "c:\\basura\\";
#else
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/basura/";
#endif
}

std::string ChartFile(const std::string& folder, ProfileChart which, const std::string& seriesName,
                      OutputFormat format) {
  return folder + (which == ProfileChart::Seasonal ? "PerfilDiarioEstacional_" : "PerfilAnual_") +
         Cp1252ToUtf8(seriesName) + WriterOf(format).Extension;
}

std::string SeasonalChartFile(const std::string& folder, const std::string& seriesName) {
  return ChartFile(folder, ProfileChart::Seasonal, seriesName, OutputFormat::Jpeg);
}

std::string AnnualChartFile(const std::string& folder, const std::string& seriesName) {
  return ChartFile(folder, ProfileChart::Annual, seriesName, OutputFormat::Jpeg);
}

void ExportProfiles(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                    const ReportOptions& options) {
  SeriesFiles files = RenderSeries(seriesName, deformers, options);
  WriteSeries(files, seriesName, options);
}

std::unique_ptr<WorkQueue> StartChartDrawers(int threads) {
  return std::make_unique<WorkQueue>(std::max(1, threads), [] {
    try {
      PrepareChartFont();
    } catch (...) {
      // The first chart meets the same failure and reports it.
    }
  });
}

void RunSeriesReport(const TModeloSintetizadorBORX& model, const ReportOptions& options) {
  RunQueued(model, options);
}

}  // namespace borx
