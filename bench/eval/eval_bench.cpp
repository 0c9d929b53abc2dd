// Reading the real-valued fields of model lines: NextReal (cut the field,
// evaluate it, round to double) side by side with NextParam followed by
// std::from_chars<double> on the same lines. At the end the ratio of the
// two times is printed for each line mix.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "eval/uevaluador.hpp"
#include "model/uauxiliares.hpp"
#include "platform/errors.hpp"

namespace {

constexpr int kFieldsPerLine = 30;
constexpr int kLines = 100000;  // 3 million fields

// A measured-looking value: 1 to 8 significant digits, a decimal point
// somewhere, now and then a sign or an exponent.
std::string Numeral(std::mt19937_64& rng) {
  const int digits = 1 + static_cast<int>(rng() % 8);
  std::string s;
  if (rng() % 5 == 0) s += '-';
  std::string d;
  for (int i = 0; i < digits; ++i) d += static_cast<char>('0' + rng() % 10);
  const int point = static_cast<int>(rng() % (digits + 2));
  if (point <= digits) d.insert(static_cast<std::size_t>(point), ".");
  if (d.front() == '.' && rng() % 2) d.insert(0, "0");
  s += d;
  if (rng() % 10 == 0) s += "E" + std::to_string(static_cast<int>(rng() % 21) - 10);
  return s;
}

std::vector<std::string> Lines(bool withExpressions) {
  static const char* const kExpressions[] = {"1/3", "2.5E-3*4", "SQRT(2)", "2/3", "1/7"};
  std::mt19937_64 rng(42);
  std::vector<std::string> lines;
  lines.reserve(kLines);
  for (int l = 0; l < kLines; ++l) {
    std::string line;
    for (int f = 0; f < kFieldsPerLine; ++f) {
      if (f > 0) line += rng() % 8 == 0 ? "\t" : " ";
      if (withExpressions && rng() % 50 == 0)
        line += kExpressions[rng() % 5];
      else
        line += Numeral(rng);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

const std::vector<std::string>& PlainLines() {
  static const std::vector<std::string> lines = Lines(false);
  return lines;
}
const std::vector<std::string>& MixedLines() {
  static const std::vector<std::string> lines = Lines(true);
  return lines;
}

void ReadWithNextReal(benchmark::State& state, const std::vector<std::string>& lines) {
  borx::FileFormatScope fileFormat;
  std::int64_t fields = 0;
  for (auto _ : state) {
    double sum = 0;
    for (const std::string& l : lines) {
      std::string_view line = l;
      while (!line.empty()) {
        sum += borx::NextReal(line);
        ++fields;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(fields);
}

void ReadWithFromChars(benchmark::State& state, const std::vector<std::string>& lines) {
  std::int64_t fields = 0;
  for (auto _ : state) {
    double sum = 0;
    for (const std::string& l : lines) {
      std::string_view line = l;
      while (!line.empty()) {
        const std::string_view field = borx::NextParam(line);
        double x = 0;
        std::from_chars(field.data(), field.data() + field.size(), x);
        sum += x;
        ++fields;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(fields);
}

void BM_NextReal_Plain(benchmark::State& s) { ReadWithNextReal(s, PlainLines()); }
void BM_FromChars_Plain(benchmark::State& s) { ReadWithFromChars(s, PlainLines()); }
void BM_NextReal_Mixed(benchmark::State& s) { ReadWithNextReal(s, MixedLines()); }
void BM_FromChars_Mixed(benchmark::State& s) { ReadWithFromChars(s, MixedLines()); }

// Expressions that evaluate, and beside each a malformed one of the same
// length that fails at or near its end, so that the two paths read the same
// amount of text.
struct TextPair {
  const char* good;
  const char* malformed;
};
constexpr TextPair kTexts[] = {
    {"1/3", "1/+"},                      // operand expected
    {"2.5E-3*4", "2.5E-3*)"},            // operand expected
    {"SQRT(2)", "SQRT(2("},              // ')' expected
    {"0.125", "0.1.5"},                  // operator expected
    {"-1.5E-3", "--1.5E3"},              // operand expected after the sign
    {"(1+2)*(3-4)/5", "(1+2)*(3-4)/x"},  // not a token
};
constexpr int kTextPairs = static_cast<int>(std::size(kTexts));

// One expression through the whole evaluator per call, the valid or the
// malformed text of pair state.range(0); fails(text) evaluates it and says
// whether it failed.
template <class Fails>
void EvaluatePerCall(benchmark::State& state, bool malformed, Fails fails) {
  borx::FileFormatScope fileFormat;
  const TextPair& pair = kTexts[state.range(0)];
  const char* text = malformed ? pair.malformed : pair.good;
  for (auto _ : state) {
    if (fails(text) != malformed) {
      state.SkipWithError("the expression did not come out as expected");
      break;
    }
  }
  state.SetLabel(text);
}

// Evaluate says how an evaluation came out; EvaluateToReal raises the error
// of a malformed text, caught here.
bool FailsUnraised(const char* text) {
  const borx::Evaluation e = borx::Evaluate(text);
  benchmark::DoNotOptimize(e);
  return !e.Ok();
}
bool FailsRaised(const char* text) {
  try {
    benchmark::DoNotOptimize(borx::EvaluateToReal(text));
    return false;
  } catch (const borx::ConversionError& e) {
    benchmark::DoNotOptimize(&e);
    return true;
  }
}

void BM_Evaluate(benchmark::State& s) { EvaluatePerCall(s, false, FailsUnraised); }
void BM_Evaluate_Malformed(benchmark::State& s) { EvaluatePerCall(s, true, FailsUnraised); }
void BM_EvaluateToReal(benchmark::State& s) { EvaluatePerCall(s, false, FailsRaised); }
void BM_EvaluateToReal_Malformed(benchmark::State& s) { EvaluatePerCall(s, true, FailsRaised); }
BENCHMARK(BM_Evaluate)->DenseRange(0, kTextPairs - 1);
BENCHMARK(BM_Evaluate_Malformed)->DenseRange(0, kTextPairs - 1);
BENCHMARK(BM_EvaluateToReal)->DenseRange(0, kTextPairs - 1);
BENCHMARK(BM_EvaluateToReal_Malformed)->DenseRange(0, kTextPairs - 1);

BENCHMARK(BM_NextReal_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromChars_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextReal_Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromChars_Mixed)->Unit(benchmark::kMillisecond);

// The console report, plus the time ratio of each NextReal run to its
// NextParam + from_chars partner.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The median of repetitions when there are any, else the single run.
    for (const Run& r : runs) {
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        perField_[name] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !perField_.count(name))
        perField_[name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* mix : {"Plain", "Mixed"}) {
      const auto a = perField_.find(std::string("BM_NextReal_") + mix);
      const auto b = perField_.find(std::string("BM_FromChars_") + mix);
      if (a != perField_.end() && b != perField_.end() && b->second > 0)
        std::printf("%s lines: NextReal takes %.2f x the time of NextParam + from_chars\n", mix,
                    a->second / b->second);
    }
    for (const char* f : {"BM_Evaluate", "BM_EvaluateToReal"}) {
      for (int k = 0; k < kTextPairs; ++k) {
        const std::string arg = "/" + std::to_string(k);
        const auto good = perField_.find(f + arg);
        const auto bad = perField_.find(f + std::string("_Malformed") + arg);
        if (good != perField_.end() && bad != perField_.end() && good->second > 0)
          std::printf("%s: \"%s\" takes %.2f x the time of \"%s\"\n", f, kTexts[k].malformed,
                      bad->second / good->second, kTexts[k].good);
      }
    }
  }

 private:
  std::map<std::string, double> perField_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
