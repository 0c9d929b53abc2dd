// Model loading: text read (the whole constructor, cache write included)
// against a from_chars-only pass over the same file, the cache read against
// its floor, and the peak resident memory of a load in a fresh process.
//
//   model_bench [google-benchmark flags]
//   model_bench --peak FILE      (internal: loads FILE, prints its VmHWM)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/modelgen.hpp"
#include "model/uauxiliares.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/textfile.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using borx::TModeloSintetizadorBORX;

const int kSizes[] = {1, 10, 30};
constexpr int kSteps = 8760;
constexpr int kSamples = 30;

std::string ModelPath(int series) {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "borx-bench-models";
    fs::create_directories(d);
    return d;
  }();
  const fs::path p = dir / ("modelo_" + std::to_string(series) + ".txt");
  if (!fs::exists(p)) {
    borx::bench::ModelSize size;
    size.series = series;
    size.steps = kSteps;
    size.samples = kSamples;
    borx::bench::WriteSyntheticModel(p.string(), size);
  }
  return p.string();
}

// Loads are timed up to their cache written; releasing the model (hundreds
// of thousands of small blocks) is timed on its own.
void TextLoad(benchmark::State& state) {
  const std::string path = ModelPath(static_cast<int>(state.range(0)));
  const std::string cache = TModeloSintetizadorBORX::CacheFileName(path);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(cache);
    state.ResumeTiming();
    auto m = std::make_unique<TModeloSintetizadorBORX>(path, static_cast<int>(state.range(1)));
    m->WriteCache();
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
}

