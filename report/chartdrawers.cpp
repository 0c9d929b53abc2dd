#include "report/chartdrawers.hpp"

#include <algorithm>
#include <future>

#include "chart/qt/chartraster.hpp"
#include "chart/qt/qtsurface.hpp"
#include "platform/errors.hpp"
#include "profiles/profilecharts.hpp"

namespace borx {

std::unique_ptr<WorkQueue> StartChartDrawers(int threads) {
  return std::make_unique<WorkQueue>(std::max(1, threads), [] {
    try {
      PrepareChartFont();
    } catch (...) {
      // The first chart meets the same failure and reports it.
    }
  });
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
  thread_local QImage image(kProfileChartWidth, kProfileChartHeight, QImage::Format_RGB32);
  if (image.isNull()) throw Error("Cannot create a chart image");
  RenderOn(chart, image);
  return image;
}

}  // namespace borx
