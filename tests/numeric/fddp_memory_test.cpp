// The model holds one empirical distribution per series and time step
// (87,600 for ten series) and never draws from them, so what each one costs
// beyond its samples matters. This binary counts the heap requests made
// through operator new to measure it.
#include <atomic>
#include <cstdlib>
#include <new>

#include "numeric/fddp.hpp"
#include "tests/testutil.hpp"

namespace {
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> bytes{0};
}  // namespace

namespace {
void* CountedAllocation(std::size_t n) {
  ++allocations;
  bytes += n;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

// The array forms too: a sanitizer runtime brings its own, which would not
// count.
void* operator new(std::size_t n) { return CountedAllocation(n); }
void* operator new[](std::size_t n) { return CountedAllocation(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace borx {
namespace {

struct HeapDelta {
  std::size_t allocations0 = allocations, bytes0 = bytes;
  std::size_t Allocations() const { return allocations - allocations0; }
  std::size_t Bytes() const { return bytes - bytes0; }
};

TEST(DistributionMemory, VectorIsOneBlockOfItsElements) {
  HeapDelta heap;
  TVectR v(30);
  EXPECT_EQ(heap.Allocations(), 1u);
  EXPECT_EQ(heap.Bytes(), 31 * sizeof(double));
}

TEST(DistributionMemory, EmpiricalDistributionCreatesItsSourceAtTheFirstDraw) {
  auto samples = std::make_unique<TVectR>(30);
  for (int k = 1; k <= 30; ++k) samples->SetElement(k, 31 - k);
  HeapDelta heap;
  auto d = std::make_unique<Tf_ddp_VectDeMuestras>(std::move(samples), nullptr, 0);
  EXPECT_EQ(heap.Allocations(), 1u);  // the distribution object, nothing else
  EXPECT_TRUE(d->OwnsSource());
  d->Draw();
  EXPECT_EQ(heap.Allocations(), 2u);  // now its uniform source
  d->Draw();
  d->SetSeed(5);
  EXPECT_EQ(heap.Allocations(), 2u);
}

TEST(DistributionMemory, OverheadBeyondTheSamplesIsSmall) {
  // The distribution object, the vector object and the vector's unused
  // element 0, against the 240 bytes of 30 samples.
  HeapDelta heap;
  auto samples = std::make_unique<TVectR>(30);
  auto d = std::make_unique<Tf_ddp_VectDeMuestras>(std::move(samples), nullptr, 0);
  const std::size_t overhead = heap.Bytes() - 30 * sizeof(double);
  ASSERT_EQ(heap.Allocations(), 3u);
  EXPECT_LE(overhead, 128u) << "bytes beyond the samples: " << overhead;
}

TEST(DistributionMemory, ARowOfStepsIsOneBlock) {
  HeapDelta heap;
  DeformerRow row(1000, 30);
  for (int j = 0; j < row.Length(); ++j) {
    for (int k = 1; k <= 30; ++k) row.Row(j)[k] = 31 - k;
    row.Make(j);
  }
  EXPECT_EQ(heap.Allocations(), 1u);
  // Element 0, the view of the row and a flag: no deformer object yet.
  const std::size_t overhead = heap.Bytes() / 1000 - 30 * sizeof(double);
  EXPECT_LE(overhead, 25u) << "bytes per step beyond the samples: " << overhead;
  // Each step's samples are a view of its row, sorted in place, read
  // without a deformer.
  const DeformerRow& read = row;
  EXPECT_EQ(read[7]->Samples->Data(), row.SampleData() + 7 * 31);
  EXPECT_EQ(read[7]->Samples->Element(1), 1);
  EXPECT_EQ(row.SampleData()[7 * 31 + 30], 30);
  EXPECT_EQ(heap.Allocations(), 1u);
  for (int j = 0; j < row.Length(); ++j) ASSERT_FALSE(row.HasDeformerObject(j)) << j;
  // The deformers, asked for, are made over the same views.
  EXPECT_EQ(row[7]->Samples.get(), read[7]->Samples);
  EXPECT_TRUE(row.HasDeformerObject(7));
  EXPECT_FALSE(row.HasDeformerObject(6));
}

}  // namespace
}  // namespace borx
