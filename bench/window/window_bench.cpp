// The window's view (#21): selecting another series of the 10-series model
// until its two charts are on the screen (statistics, both charts drawn at
// 1200 x 600, scaled and painted). The aim is at most 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QThreadPool>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/common/modelgen.hpp"
#include "model/umodelosintborx.hpp"
#include "window/modelview.hpp"

namespace {

namespace fs = std::filesystem;

const std::string& ModelPath() {
  static const std::string path = [] {
    const fs::path dir = fs::temp_directory_path() / "borx-bench-models";
    fs::create_directories(dir);
    const std::string p = (dir / "modelo_10.txt").string();
    if (!fs::exists(p)) borx::bench::WriteSyntheticModel(p, borx::bench::ModelSize{});
    return p;
  }();
  return path;
}

void SelectSeries(benchmark::State& state) {
  const borx::TModeloSintetizadorBORX model(ModelPath());
  borx::ModelView view;
  // The view's size in the window at its documented size.
  view.resize(837, 360);
  view.show();
  view.SetModel(&model, ModelPath());
  int row = 0;
  for (auto _ : state) {
    row = (row + 1) % model.SeriesCount;
    view.SelectSeries(row);
    view.repaint();
  }
  state.counters["series"] = model.SeriesCount;
}

BENCHMARK(SelectSeries)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QThreadPool::globalInstance()->setExpiryTimeout(0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
