// Sample blocks freed by one load serve the next (#55).
#include "numeric/spareblocks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "numeric/fddp.hpp"

namespace borx {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Each test is a loop of loads of its own.
class SpareBlocks : public ::testing::Test {
 protected:
  std::optional<SpareBlocksKept> loop_{std::in_place};
};

TEST_F(SpareBlocks, AFreedBlockServesTheNextRequestOfItsSizeAndNoOtherOwner) {
  {
    const SpareBlock a = TakeBlock(4 * kMiB);
    // Two live blocks are two blocks.
    const SpareBlock b = TakeBlock(4 * kMiB);
    EXPECT_NE(a.get(), b.get());
  }
  EXPECT_EQ(SpareBytes(), 8 * kMiB);
  const struct {
    std::size_t Bytes;
    bool Reused;
  } rows[] = {
      {4 * kMiB, true},         // the same size
      {4 * kMiB - 4096, true},  // a little smaller
      {4 * kMiB + 1, false},    // larger than any spare
      {3 * kMiB, false},        // a spare would waste more than an eighth
      {kMiB / 2, false},        // small blocks are the heap's
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Bytes);
    loop_.emplace();
    { const SpareBlock spare = TakeBlock(4 * kMiB); }
    const std::size_t before = SpareBytes();
    const SpareBlock taken = TakeBlock(row.Bytes);
    EXPECT_EQ(SpareBytes() < before, row.Reused);
  }
}

TEST_F(SpareBlocks, TheSparesKeepWithinTheirBoundAndCanAllBeFreed) {
  const std::size_t bound = SpareBlocksBound();
  ASSERT_GE(bound, 16 * kMiB);
  const std::size_t size = bound / 4 + kMiB;  // four of them do not fit
  {
    std::vector<SpareBlock> blocks;
    for (int i = 0; i < 6; ++i) blocks.push_back(TakeBlock(size));
  }
  EXPECT_LE(SpareBytes(), bound);
  EXPECT_GE(SpareBytes(), 3 * size);
  // Overlapping loops: the last one to end frees the spares.
  { const SpareBlocksKept inner; }
  EXPECT_GE(SpareBytes(), 3 * size);
  loop_.reset();
  EXPECT_EQ(SpareBytes(), 0u);
  // Outside a loop a freed block goes back to the C library.
  { const SpareBlock alone = TakeBlock(4 * kMiB); }
  EXPECT_EQ(SpareBytes(), 0u);
}

TEST_F(SpareBlocks, ARowOfAFreedModelServesTheNextRowOfItsShape) {
  const double* samples = nullptr;
  {
    DeformerRow row(8760, 30);
    samples = row.SampleData();
  }
  DeformerRow next(8760, 30);
  EXPECT_EQ(next.SampleData(), samples);
  // A row is defined by what is written into it, whatever the block held.
  double* r = next.Row(0);
  for (int k = 1; k <= 30; ++k) r[k] = 31 - k;
  next.Make(0);
  EXPECT_EQ(next[0]->Quantile(0.0), 1.0);
}

}  // namespace
}  // namespace borx
