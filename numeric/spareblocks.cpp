#include "numeric/spareblocks.hpp"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "platform/process.hpp"

namespace borx {

namespace {

// Blocks below this size come from the C library's heap, which keeps them.
constexpr std::size_t kSmallest = std::size_t{1} << 20;

struct Spares {
  std::mutex Lock;
  std::vector<std::pair<std::size_t, std::byte*>> Blocks;  // capacity, block
  std::size_t Bytes = 0;
  int Loops = 0;  // the SpareBlocksKept alive
};

Spares& TheSpares() {
  // Never destroyed: a model freed during the process's exit gives its
  // blocks back after the statics are gone.
  static Spares* spares = std::make_unique<Spares>().release();
  return *spares;
}

// Blocks of a huge page or more are aligned to one, and the kernel asked
// to back them with huge pages: a series' samples then cost a page fault
// for each 2 MiB they fill rather than for each 4 KiB.
constexpr std::size_t kHuge = kHugePageBytes;

std::byte* Allocate(std::size_t bytes) {
  if (bytes < kHuge) return std::make_unique_for_overwrite<std::byte[]>(bytes).release();
  auto* block = static_cast<std::byte*>(::operator new (bytes, std::align_val_t{kHuge}));
  AdviseHugePages(block, bytes);
  return block;
}

void Free(std::byte* block, std::size_t capacity) noexcept {
  if (capacity < kHuge) {
    std::default_delete<std::byte[]>()(block);
  } else {
    ::operator delete (block, std::align_val_t{kHuge});
  }
}

}  // namespace

std::size_t SpareBlocksBound() {
  static const std::size_t bound =
      std::min<std::size_t>(PhysicalMemoryBytes() / 16, std::size_t{512} << 20);
  return bound;
}

SpareBlock TakeBlock(std::size_t bytes) {
  if (bytes >= kSmallest) {
    Spares& s = TheSpares();
    const std::lock_guard lock(s.Lock);
    // The smallest spare that fits, and wastes at most an eighth of it.
    auto best = s.Blocks.end();
    for (auto it = s.Blocks.begin(); it != s.Blocks.end(); ++it)
      if (it->first >= bytes && it->first - bytes <= bytes / 8 &&
          (best == s.Blocks.end() || it->first < best->first))
        best = it;
    if (best != s.Blocks.end()) {
      const auto [capacity, block] = *best;
      *best = s.Blocks.back();
      s.Blocks.pop_back();
      s.Bytes -= capacity;
      return SpareBlock(block, SpareBlockReturn{capacity});
    }
  }
  return SpareBlock(Allocate(bytes), SpareBlockReturn{bytes});
}

void SpareBlockReturn::operator()(std::byte* block) const noexcept {
  if (block == nullptr) return;
  if (Capacity >= kSmallest && Capacity <= SpareBlocksBound()) {
    Spares& s = TheSpares();
    const std::lock_guard lock(s.Lock);
    if (s.Loops == 0) {
      Free(block, Capacity);
      return;
    }
    // The oldest spares make room for this one.
    while (s.Bytes + Capacity > SpareBlocksBound() && !s.Blocks.empty()) {
      Free(s.Blocks.front().second, s.Blocks.front().first);
      s.Bytes -= s.Blocks.front().first;
      s.Blocks.erase(s.Blocks.begin());
    }
    try {
      s.Blocks.emplace_back(Capacity, block);
      s.Bytes += Capacity;
      return;
    } catch (...) {  // no room to note it: freed instead
    }
  }
  Free(block, Capacity);
}

std::size_t SpareBytes() {
  Spares& s = TheSpares();
  const std::lock_guard lock(s.Lock);
  return s.Bytes;
}

SpareBlocksKept::SpareBlocksKept() noexcept {
  Spares& s = TheSpares();
  const std::lock_guard lock(s.Lock);
  ++s.Loops;
}

SpareBlocksKept::~SpareBlocksKept() {
  Spares& s = TheSpares();
  std::vector<std::pair<std::size_t, std::byte*>> blocks;
  {
    const std::lock_guard lock(s.Lock);
    if (--s.Loops > 0) return;
    blocks.swap(s.Blocks);
    s.Bytes = 0;
  }
  for (const auto& [capacity, block] : blocks) Free(block, capacity);
}

}  // namespace borx
