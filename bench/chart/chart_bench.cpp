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

#include "chart/jpegexport.hpp"
#include "chart/qtsurface.hpp"
#include "chart/ugraficador.hpp"
#include "platform/cp1252.hpp"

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

// The seasonal daily profile (96 points) or the annual cycle (365 points).
std::unique_ptr<TGrafico> ReportChart(int points) {
  auto chart = std::make_unique<TGrafico>("g1", TPlotKind::PK_LineMarkers, 0);
  const bool daily = points == 96;
  chart->Title = daily ? W("Perfil diario por estación KTM_1") : W("Cilo anual. KTM_1");
  chart->XAxis.Title =
      daily ? W("hora ( 0 Verano, 24 Otoño, 48 Invierno, 72 Primavera ) ") : W("mes");
  chart->XAxis.SetMinimum(0);
  chart->XAxis.SetMaximum(daily ? 96 : 12);
  chart->XAxis.SetDivisions(daily ? 16 : 12);
  chart->XAxis.Precision = 12;
  chart->XAxis.Digits = 0;
  chart->YAxis.Title =
      daily ? W("índice de claridad [p.u.]") : W("Máximo diario del índice de claridad [p.u.]");
  chart->YAxis.SetMinimum(0);
  chart->YAxis.SetMaximum(1);
  chart->YAxis.SetDivisions(10);
  chart->YAxis.Precision = 12;
  chart->YAxis.Digits = 2;
  TDAofNReal x(points);
  for (int i = 0; i < points; ++i) x[i] = daily ? i : i / 365.0 * 12;
  TSerieGrafico* xs =
      chart->AddSeries(std::make_unique<TSerieGrafico>("hora", x, nullptr, chart.get(), "", true));
  const char* names[] = {"VE", "PE_20%", "PE_80%"};
  for (int k = 0; k < 3; ++k) {
    TDAofNReal y(points);
    for (int i = 0; i < points; ++i) y[i] = 0.2 + 0.2 * k + 0.15 * std::sin(i * 0.26);
    chart->AddSeries(std::make_unique<TSerieGrafico>(names[k], y, xs, chart.get(), "", false));
  }
  return chart;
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
