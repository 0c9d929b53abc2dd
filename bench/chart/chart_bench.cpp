// The report's two charts (one x and three y series of 96 and of 365
// points, 1200 x 600, quality 100): drawing plus export, against encoding
// and writing an already drawn image of the same size with the same writer,
// and against a fixed baseline: the bare TurboJPEG encode (quality 100,
// 4:2:0) of the same drawn image and a plain write of its bytes. The goal is
// ReportChartFile (a chart as the report makes it) within 2.0 x
// BareTurboJpegWrite. The encoders alone are timed side by side (the
// toolkit's writer, the project's encoder, TurboJPEG), and the ratios are
// printed after the table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/qt/chartraster.hpp"
#include "chart/qt/jpegencoder.hpp"
#include "chart/qt/qtsurface.hpp"
#include "chart/ugraficador.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/safefile.hpp"
#include "profiles/profilecharts.hpp"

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
  for (auto _ : state) SaveAsJpeg(*chart, file, kWidth, kHeight, kQuality);
}

// One chart as the report makes it: drawn on an image the thread keeps,
// encoded, and written safely (temporary file, sync, rename).
void ReportChartFile(benchmark::State& state) {
  auto chart = ReportChart(static_cast<int>(state.range(0)));
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const std::string file = OutputFolder() + "/report.jpg";
  for (auto _ : state) {
    RenderOn(*chart, image);
    WriteFileSafely(file, EncodeJpeg(image, kQuality, file));
  }
}

// The chart drawn once, as the encoders get it.
QImage DrawnChart(int points) {
  auto chart = ReportChart(points);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  RenderOn(*chart, image);
  return image;
}

void EncodeAndWrite(benchmark::State& state) {
  const QImage image = DrawnChart(static_cast<int>(state.range(0)));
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

// TurboJPEG's compressor, made once.
struct TurboJpeg {
  tjhandle Handle = tjInitCompress();
  unsigned char* Buffer = tjAlloc(static_cast<int>(tjBufSize(kWidth, kHeight, TJSAMP_420)));
  ~TurboJpeg() {
    tjFree(Buffer);
    tjDestroy(Handle);
  }
  // The image's bytes, 4:2:0 at the quality; their size.
  unsigned long Encode(const QImage& image) {
    unsigned long size = tjBufSize(kWidth, kHeight, TJSAMP_420);
    if (tjCompress2(Handle, image.constBits(), kWidth, static_cast<int>(image.bytesPerLine()),
                    kHeight, TJPF_BGRX, &Buffer, &size, TJSAMP_420, kQuality,
                    TJFLAG_NOREALLOC | TJFLAG_ACCURATEDCT) != 0) {
      std::fprintf(stderr, "tjCompress2: %s\n", tjGetErrorStr2(Handle));
      std::abort();
    }
    return size;
  }
};

// The fixed baseline: TurboJPEG's encode and a plain write of the bytes.
void BareTurboJpegWrite(benchmark::State& state) {
  const QImage image = DrawnChart(static_cast<int>(state.range(0)));
  const std::string file = OutputFolder() + "/bare.jpg";
  TurboJpeg tj;
  for (auto _ : state) {
    const unsigned long size = tj.Encode(image);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, tj.Buffer, size) != static_cast<ssize_t>(size) || ::close(fd) != 0)
      std::abort();
  }
}

// The encoders alone, into memory.
void EncodeToolkitWriter(benchmark::State& state) {
  const QImage image = DrawnChart(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QByteArray bytes;
    bytes.reserve(kWidth * kHeight);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kQuality);
    if (!writer.write(image)) std::abort();
    benchmark::DoNotOptimize(bytes.data());
  }
}

void EncodeProject(benchmark::State& state) {
  const QImage image = DrawnChart(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(EncodeJpeg(image, kQuality, "chart.jpg"));
}

void EncodeTurboJpeg(benchmark::State& state) {
  const QImage image = DrawnChart(static_cast<int>(state.range(0)));
  TurboJpeg tj;
  for (auto _ : state) benchmark::DoNotOptimize(tj.Encode(image));
}

BENCHMARK(DrawAndExport)->Arg(96)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(ReportChartFile)->Arg(96)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeAndWrite)->Arg(96)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawOnly)->Arg(96)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(BareTurboJpegWrite)->Arg(96)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeToolkitWriter)->Arg(96)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeProject)->Arg(96)->Arg(365)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeTurboJpeg)->Arg(96)->Arg(365)->Unit(benchmark::kMillisecond);

// The console table, then the ratios the goals are stated in.
}  // namespace

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With --benchmark_repetitions, the median of the repetitions.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians_[r.run_name.str()] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Iteration)
        times_[r.run_name.str()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    Ratio("one chart drawn, encoded and written vs the bare TurboJPEG encode and write",
          "ReportChartFile", "BareTurboJpegWrite", 2.0);
    Ratio("SaveAsJpeg (a new image each time) vs the bare TurboJPEG encode and write",
          "DrawAndExport", "BareTurboJpegWrite", 0.0);
    Ratio("the toolkit's JPEG writer vs TurboJPEG, encoding only", "EncodeToolkitWriter",
          "EncodeTurboJpeg", 0.0);
    Ratio("the project's encoder vs TurboJPEG, encoding only", "EncodeProject", "EncodeTurboJpeg",
          0.0);
  }

 private:
  void Ratio(const char* what, const std::string& a, const std::string& b, double goal) {
    for (const char* points : {"/96", "/365"}) {
      const double ta = Time(a + points), tb = Time(b + points);
      if (ta <= 0 || tb <= 0) continue;
      const double ratio = ta / tb;
      std::printf("%s (%s points): %.2f x", what, points + 1, ratio);
      if (goal > 0) std::printf(" (goal <= %.1f x: %s)", goal, ratio <= goal ? "met" : "NOT met");
      std::printf("\n");
    }
  }
  double Time(const std::string& name) const {
    if (const auto m = medians_.find(name); m != medians_.end()) return m->second;
    const auto t = times_.find(name);
    return t == times_.end() ? 0 : t->second;
  }
  std::map<std::string, double> times_, medians_;
};

}  // namespace borx

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  borx::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(borx::OutputFolder(), ec);
  return 0;
}
