#include "app/report.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/profiles.hpp"
#include "chart/jpegexport.hpp"
#include "chart/ugraficador.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/safefile.hpp"

namespace borx {

namespace {

constexpr int kImageWidth = 1200;
constexpr int kImageHeight = 600;
constexpr int kJpegQuality = 100;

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
  const std::size_t longest = SeasonalChartFile("", "").size();
  if (bytes > NAME_MAX - longest) {
    const std::size_t shown = 40;
    throw Error(W("La serie \"") + seriesName.substr(0, shown) +
                (seriesName.size() > shown ? "..." : "") +
                W("\" no puede dar nombre a un archivo: su nombre tiene ") + std::to_string(bytes) +
                W(" bytes y el máximo es ") + std::to_string(NAME_MAX - longest));
  }
}

struct AxisSettings {
  double min, max;
  int divisions, digits;
  std::string title;  // Windows-1252
};

void Configure(TEjeGrafico& axis, const AxisSettings& s) {
  axis.SetMinimum(s.min);
  axis.SetMaximum(s.max);
  axis.SetDivisions(s.divisions);
  axis.Title = s.title;
  axis.Precision = 12;
  axis.Digits = s.digits;
}

AxisSettings VerticalAxis(const std::string& seriesName, bool annual) {
  if (IsClearnessIndex(seriesName))
    return {
        0, 1, 10, 2,
        annual ? W("Máximo diario del índice de claridad [p.u.]") : W("índice de claridad [p.u.]")};
  if (seriesName.find("TMP_") != std::string::npos) return {0, 35, 7, 0, W("Temperatura [°C]")};
  return {-12, 12, 24, 0, "[m/s]"};
}

// The chart's numbers; the first column is named like the x axis's unit.
std::string Csv(const char* xColumn, const TVectR& x, const TVectR& ve, const TVectR& pe20,
                const TVectR& pe80) {
  std::string out = std::string(xColumn) + ",VE,PE_20%,PE_80%\n";
  char buf[32];
  for (int i = 1; i <= x.N; ++i) {
    for (const TVectR* v : {&x, &ve, &pe20, &pe80}) {
      const auto r = std::to_chars(buf, buf + sizeof buf, v->Element(i));
      out.append(buf, r.ptr);
      out += v == &pe80 ? '\n' : ',';
    }
  }
  return out;
}

std::string WithExtension(const std::string& jpg, const char* ext) {
  return jpg.substr(0, jpg.size() - 4) + ext;
}

// The files of one series in the order they are written, each already in
// its temporary file and synced (only the renames are left), and the error
// that stopped the series (the files before it are still written, as they
// would have been one after the other).
struct SeriesFiles {
  std::vector<SafeFileWriter> Files;
  std::exception_ptr Failure;

