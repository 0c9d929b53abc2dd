// The series report of a loaded model (statistics, both charts, JPEG files)
// with one job and with several: how well the report uses the cores.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/common/modelgen.hpp"
#include "bench/common/qt_bench_main.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/workqueue.hpp"
#include "report/report.hpp"

namespace {

namespace fs = std::filesystem;
using borx::TModeloSintetizadorBORX;

// Loads each model size once per process and keeps it, so repeated calls with the same series
// count get the same object; the reference stays valid because the static map owns it.
const TModeloSintetizadorBORX& Model(int series) {
  static std::map<int, std::unique_ptr<TModeloSintetizadorBORX>> models;
  auto& m = models[series];
  if (!m) {
    const fs::path dir = fs::temp_directory_path() / "borx-bench-models";
    fs::create_directories(dir);
    const std::string path = (dir / ("modelo_" + std::to_string(series) + ".txt")).string();
    // A file left by an earlier run is reused on its name alone, so delete it after changing the
    // generator.
    if (!fs::exists(path)) {
      borx::bench::ModelSize size;
      size.series = series;
      borx::bench::WriteSyntheticModel(path, size);
    }
    m = std::make_unique<TModeloSintetizadorBORX>(path);
    m->WriteCache();
  }
  return *m;
}

void Report(benchmark::State& state) {
  // Loaded before the timed loop, so reading the model is not measured.
  const TModeloSintetizadorBORX& m = Model(static_cast<int>(state.range(0)));
  const fs::path out = fs::temp_directory_path() / "borx-bench-report";
  fs::create_directories(out);
  borx::ReportSettings options;
  options.Folder = out.string() + "/";
  options.Jobs = static_cast<int>(state.range(1));
  for (auto _ : state) borx::RunSeriesReport(m, options);
  // The rate multiplies by the iterations: 30 series, 10 iterations in 20 s give 15 series/s.
  state.counters["series/s"] = benchmark::Counter(static_cast<double>(m.SeriesCount),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void Jobs(benchmark::internal::Benchmark* b) {
  const int cores = borx::WorkQueue::Cores();
  for (int jobs : {1, 2, 4, 8, cores})
    if (jobs <= cores) b->Args({30, jobs});
}

// Wall-clock time, since the default CPU time covers only the calling thread.
BENCHMARK(Report)->Apply(Jobs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) { return borx::bench::QtBenchMain<QGuiApplication>(argc, argv); }
