/*
 * Takes one series from its deformers to files in place. MakeBasis feeds RenderChart, which gives
 * prepared writers or, for a folder not there yet, bytes that MakeFiles must turn into writers
 * before Joined and WriteSeries. Errors met on the way are kept in Failure beside the files
 * finished before them, and WriteSeries throws them only after committing those files, so charts
 * drawn in parallel end as they would one after the other.
 */
#include "report/seriesfiles.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "chart/ugraficador.hpp"
#include "platform/errors.hpp"
#include "report/chartfilenames.hpp"
#include "texts/warnings.hpp"

namespace borx {

namespace {

// Passes on an error of the series, naming it; a failed allocation is
// said as what it is.
std::exception_ptr SeriesFailure(const std::string& seriesName) {
  // Call this only from inside a catch block: the bare throw raises the exception being handled
  // again to sort it by type, and with none in flight it would end the program.
  try {
    throw;
  } catch (Error& e) {
    e.SetSeries(seriesName);
    return std::current_exception();
  } catch (const std::bad_alloc&) {
    Error e(N_("out of memory while drawing its charts"), {});
    e.SetSeries(seriesName);
    return std::make_exception_ptr(e);
  } catch (...) {
    return std::current_exception();
  }
}

// The chart's file in its temporary file: the bytes go there as they are
// made, from the encoder's buffer.
void AddFile(SeriesFiles& out, const std::string& name, TGrafico& chart, ProfileChart which,
             OutputFormat format, WorkQueue* drawers) {
  SafeFileWriter w(name);
  WriteChart(chart, which, format, name, drawers, [&w](std::string_view bytes) { w.Write(bytes); });
  w.Prepare();
  // Listed only once prepared: if an earlier step raises, the list still holds just complete
  // files.
  out.Files.push_back(std::move(w));
}

}  // namespace

SeriesBasis MakeBasis(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers) {
  SeriesBasis basis;
  try {
    // A refused name leaves St null, so RenderChart looks at Failure before it dereferences St.
    CheckFileNamePart(seriesName);
    basis.St = std::make_unique<const ProfileStatistics>(seriesName, deformers);
    basis.Kind = KindOf(seriesName);
  } catch (...) {
    basis.Failure = SeriesFailure(seriesName);
  }
  return basis;
}

SeriesFiles RenderChart(ProfileChart which, const std::string& seriesName, const SeriesBasis& basis,
                        const std::string& folder, const ReportSettings& settings,
                        WorkQueue* drawers, bool inMemory) {
  SeriesFiles out;
  if (basis.Failure) {
    out.Failure = basis.Failure;
    return out;
  }
  const bool drawn = std::any_of(settings.Formats.begin(), settings.Formats.end(),
                                 [](OutputFormat f) { return f != OutputFormat::Csv; });
  try {
    try {
      const std::unique_ptr<TGrafico> chart =
          MakeProfileChart(which, basis.Kind, seriesName, *basis.St);
      if (settings.FitAxes) FitYAxisToData(*chart);
      for (OutputFormat format : settings.Formats) {
        std::string name = ChartFile(folder, which, seriesName, format);
        if (!inMemory) {
          AddFile(out, name, *chart, which, format, drawers);
          continue;
        }
        std::string bytes;
        WriteChart(*chart, which, format, name, drawers,
                   [&bytes](std::string_view piece) { bytes.append(piece); });
        out.InMemory.push_back({std::move(name), std::move(bytes)});
      }
      // Said of the charts drawn, not of one whose drawing failed, nor of
      // numbers written without an image.
      if (drawn)
        if (auto outside = OutsideAxis(*chart, which)) out.Warnings.push_back(*outside);
    } catch (const AxisScaleError& e) {
      // Adds which chart it was. A throw from a handler passes by the other handlers of the same
      // try, so the outer try is needed to turn it into Failure.
      throw AxisScaleError(ChartKey(which), {e.AsWords()});
    }
  } catch (...) {
    out.Failure = SeriesFailure(seriesName);
  }
  return out;
}

void MakeFiles(SeriesFiles& chart, const std::string& seriesName) {
  try {
    for (FileInMemory& file : chart.InMemory) {
      SafeFileWriter w(file.Target);
      w.Write(file.Bytes);
      w.Prepare();
      chart.Files.push_back(std::move(w));
      // The swap gives the buffer back now, so bytes already written do not stay in memory while
      // the next files are made.
      std::string().swap(file.Bytes);
    }
  } catch (...) {
    // As when the file failed while the chart was drawn: its warning is
    // not told.
    chart.Failure = SeriesFailure(seriesName);
    chart.Warnings.clear();
  }
  chart.InMemory.clear();
}

SeriesFiles Joined(SeriesFiles seasonal, SeriesFiles annual) {
  if (seasonal.Failure) return seasonal;
  // Only Files, Warnings and Failure are taken from annual; bytes still in its InMemory would be
  // lost.
  for (SafeFileWriter& file : annual.Files) seasonal.Files.push_back(std::move(file));
  seasonal.Warnings.insert(seasonal.Warnings.end(), annual.Warnings.begin(), annual.Warnings.end());
  seasonal.Failure = annual.Failure;
  return seasonal;
}

std::optional<SeriesFiles> SplitSeries::Keep(int c, SeriesFiles part) {
  const std::lock_guard lock(Mutex);
  // Index 0 is the seasonal part and 1 the annual, whichever finishes first. The later caller gets
  // the joined series, the earlier one nullopt.
  Parts[c] = std::move(part);
  if (!Parts[0] || !Parts[1]) return std::nullopt;
  return Joined(std::move(*Parts[0]), std::move(*Parts[1]));
}

void WriteSeries(SeriesFiles& series, const std::string& seriesName, ReportListener& listener,
                 const ReportRun& run) {
  try {
    for (SafeFileWriter& file : series.Files) {
      // Stopping also skips the warnings and the stored failure below.
      if (run.Stopped()) return;
      file.Commit();
      listener.Written(file.Target());
    }
  } catch (Error& e) {
    e.SetSeries(seriesName);
    throw;
  }
  for (const AxisWarning& w : series.Warnings) listener.OutsideAxis(seriesName, w);
  if (series.Failure) std::rethrow_exception(series.Failure);
}

int FilesPerSeries(const ReportSettings& settings) {
  // Two charts in two formats give 2 x 2 + 1 = 5.
  return static_cast<int>(kProfileCharts.size() * settings.Formats.size()) + 1;
}

}  // namespace borx
