// The deformers of a model: 87,600 empirical distributions (ten series of
// 8760 steps) of 30 samples each, created and freed as the model reader
// does. Reports the heap each distribution takes (malloc's own chunk
// overhead included, from mallinfo2) and what of it is not samples.
#include <benchmark/benchmark.h>
#include <malloc.h>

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