// The floor of any text reader: read the file, cut lines and fields, and
// convert every field with std::from_chars.
void FromCharsBaseline(benchmark::State& state) {
  const std::string path = ModelPath(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    borx::TextFile f(path);
    std::string_view line;
    double sum = 0;
    std::size_t fields = 0;
    while (f.ReadLine(line)) {
      while (!line.empty()) {
        const std::string_view t = borx::NextParam(line);
        double v;
        if (std::from_chars(t.data(), t.data() + t.size(), v).ec == std::errc()) sum += v;
        ++fields;
      }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(fields);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
}

std::string EnsureCache(int series) {
  const std::string path = ModelPath(series);
  const std::string cache = TModeloSintetizadorBORX::CacheFileName(path);
  if (!TModeloSintetizadorBORX::CacheServes(path, cache)) {
    fs::remove(cache);
    TModeloSintetizadorBORX(path).WriteCache();
  }
  return path;
}

// Second argument: threads, as for TextLoad.
void CacheLoad(benchmark::State& state) {
  const std::string path = EnsureCache(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto m = std::make_unique<TModeloSintetizadorBORX>(path, static_cast<int>(state.range(1)));
    state.PauseTiming();
    if (!m->LoadedFromCache()) state.SkipWithError("the cache did not serve");
    m.reset();
    state.ResumeTiming();
  }
}

void ModelRelease(benchmark::State& state) {
  const std::string path = EnsureCache(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<TModeloSintetizadorBORX>(path);
    state.ResumeTiming();
    m.reset();
  }
}

// The floor of any cache reader: read the cache's bytes and turn every int16
// code into a double in freshly allocated memory of the model's size.
void CacheFloor(benchmark::State& state) {
  const int series = static_cast<int>(state.range(0));
  const std::string cache = TModeloSintetizadorBORX::CacheFileName(EnsureCache(series));
  const std::size_t bytes = fs::file_size(cache);
  for (auto _ : state) {
    std::vector<unsigned char> buf(bytes);
    const int fd = ::open(cache.c_str(), O_RDONLY);
    std::size_t got = 0;
    while (got < bytes) {
      const ssize_t n = ::read(fd, buf.data() + got, bytes - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const std::size_t values = static_cast<std::size_t>(series) * kSteps * kSamples;
    std::unique_ptr<double[]> out(new double[values]);
    // Walk the step records: name, then per step scale, offset and codes.
    std::size_t pos = 24, v = 0;
    for (int i = 0; i < series; ++i) {
      int len;
      std::memcpy(&len, buf.data() + pos, 4);
      pos += 4 + static_cast<std::size_t>(len);
      for (int j = 0; j < kSteps; ++j) {
        double scale, offset;
        std::memcpy(&scale, buf.data() + pos, 8);
        std::memcpy(&offset, buf.data() + pos + 8, 8);
        pos += 16;
        for (int k = 0; k < kSamples; ++k) {
          std::int16_t c;
          std::memcpy(&c, buf.data() + pos + 2 * k, 2);
          out[v++] = c * scale + offset;
        }
        pos += 2 * kSamples;
      }
    }
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
}

// Second argument: threads (0: all cores, 1: one line after the other).
BENCHMARK(TextLoad)
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({30, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(FromCharsBaseline)
    ->Arg(1)
    ->Arg(10)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(CacheLoad)
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({30, 0})
    ->Args({10, 1})
    ->Args({10, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(CacheFloor)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed count: with the load untimed, a fast release would make the
// framework run loads for minutes.
BENCHMARK(ModelRelease)
    ->Arg(1)
    ->Arg(10)
    ->Arg(30)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Loads a model in a fresh process and returns that process' peak RSS.
std::size_t PeakOfLoad(const std::string& path) {
  int fds[2];
  if (::pipe(fds) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string flag = "--peak";
  std::string arg = path;
  char* argv[] = {self.data(), flag.data(), arg.data(), nullptr};
  pid_t pid;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return 0;
  }
  char buf[64] = {};
  const ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
  ::close(fds[0]);
  int status;
  ::waitpid(pid, &status, 0);
  return n > 0 ? std::strtoull(buf, nullptr, 10) : 0;
}

// Console reporter that keeps the timings for the summary table.
class Summary : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions, the median stands for the benchmark.
    for (const Run& r : runs)
      if (!r.error_occurred && (r.run_type == Run::RT_Iteration || r.aggregate_name == "median"))
        ms_[r.run_name.str()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double Ms(const std::string& name, int series, const char* more = "") const {
    const auto it = ms_.find(name + "/" + std::to_string(series) + more + "/real_time");
    return it == ms_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> ms_;
};

void PrintSummary(const Summary& s) {
  std::printf("\n%-8s %10s %10s %7s %10s %10s %7s %8s %10s %12s %12s\n", "series", "text ms",
              "from_chars", "ratio", "cache ms", "floor ms", "ratio", "speedup", "release ms",
              "peak text MiB", "limit MiB");
  for (int n : kSizes) {
    const double text = s.Ms("TextLoad", n, "/0"), base = s.Ms("FromCharsBaseline", n);
    const double cache = s.Ms("CacheLoad", n, "/0"), floor = s.Ms("CacheFloor", n);
    const std::string path = ModelPath(n);
    fs::remove(TModeloSintetizadorBORX::CacheFileName(path));
    const double peak = static_cast<double>(PeakOfLoad(path)) / (1 << 20);
    const double limit = 2.0 * 8 * n * kSteps * kSamples / (1 << 20) + 64;
    std::printf("%-8d %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f %8.1f %10.1f %12.1f %12.1f\n", n,
                text, base, base > 0 ? text / base : 0, cache, floor, floor > 0 ? cache / floor : 0,
                cache > 0 ? text / cache : 0, s.Ms("ModelRelease", n, "/iterations:40"), peak,
                limit);
  }
  const double t10 = s.Ms("TextLoad", 10, "/0"), t30 = s.Ms("TextLoad", 30, "/0");
  const double one = s.Ms("TextLoad", 10, "/1"), c10 = s.Ms("CacheLoad", 10, "/0");
  std::printf("text load 30 / 10 series: %.2f (goal <= 3.0)\n", t10 > 0 ? t30 / t10 : 0);
  std::printf("10 series, text on one thread: %.1f ms = %.2f x from_chars, %.1f x the cache load\n",
              one, one / s.Ms("FromCharsBaseline", 10), c10 > 0 ? one / c10 : 0);
  std::printf(
      "goals (8 cores or more; 2 cores): text <= 0.6 x from_chars (1.2 x), cache <= 1.0 x "
      "floor (1.5 x), release of 10 series < 1 ms, peak <= limit\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) {
    TModeloSintetizadorBORX(argv[2]).WriteCache();
    std::printf("%zu\n", borx::bench::PeakResidentBytes());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (int n : kSizes) ModelPath(n);
  Summary summary;
  benchmark::RunSpecifiedBenchmarks(&summary);
  PrintSummary(summary);
  benchmark::Shutdown();
  return 0;
}
