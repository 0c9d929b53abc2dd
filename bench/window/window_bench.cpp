// The window's view (#21, #36) on the 10-series model: selecting another
// series until its two charts are on the screen (statistics, both charts
// drawn at the size they are shown and painted), resizing the view until
// both charts are painted again, each at the view's size in the window at
// its documented size and maximised on a 1920 x 1080 screen; and the tip
// of the values under the mouse. The aims are 30 ms for a switch or a
// resize and 5 ms for a tip.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/common/modelgen.hpp"
#include "bench/common/qt_bench_main.hpp"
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

// The view's size in the window at its documented size, and maximised.
constexpr int kDefault[] = {837, 352};
constexpr int kMaximised[] = {1856, 889};

// A view of the model, shown at the benchmark's size, its charts painted.
struct ShownView {
  explicit ShownView(const benchmark::State& state) {
    view.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    view.show();
    // Painting reaches the charts only once the window is exposed.
    for (int i = 0; i < 1000 && !(view.windowHandle() && view.windowHandle()->isExposed()); ++i)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    view.SetModel(&model, ModelPath());
    view.repaint();
  }
  // Fails the benchmark when the charts were not painted at their size.
  static void CheckPainted(benchmark::State& state, borx::ModelView& view) {
    for (borx::ChartView* c : view.Charts)
      if (c->Drawn() == nullptr ||
          c->Image().size() != c->ChartBox().size() * c->devicePixelRatioF())
        state.SkipWithError("the charts were not painted");
  }
  const borx::TModeloSintetizadorBORX model{ModelPath()};
  borx::ModelView view;
};

void SelectSeries(benchmark::State& state) {
  ShownView shown(state);
  int row = 0;
  for (auto _ : state) {
    row = (row + 1) % shown.model.SeriesCount;
    shown.view.SelectSeries(row);
    shown.view.repaint();
  }
  ShownView::CheckPainted(state, shown.view);
  state.counters["series"] = shown.model.SeriesCount;
  state.counters["chart_width"] = shown.view.Charts[0]->width();
}

// From the size to one a little smaller and back: each a resize that
// draws both charts again.
void Resize(benchmark::State& state) {
  ShownView shown(state);
  const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  bool smaller = false;
  for (auto _ : state) {
    smaller = !smaller;
    shown.view.resize(smaller ? size - QSize(40, 20) : size);
    shown.view.repaint();
  }
  ShownView::CheckPainted(state, shown.view);
  state.counters["chart_width"] = shown.view.Charts[0]->width();
}

// The mouse moved over the seasonal chart's plot, point by point: the
// values' text and the tip placed, filled and painted.
void HoverTip(benchmark::State& state) {
  ShownView shown(state);
  borx::ChartView* chart = shown.view.Charts[0];
  const borx::TGrafico* drawn = chart->Drawn();
  if (drawn == nullptr) {
    state.SkipWithError("no chart drawn");
    return;
  }
  const int y = (drawn->PlotTop + drawn->PlotBottom) / 2;
  int x = drawn->PlotLeft;
  for (auto _ : state) {
    x = x + 7 > drawn->PlotRight ? drawn->PlotLeft : x + 7;
    // The layout's pixels, in the widget's (a small chart is a scaled layout).
    const double scale = chart->LayoutScale();
    const QPoint at =
        chart->ChartBox().topLeft() +
        QPoint(static_cast<int>(std::lround(x / scale)), static_cast<int>(std::lround(y / scale)));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(chart->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
    chart->Tip->repaint();
  }
  if (!chart->Tip->isVisible()) state.SkipWithError("no tip shown");
}

// Both sizes, in wall-clock time (the painting is the toolkit's).
void AtViewSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h"})
      ->Args({kDefault[0], kDefault[1]})
      ->Args({kMaximised[0], kMaximised[1]})
      ->UseRealTime();
}

BENCHMARK(SelectSeries)->Apply(AtViewSizes)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Resize)->Apply(AtViewSizes)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(HoverTip)->Apply(AtViewSizes)->Unit(benchmark::kMicrosecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) { return borx::bench::QtBenchMain<QApplication>(argc, argv); }
