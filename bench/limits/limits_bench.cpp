// Input limits: every model or cache file of up to 1 MiB, from the fuzz
// corpora and generated worst cases (huge counts, many small records, long
// lines, deep expressions, the sort's worst order), is answered - loaded or
// refused - within 1 second and with a peak resident memory below
// 64 MiB + 8 x its size. Each input is loaded once in a fresh child process
// (its peak from wait4, its time from the child's clock, one thread), then
// timed in this process by Google Benchmark.
//
//   limits_bench [google-benchmark flags]
// Prints a table of the figures and exits 1 when an input breaks a limit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "tests/cachetime.hpp"
#include "tests/numeric/worst_case_order.hpp"
#include "texts/warnings.hpp"

namespace {

namespace fs = std::filesystem;
using borx::TModeloSintetizadorBORX;

constexpr std::size_t kMaxInput = 1 << 20;
constexpr double kMaxSeconds = 1.0;
constexpr double kBaseMiB = 64;
constexpr double kPerByte = 8;

struct Input {
  std::string name;
  bool cache;  // the bytes are a cache beside a placeholder text
  std::function<std::string()> make;
};

// ---- generated worst cases --------------------------------------------------

std::string Header(long long series, long long steps, long long samples) {
  return "libre\nNSeries " + std::to_string(series) + "\nNPasos " + std::to_string(steps) +
         "\nNMuestras " + std::to_string(samples) + "\nNOtro 0\n";
}
const char* const kFilter1 = "ign\nign\nNCOLSB 1\nign\nsin\nign\nf x x 1 | 1\nign\n";

// One series of as many one-sample deformer lines as fit the budget.
std::string ManySteps(const char* tail) {
  const std::size_t n = (kMaxInput - 4096) / 6;
  std::string s = Header(1, static_cast<long long>(n), 1) + "n KTM_a\nign\n";
  s.reserve(kMaxInput);
  for (std::size_t i = 0; i < n; ++i) s += "x x 1\n";
  return s + tail;
}

// One deformer line of the given integer samples.
std::string OneLine(const std::vector<int>& v) {
  std::string s = Header(1, 1, static_cast<long long>(v.size())) + "n KTM_a\nign\nx x";
  for (int x : v) s += " " + std::to_string(x);
  return s + "\n" + kFilter1;
}

int SamplesThatFit() { return static_cast<int>((kMaxInput - 4096) / 7); }  // " 123456"

std::string ManySeries() {
  // Each series a name, a line and one deformer; A of one column, B of one.
  const int n = static_cast<int>((kMaxInput - 4096) / 27);
  std::string s = Header(n, 1, 1);
  for (int i = 0; i < n; ++i) s += "n s\n\nx x 1\n";
  s += "ign\nign\nNCOLSB 1\nign\nNCOLSA 1\nign\nign\n";
  for (int i = 0; i < n; ++i) s += "f x x 1 | 1\n";
  return s + "ign\n";
}

std::string ManyFilters() {
  const int n = static_cast<int>((kMaxInput - 4096) / 30);
  std::string s =
      "VERSION_FORMATO_BORX 1\n\nNSeries 1\nNPasos 1\nNMuestras 1\nNOtro 0\n"
      "n KTM_a\nign\nx x 1\nign\nNFiltros " +
      std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) s += "b\nNCOLSB 1\n\nx\n\nf x x 1 | 1\n\n";
  return s;
}

std::string ManyStateVariables() {
  const int n = static_cast<int>((kMaxInput - 4096) / 15);
  std::string s = Header(1, 1, 1) + "n KTM_a\nign\nx x 1\n" + kFilter1 + "NVarEstado " +
                  std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) s += "v 2 n 1\nd 1 2\n";
  return s;
}

