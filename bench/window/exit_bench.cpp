// How long the window takes to end once it is closed (#35): idle, during
// the load of a FIFO without a writer (the load gives up within the
// reader's stop latency) and during the report of the 10-series model (the
// report ends after the file it is putting in place). The aim is well under
// a second in each case.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/common/modelgen.hpp"
#include "window/uborx_explorer.hpp"

namespace {

namespace fs = std::filesystem;

fs::path Dir() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / "borx-bench-exit";
    fs::remove_all(d);
    fs::create_directories(d / "out");
    return d;
  }();
  return dir;
}

const std::string& ModelPath() {
  static const std::string path = [] {
    const std::string p = (Dir() / "modelo_10.txt").string();
    borx::bench::WriteSyntheticModel(p, borx::bench::ModelSize{});
    return p;
  }();
  return path;
}

const std::string& FifoPath() {
  static const std::string path = [] {
    const std::string p = (Dir() / "fifo.txt").string();
    mkfifo(p.c_str(), 0600);
    return p;
  }();
  return path;
}

std::unique_ptr<borx::TForm1> Form() {
  auto form = std::make_unique<borx::TForm1>(nullptr, (Dir() / "settings.ini").string());
  form->Report.Folder = (Dir() / "out").string() + "/";
  form->ShowError = [](const QString&) {};
  form->show();
  return form;
}

// What is running when the window is closed.
enum class Running { Nothing, FifoLoad, Report };

void Exit(benchmark::State& state, Running running) {
  for (auto _ : state) {
    std::unique_ptr<borx::TForm1> form = Form();
    if (running == Running::FifoLoad) {
      form->LoadFile(FifoPath());
      QTest::qWait(150);  // the reader is waiting for the writer by now
    }
    if (running == Running::Report) {
      form->LoadFile(ModelPath());
      // Closed once the charts are being written.
      if (!QTest::qWaitFor([&] { return form->LoadedModel() != nullptr; }, 60000))
        state.SkipWithError("the model did not load");
    }
    const auto start = std::chrono::steady_clock::now();
    form->close();
    form.reset();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

BENCHMARK_CAPTURE(Exit, Idle, Running::Nothing)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(Exit, DuringAFifoLoad, Running::FifoLoad)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(Exit, DuringTheReport, Running::Report)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

}  // namespace
