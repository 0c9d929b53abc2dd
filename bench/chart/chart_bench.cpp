// The report's two charts (one x and three y series of 96 and of 365
// points, 1200 x 600, quality 100): drawing plus export, against encoding
// and writing an already drawn image of the same size with the same writer.
// The goal is DrawAndExport within 1.5 x EncodeAndWrite.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/profilecharts.hpp"
#include "chart/jpegexport.hpp"
#include "chart/qtsurface.hpp"
#include "chart/ugraficador.hpp"
#include "model/umodelosintborx.hpp"

namespace borx {
namespace {

constexpr int kWidth = 1200, kHeight = 600, kQuality = 100;

std::string OutputFolder() {
  static const std::string dir = [] {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "borx-chart-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
  }();
  return dir;
}

// The statistics of a clearness-index series whose values swing through the day.
const ProfileStatistics& Statistics() {
  static const ProfileStatistics st = [] {
    TDAOf_ddp_VectDeMuestras d(kHoursPerYear, 3);
    for (int j = 0; j < kHoursPerYear; ++j) {
      double* row = d.Row(j);
      for (int k = 1; k <= 3; ++k) row[k] = 0.2 * k + 0.15 * std::sin(j * 0.26);
      d.Make(j);
    }
    return ProfileStatistics("KTM_1", d);
  }();
  return st;
}

// The seasonal daily profile (96 points) or the annual cycle (365 points).
std::unique_ptr<TGrafico> ReportChart(int points) {
  return MakeProfileChart(points == 96 ? ProfileChart::Seasonal : ProfileChart::Annual,
                          SeriesKind::ClearnessIndex, "KTM_1", Statistics());
}

void DrawAndExport(benchmark::State& state) {
  auto chart = ReportChart(static_cast<int>(state.range(0)));
  const std::string file = OutputFolder() + "/draw.jpg";
  for (auto _ : state) chart->SaveAsJpeg(file, kWidth, kHeight, kQuality);
}

void EncodeAndWrite(benchmark::State& state) {
  auto chart = ReportChart(static_cast<int>(state.range(0)));
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QtSurface surface(image);
    chart->Draw(surface, kWidth, kHeight);
  }
  const std::string file = OutputFolder() + "/encode.jpg";
  for (auto _ : state) WriteJpeg(image, file, kQuality);
}

void DrawOnly(benchmark::State& state) {
  auto chart = ReportChart(static_cast<int>(state.range(0)));
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QtSurface surface(image);
    chart->Draw(surface, kWidth, kHeight);
  }
}

BENCHMARK(DrawAndExport)->Arg(96)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeAndWrite)->Arg(96)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawOnly)->Arg(96)->Arg(365)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace borx

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(borx::OutputFolder(), ec);
  return 0;
}