std::string DeepExpressions() {
  // 16 steps, each sample an expression nested to the evaluator's length limit.
  const int depth = 65534 / 2 - 1;
  const std::string expr = std::string(static_cast<std::size_t>(depth), '(') + "1" +
                           std::string(static_cast<std::size_t>(depth), ')');
  std::string s = Header(1, 15, 1) + "n KTM_a\nign\n";
  for (int j = 0; j < 15; ++j) s += "x x " + expr + "\n";
  return s + kFilter1;
}

std::string LongExpression() {
  // One token of almost 1 MiB: beyond the evaluator's length limit.
  return Header(1, 1, 1) + "n KTM_a\nign\nx x " + std::string(kMaxInput - 4096, '1') + "\n" +
         kFilter1;
}

// ---- caches -------------------------------------------------------------------

struct Cache {
  std::string b;
  Cache& I32(int v) { return Raw(&v, 4); }
  Cache& F64(double v) { return Raw(&v, 8); }
  Cache& Raw(const void* p, std::size_t n) {
    b.append(static_cast<const char*>(p), n);
    return *this;
  }
  Cache& Header(int series, int steps, int samples) {
    return I32(-1).I32(2).I32(series).I32(steps).I32(samples).I32(0);
  }
  // One filter (A and B of one column each), no state variables, no Raux.
  Cache& Tail(int series) {
    I32(1).I32(1).I32(1);
    for (int i = 0; i < series; ++i) F64(0.5).F64(1);
    return I32(0).I32(0);
  }
  Cache& Record(const std::vector<std::int16_t>& codes) {
    F64(1).F64(0);
    return Raw(codes.data(), 2 * codes.size());
  }
};

std::string CacheManySteps() {
  const int steps = static_cast<int>((kMaxInput - 4096) / 18);
  Cache c;
  c.Header(1, steps, 1).I32(1).Raw("a", 1);
  for (int j = 0; j < steps; ++j) c.Record({static_cast<std::int16_t>(j % 1000)});
  return c.Tail(1).b;
}

std::string CacheManySeries() {
  const int series = static_cast<int>((kMaxInput - 4096) / 43);
  Cache c;
  c.Header(series, 1, 1);
  for (int i = 0; i < series; ++i) c.I32(1).Raw("s", 1).Record({1});
  return c.Tail(series).b;
}

// One record whose codes come in the given order.
std::string CacheOneRecord(std::vector<std::int16_t> codes) {
  Cache c;
  c.Header(1, 1, static_cast<int>(codes.size())).I32(1).Raw("a", 1).Record(codes);
  return c.Tail(1).b;
}

std::vector<std::int16_t> Codes(const std::vector<int>& order) {
  std::vector<std::int16_t> codes;
  for (int v : order) codes.push_back(static_cast<std::int16_t>(v % 65536 - 32768));
  return codes;
}

std::string CacheHugeCounts() {
  Cache c;
  c.Header(0x7fffffff, 0x7fffffff, 0x7fffffff);
  return c.b;
}

// ---- the inputs -----------------------------------------------------------------

