// The main of the benchmarks that need a Qt application: App is
// QGuiApplication for drawing only, QApplication for widgets.
//   int main(int argc, char** argv) { return borx::bench::QtBenchMain<QApplication>(argc, argv); }
#pragma once

#include <benchmark/benchmark.h>

#include <QThreadPool>
#include <QtGlobal>

namespace borx::bench {

template <class App>
int QtBenchMain(int argc, char** argv) {
  // Always offscreen: fonts and widgets need the application object, not a
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  App app(argc, argv);
  // The toolkit's pool threads (image conversions) end when idle, so none is
  // left running at exit.
  QThreadPool::globalInstance()->setExpiryTimeout(0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace borx::bench