  void Add(const std::string& name, const std::string& bytes) {
    SafeFileWriter w(name);
    w.Write(bytes);
    w.Prepare();
    Files.push_back(std::move(w));
  }
};

// Builds one profile chart and adds its image (and its numbers) to out.
void RenderChart(SeriesFiles& out, const std::string& file, const std::string& title,
                 const AxisSettings& xAxis, const AxisSettings& yAxis, const char* xColumn,
                 const TVectR& x, const TVectR& ve, const TVectR& pe20, const TVectR& pe80,
                 bool csv) {
  TGrafico chart("g1", TPlotKind::PK_LineMarkers, 0);
  chart.Title = title;
  Configure(chart.XAxis, xAxis);
  Configure(chart.YAxis, yAxis);
  TSerieGrafico* hours =
      chart.AddSeries(std::make_unique<TSerieGrafico>("hora", x, nullptr, &chart, "", true));
  chart.AddSeries(std::make_unique<TSerieGrafico>("VE", ve, hours, &chart, "", false));
  chart.AddSeries(std::make_unique<TSerieGrafico>("PE_20%", pe20, hours, &chart, "", false));
  chart.AddSeries(std::make_unique<TSerieGrafico>("PE_80%", pe80, hours, &chart, "", false));
  // Each thread draws on its own image, reused from chart to chart.
  thread_local QImage image(kImageWidth, kImageHeight, QImage::Format_RGB32);
  if (image.isNull()) throw Error("Cannot create a chart image");
  RenderOn(chart, image);
  out.Add(file, EncodeJpeg(image, kJpegQuality, file));
  if (csv) out.Add(WithExtension(file, ".csv"), Csv(xColumn, x, ve, pe20, pe80));
}

// Everything ExportProfiles computes and draws for one series, in memory.
SeriesFiles RenderSeries(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                         const ReportOptions& options) {
  SeriesFiles out;
  try {
    CheckFileNamePart(seriesName);
    const ProfileStatistics st(seriesName, deformers);
    RenderChart(out, SeasonalChartFile(options.Folder, seriesName),
                W("Perfil diario por estación ") + seriesName,
                {0, 96, 16, 0, W("hora ( 0 Verano, 24 Otoño, 48 Invierno, 72 Primavera ) ")},
                VerticalAxis(seriesName, false), "hora", st.HourAxis, st.ProfileMean,
                st.ProfilePE20, st.ProfilePE80, options.Csv);
    RenderChart(out, AnnualChartFile(options.Folder, seriesName), "Cilo anual. " + seriesName,
                {0, 12, 12, 0, "mes"}, VerticalAxis(seriesName, true), "mes", st.MonthAxis,
                st.AnnualMean, st.AnnualPE20, st.AnnualPE80, options.Csv);
  } catch (Error& e) {
    e.SetSeries(seriesName);
    out.Failure = std::current_exception();
  } catch (...) {
    out.Failure = std::current_exception();
  }
  return out;
}

// Puts the files in place in order, then passes on the series' error, if any.
void WriteSeries(SeriesFiles& series, const std::string& seriesName) {
  try {
    for (SafeFileWriter& file : series.Files) file.Commit();
  } catch (Error& e) {
    e.SetSeries(seriesName);
    throw;
  }
  if (series.Failure) std::rethrow_exception(series.Failure);
}

// Renders and writes the series on several threads while this thread puts
// their files in place in series order; an error in series i leaves exactly
// the files of the series before it (and those of series i before the
// error), and no temporary file.
void RunParallel(const TModeloSintetizadorBORX& model, const ReportOptions& options) {
  const int count = model.SeriesCount;
  const int jobs = std::min(options.Jobs, count);
  std::vector<std::optional<SeriesFiles>> done(static_cast<std::size_t>(count));
  std::mutex mutex;
  std::condition_variable changed;
  int nextToRender = 0;
  int nextToWrite = 0;
  bool stop = false;

  auto worker = [&] {
    for (;;) {
      int i;
      {
        std::unique_lock lock(mutex);
        // Render at most 2 x jobs series ahead of the writer.
        changed.wait(lock, [&] {
          return stop || nextToRender >= count || nextToRender < nextToWrite + 2 * jobs;
        });
        if (stop || nextToRender >= count) return;
        i = nextToRender++;
      }
      SeriesFiles files = RenderSeries(model.SeriesNames[i], model.Deformers[i], options);
      {
        std::lock_guard lock(mutex);
        done[static_cast<std::size_t>(i)] = std::move(files);
      }
      changed.notify_all();
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(jobs));
  auto finish = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (auto& t : threads) t.join();
  };
  try {
    for (int t = 0; t < jobs; ++t) threads.emplace_back(worker);
    for (int i = 0; i < count; ++i) {
      if (options.Progress) options.Progress(i, model.SeriesNames[i]);
      SeriesFiles files;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return done[static_cast<std::size_t>(i)].has_value(); });
        files = std::move(*done[static_cast<std::size_t>(i)]);
        done[static_cast<std::size_t>(i)].reset();
        nextToWrite = i + 1;
      }
      changed.notify_all();
      WriteSeries(files, model.SeriesNames[i]);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace

std::string DefaultOutputFolder() {
#ifdef _WIN32
  return "c:\\basura\\";
#else
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/basura/";
#endif
}

std::string SeasonalChartFile(const std::string& folder, const std::string& seriesName) {
  return folder + "PerfilDiarioEstacional_" + Cp1252ToUtf8(seriesName) + ".jpg";
}

std::string AnnualChartFile(const std::string& folder, const std::string& seriesName) {
  return folder + "PerfilAnual_" + Cp1252ToUtf8(seriesName) + ".jpg";
}

void ExportProfiles(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                    const ReportOptions& options) {
  SeriesFiles files = RenderSeries(seriesName, deformers, options);
  WriteSeries(files, seriesName);
}

void RunSeriesReport(const TModeloSintetizadorBORX& model, const ReportOptions& options) {
  if (options.Jobs > 1 && model.SeriesCount > 1) {
    RunParallel(model, options);
    return;
  }
  for (int i = 0; i < model.SeriesCount; ++i) {
    if (options.Progress) options.Progress(i, model.SeriesNames[i]);
    ExportProfiles(model.SeriesNames[i], model.Deformers[i], options);
  }
}

}  // namespace borx