std::vector<Input> Inputs() {
  std::vector<Input> in;
  const struct {
    const char* folder;
    bool cache;
  } corpora[] = {{"textreader", false}, {"roundtrip", false}, {"cache", true}};
  for (const auto& c : corpora) {
    std::vector<fs::path> files;
    for (const auto& e :
         fs::directory_iterator(std::string(BORX_SOURCE_DIR) + "/fuzz/corpus/" + c.folder))
      files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files)
      in.push_back({std::string(c.folder) + "/" + p.filename().string(), c.cache, [p] {
                      std::string s(fs::file_size(p), '\0');
                      std::FILE* f = std::fopen(p.c_str(), "rb");
                      if (f == nullptr || std::fread(s.data(), 1, s.size(), f) != s.size())
                        s.clear();
                      if (f != nullptr) std::fclose(f);
                      return s;
                    }});
  }
  const int n = SamplesThatFit();
  std::vector<Input> generated = {
      {"huge-counts", false, [] { return Header(2147483647, 2147483647, 2147483647); }},
      {"many-steps", false, [] { return ManySteps(kFilter1); }},
      {"many-steps-without-filter", false, [] { return ManySteps(""); }},
      {"many-series", false, ManySeries},
      {"many-filters", false, ManyFilters},
      {"many-state-variables", false, ManyStateVariables},
      {"long-line-equal-samples", false,
       [] { return OneLine(std::vector<int>(static_cast<std::size_t>(SamplesThatFit()) * 3, 7)); }},
      {"long-line-shuffled-samples", false,
       [n] {
         std::vector<int> v(static_cast<std::size_t>(n));
         std::iota(v.begin(), v.end(), 100000);
         std::shuffle(v.begin(), v.end(), std::mt19937(1));
         return OneLine(v);
       }},
      {"long-line-sort-worst-order", false,
       [n] {
         std::vector<int> v = borx::test::WorstCaseOrder<int>(n);
         for (int& x : v) x += 100000;
         return OneLine(v);
       }},
      {"long-line-sort-worst-order-with-a-tie", false,
       [n] {
         std::vector<int> v = borx::test::WorstCaseOrder<int>(n);
         for (int& x : v) x += 100000;
         v[0] = v[1];  // not unique: the documented partition scheme sorts
         return OneLine(v);
       }},
      {"deep-expressions", false, DeepExpressions},
      {"long-expression", false, LongExpression},
      {"cache-huge-counts", true, CacheHugeCounts},
      {"cache-many-steps", true, CacheManySteps},
      {"cache-many-series", true, CacheManySeries},
      {"cache-long-record-sort-worst-order", true,
       [] {
         return CacheOneRecord(
             Codes(borx::test::WorstCaseOrder<int>(static_cast<int>((kMaxInput - 4096) / 2))));
       }},
      {"cache-long-record-sort-worst-order-with-a-tie", true,
       [] {
         std::vector<std::int16_t> c = Codes(borx::test::WorstCaseOrder<int>(65536));
         c[0] = c[1];
         return CacheOneRecord(c);
       }},
  };
  in.insert(in.end(), generated.begin(), generated.end());
  return in;
}

// ---- one load in a fresh process ---------------------------------------------------

struct Files {
  std::string dir, text, cache;
};

