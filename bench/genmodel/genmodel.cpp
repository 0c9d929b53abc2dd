// Writes a synthetic model text file for benchmarks:
//   borx-genmodel OUT [--series N] [--steps T] [--samples S] [--plain]
// --plain writes every value as a plain numeral (no expressions).
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "bench/common/modelgen.hpp"

namespace {

const char* const kUsage =
    "usage: borx-genmodel OUT [--series N] [--steps T] [--samples S] [--plain]\n"
    "Writes a synthetic model text file OUT (a name starting with - as ./-NAME);\n"
    "--plain writes every value as a plain numeral (no expressions).\n";

// A usage error: nothing is written.
int Refuse(const std::string& problem) {
  std::fprintf(stderr, "borx-genmodel: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// A count of 1 or more, or false.
bool Count(std::string_view text, int& n) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size() && n >= 1;
}

}  // namespace

int main(int argc, char** argv) {
  borx::bench::ModelSize size;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    int* count = a == "--series"    ? &size.series
                 : a == "--steps"   ? &size.steps
                 : a == "--samples" ? &size.samples
                                    : nullptr;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (count != nullptr) {
      if (i + 1 == argc || !Count(argv[i + 1], *count))
        return Refuse(a + " needs a number of 1 or more");
      ++i;
    } else if (a == "--plain") {
      size.plainNumerals = true;
    } else if (a[0] == '-') {
      return Refuse("unknown option " + a);
    } else if (out.empty()) {
      out = a;
    } else {
      return Refuse("one output file, not also " + a);
    }
  }
  if (out.empty()) return Refuse("no output file");
  const std::size_t bytes = borx::bench::WriteSyntheticModel(out, size);
  std::printf("%s: %d series x %d steps x %d samples, %zu bytes\n", out.c_str(), size.series,
              size.steps, size.samples, bytes);
  return 0;
}
