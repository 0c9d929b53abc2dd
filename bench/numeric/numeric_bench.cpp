// The deformers of a model: 87,600 empirical distributions (ten series of
// 8760 steps) of 30 samples each, created and freed as the model reader
// does. Reports the heap each distribution takes (malloc's own chunk
// overhead included, from mallinfo2) and what of it is not samples.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "numeric/fddp.hpp"

namespace {

constexpr int kDistributions = 87600;
constexpr int kSamples = 30;

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_CreateDeformers(benchmark::State& state) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> value(0.0, 40.0);
  double perDistribution = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<borx::Tf_ddp_VectDeMuestras>> deformers;
    deformers.reserve(kDistributions);
    const std::size_t before = HeapInUse();
    for (int d = 0; d < kDistributions; ++d) {
      auto samples = std::make_unique<borx::TVectR>(kSamples);
      double* v = samples->Data();
      for (int k = 1; k <= kSamples; ++k) v[k] = value(rng);
      deformers.push_back(
          std::make_unique<borx::Tf_ddp_VectDeMuestras>(std::move(samples), nullptr, 0));
    }
    perDistribution = static_cast<double>(HeapInUse() - before) / kDistributions;
    benchmark::DoNotOptimize(deformers.data());
  }
  state.counters["heap_bytes_per_distribution"] = perDistribution;
  state.counters["bytes_beyond_samples"] = perDistribution - kSamples * sizeof(double);
  state.SetItemsProcessed(state.iterations() * kDistributions);
}
BENCHMARK(BM_CreateDeformers)->Unit(benchmark::kMillisecond);

// The sort a text read gives every step: 30 samples in random order, as
// the model files hold them (a copy of the unsorted row, then the sort).
void BM_SortSamples(benchmark::State& state) {
  constexpr int kRows = 1024;
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> value(0.0, 40.0);
  std::vector<double> rows(static_cast<std::size_t>(kRows) * kSamples);
  for (double& x : rows) x = value(rng);
  borx::TVectR v(kSamples);
  std::size_t r = 0;
  for (auto _ : state) {
    std::copy_n(rows.data() + r * kSamples, kSamples, v.Data() + 1);
    v.Sort(true);
    benchmark::DoNotOptimize(v.Data());
    r = (r + 1) % kRows;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SortSamples);

// The profile report's statistics on one deformer's samples.
void BM_SampleStatistics(benchmark::State& state) {
  borx::TVectR v(kSamples);
  for (int k = 1; k <= kSamples; ++k) v.SetElement(k, k * 0.5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(v.Mean());
    benchmark::DoNotOptimize(v.ExceedanceValue(0.2));
    benchmark::DoNotOptimize(v.ExceedanceValue(0.8));
  }
}
BENCHMARK(BM_SampleStatistics);

}  // namespace

BENCHMARK_MAIN();