void Write(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

Files Prepare(const Input& in, const std::string& bytes) {
  Files f;
  std::string tmpl = (fs::temp_directory_path() / "borx-limits-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  f.dir = tmpl;
  f.text = f.dir + "/m.txt";
  f.cache = f.dir + "/m.bin";
  if (in.cache) {
    // Read only when the cache is refused: a model of one step.
    Write(f.text,
          "libre\nNSeries 1\nNPasos 1\nNMuestras 1\nNOtro 0\nserie KTM_a\nign\np x 1\n"
          "ign\nign\nNCOLSB 1\nign\nsin\nign\nf x x 1 | 0.5\nign\n");
    Write(f.cache, bytes);
    if (!borx::test::DateCacheAfterText(f.text, f.cache)) std::abort();
  } else {
    Write(f.text, bytes);
  }
  return f;
}

// Loads (or fails to load) the model; the cache of a text read is removed
// so that the next load reads the text again. A cache the reader refuses
// gives way to the text: its error is the load's warning.
bool LoadOnce(const Files& f, bool cache, std::string* error = nullptr) {
  bool loaded = true;
  try {
    TModeloSintetizadorBORX m(f.text, 1);
    m.WriteCache();
    if (cache && !m.LoadedFromCache()) {
      loaded = false;
      if (error != nullptr && !m.Warnings().empty()) *error = borx::WarningMessage(m.Warnings()[0]);
    }
  } catch (const borx::Error& e) {
    loaded = false;
    if (error != nullptr) *error = e.Message();
  }
  if (!cache) ::unlink(f.cache.c_str());
  return loaded;
}

struct Figures {
  std::size_t bytes = 0;
  double seconds = 0;
  double peakMiB = 0;
  bool loaded = false;
  bool ok = false;
  std::string error;  // the first bytes of the refusal's message
};

Figures MeasureInChild(const Input& in) {
  Figures r;
  Files f;
  {
    const std::string bytes = in.make();
    r.bytes = bytes.size();
    f = Prepare(in, bytes);
  }  // the bytes are freed before the fork: only the load counts
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFd[0]);
    const auto t0 = std::chrono::steady_clock::now();
    std::string error;
    const bool loaded = LoadOnce(f, in.cache, &error);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const char flag = loaded ? 1 : 0;
    error.resize(std::min<std::size_t>(error.size(), 70));
    if (::write(pipeFd[1], &s, sizeof s) != sizeof s || ::write(pipeFd[1], &flag, 1) != 1 ||
        ::write(pipeFd[1], error.data(), error.size()) != static_cast<ssize_t>(error.size()))
      ::_exit(2);
    ::_exit(0);
  }
  ::close(pipeFd[1]);
  char flag = 0;
  const bool got = ::read(pipeFd[0], &r.seconds, sizeof r.seconds) == sizeof r.seconds &&
                   ::read(pipeFd[0], &flag, 1) == 1;
  char text[80];
  const ssize_t n = ::read(pipeFd[0], text, sizeof text);
  if (n > 0) r.error.assign(text, static_cast<std::size_t>(n));
  ::close(pipeFd[0]);
  int status = 0;
  struct rusage ru {};
  ::wait4(pid, &status, 0, &ru);
  r.loaded = flag == 1;
  r.peakMiB = static_cast<double>(ru.ru_maxrss) / 1024;
  const double limitMiB = kBaseMiB + kPerByte * static_cast<double>(r.bytes) / (1 << 20);
  r.ok = got && WIFEXITED(status) && WEXITSTATUS(status) == 0 && r.bytes <= kMaxInput &&
         r.seconds <= kMaxSeconds && r.peakMiB <= limitMiB;
  fs::remove_all(f.dir);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // The options first: --help and a mistyped option are answered before the
  // minutes of measuring.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::vector<Input> inputs = Inputs();
  std::vector<Figures> figures;
  figures.reserve(inputs.size());
  for (const Input& in : inputs) figures.push_back(MeasureInChild(in));

  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Input& in = inputs[i];
    const Figures fig = figures[i];
    benchmark::RegisterBenchmark(("Load/" + in.name).c_str(),
                                 [in, fig](benchmark::State& state) {
                                   const std::string bytes = in.make();
                                   const Files f = Prepare(in, bytes);
                                   for (auto _ : state)
                                     benchmark::DoNotOptimize(LoadOnce(f, in.cache));
                                   state.counters["bytes"] = static_cast<double>(fig.bytes);
                                   state.counters["peak_MiB"] = fig.peakMiB;
                                   state.counters["loaded"] = fig.loaded;
                                   fs::remove_all(f.dir);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  int broken = 0;
  std::printf("\n%-52s %9s %8s %9s %9s %s\n", "input (one load, fresh process)", "bytes", "ms",
              "peak MiB", "limit MiB", "result");
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Figures& f = figures[i];
    const double limit = kBaseMiB + kPerByte * static_cast<double>(f.bytes) / (1 << 20);
    std::printf("%-52s %9zu %8.1f %9.1f %9.1f %s%s%s\n", inputs[i].name.c_str(), f.bytes,
                f.seconds * 1000, f.peakMiB, limit,
                f.loaded ? "loaded" : "refused: ", borx::Cp1252ToUtf8(f.error).c_str(),
                f.ok ? "" : "  LIMIT BROKEN");
    broken += f.ok ? 0 : 1;
  }
  std::printf("%d of %zu inputs break a limit\n", broken, inputs.size());
  return broken == 0 ? 0 : 1;
}
