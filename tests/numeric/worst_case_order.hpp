// An order that makes the sort's middle pivot the largest element of every
// range, so each partition splits off a single element: a recursion into
// both parts would go n levels deep. Built by running the partition
// backwards on labels. Used by the sort tests and the limits benchmark.
#pragma once

#include <numeric>
#include <utility>
#include <vector>

namespace borx::test {

template <class T>
std::vector<T> WorstCaseOrder(int n) {
  std::vector<int> label(static_cast<std::size_t>(n));
  std::iota(label.begin(), label.end(), 0);
  std::vector<T> value(static_cast<std::size_t>(n));
  for (int hi = n - 1; hi >= 1; --hi) {
    const int mid = hi / 2;
    value[static_cast<std::size_t>(label[static_cast<std::size_t>(mid)])] = static_cast<T>(hi);
    std::swap(label[static_cast<std::size_t>(mid)], label[static_cast<std::size_t>(hi)]);
  }
  if (n > 0) value[static_cast<std::size_t>(label[0])] = 0;
  return value;
}

}  // namespace borx::test
