// Writes a synthetic model text file for benchmarks:
//   borx-genmodel OUT [--series N] [--steps T] [--samples S] [--plain]
// --plain writes every value as a plain numeral (no expressions).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/common/modelgen.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: borx-genmodel OUT [--series N] [--steps T] [--samples S] [--plain]\n",
               stderr);
    return 2;
  }
  borx::bench::ModelSize size;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
    if (a == "--series")
      size.series = value();
    else if (a == "--steps")
      size.steps = value();
    else if (a == "--samples")
      size.samples = value();
    else if (a == "--plain")
      size.plainNumerals = true;
    else {
      std::fprintf(stderr, "borx-genmodel: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  const std::size_t bytes = borx::bench::WriteSyntheticModel(argv[1], size);
  std::printf("%s: %d series x %d steps x %d samples, %zu bytes\n", argv[1], size.series,
              size.steps, size.samples, bytes);
  return 0;
}
