// Synthetic model text files for the benchmarks: hourly series of 8760 steps
// with measured-looking values (1 to 8 significant digits, a few fields as
// expressions), one filter block, a two-variable state reducer and an
// auxiliary reducer.
#pragma once

#include <string>

namespace borx::bench {

struct ModelSize {
  int series = 10;
  int steps = 8760;
  int samples = 30;
  // Write every value as a plain numeral (for readers that are not ours).
  bool plainNumerals = false;
};

// Writes the model to path (replacing it) and returns its size in bytes.
std::size_t WriteSyntheticModel(const std::string& path, const ModelSize& size);

// Peak resident memory (VmHWM) of this process, in bytes.
std::size_t PeakResidentBytes();

}  // namespace borx::bench
