#include "report/chartdrawers.hpp"

#include <algorithm>
#include <future>
#include <mutex>
#include <new>

#include "chart/qt/chartraster.hpp"
#include "chart/qt/qtsurface.hpp"
#include "chart/qt/sharedchartfont.hpp"
#include "platform/errors.hpp"
#include "profiles/profilecharts.hpp"

namespace borx {

namespace {

// What a drawing thread takes as it sets up and draws its first chart: the
// arena the C library's allocator gives a thread at its first allocation
// (64 MiB of address space, on 64-bit systems), the chart font's engines
// (about a megabyte), its chart image (1200 x 600 x 4 bytes) and the
// encoder's buffer. The font configuration does not survive an allocation
// that fails while it sets up a thread's fonts: a thread is started only
// where this room is left for it.
constexpr std::size_t kDrawingRoom = std::size_t{80} << 20;

// This thread's chart image, made on first use.
QImage& ThreadImage() {
  thread_local QImage image(kProfileChartWidth, kProfileChartHeight, QImage::Format_RGB32);
  return image;
}

}  // namespace

std::unique_ptr<WorkQueue> StartChartDrawers(int threads) {
  return std::make_unique<WorkQueue>(
      std::max(1, threads),
      [] {
        try {
          {
            // One set-up at a time: the toolkit's font database takes them
            // one after the other anyway, and threads that wait here sleep
            // instead of contending for its lock at each font engine. The
            // shared engines are made once, by the first; a thread gets
            // engines of its own only where they cannot be had.
            static std::mutex settingUp;
            const std::lock_guard lock(settingUp);
            if (!ShareChartFontOnThisThread()) PrepareChartFont();
          }
          // The image's pages are first touched here rather than by the
          // thread's first chart (every chart fills it anew).
          QImage& image = ThreadImage();
          if (!image.isNull()) image.fill(Qt::white);
        } catch (...) {
          // The first chart meets the same failure and reports it.
        }
      },
      kDrawingRoom);
}

int ChartDrawersFor(long long charts, int workers, int cores) {
  const long long forCharts = (charts + kChartsPerDrawer - 1) / kChartsPerDrawer;
  const long long forWorkers = (2LL * std::max(1, workers) + 2) / 3;
  return static_cast<int>(
      std::clamp(std::min(forCharts, forWorkers), 1LL, static_cast<long long>(std::max(1, cores))));
}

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

const QImage& DrawRaster(TGrafico& chart) {
  QImage& image = ThreadImage();
  // The image could not be allocated.
  if (image.isNull()) throw std::bad_alloc();
  RenderOn(chart, image);
  return image;
}

}  // namespace borx
