// Large blocks of memory kept for the next request of their size while a
// loop of loads runs. Such a loop (a pool of threads over a study's models)
// frees each model's sample blocks and asks for the next model's, mostly of
// the same sizes; the C library hands blocks this large back to the kernel
// and maps them anew, and the mapping and the first touch of every page
// then cost more than the load's own work. While a SpareBlocksKept lives,
// freed blocks stay here instead, up to a bound; when the last one ends
// they are freed, so that nothing is kept beyond the loop. A block is
// reused only once its owner has let it go: a block that a view (a numpy
// array) still reaches is owned by its model.
#pragma once

#include <cstddef>
#include <memory>

namespace borx {

// Gives a block back to the spares (or to the C library beyond the bound).
struct SpareBlockReturn {
  std::size_t Capacity = 0;
  void operator()(std::byte* block) const noexcept;
};
using SpareBlock = std::unique_ptr<std::byte[], SpareBlockReturn>;

// A block of at least bytes bytes, its contents undefined: a spare one when
// one fits (at most an eighth larger), else a new one. A block beyond the
// C library's means is std::bad_alloc.
SpareBlock TakeBlock(std::size_t bytes);

// Freed blocks are kept while one of these lives (one per loop of loads;
// loops may overlap); the last one to end frees them.
class SpareBlocksKept {
 public:
  SpareBlocksKept() noexcept;
  ~SpareBlocksKept();
  SpareBlocksKept(const SpareBlocksKept&) = delete;
  SpareBlocksKept& operator=(const SpareBlocksKept&) = delete;
};

// The bytes the spares hold at most: 1/16 of the machine's memory, at most
// 512 MiB.
std::size_t SpareBlocksBound();
// The bytes the spares hold now.
std::size_t SpareBytes();

}  // namespace borx
