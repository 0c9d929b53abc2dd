/*
 * Generates a repeatable benchmark model and reads the process's peak memory. WriteSyntheticModel
 * writes header, series, filter block, state variables and auxiliary block in one pass, with one
 * Lcg feeding first the series and then the filter coefficients. Adding, dropping or reordering a
 * draw therefore changes the random values after it.
 */
#include "bench/common/modelgen.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

namespace borx::bench {

namespace {

// A small deterministic generator (64-bit LCG), so every run writes the same files.
struct Lcg {
  std::uint64_t s;
  double Next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits fit a double exactly, so the result lies in [0, 1) and never rounds up to 1.
    return static_cast<double>(s >> 11) * 0x1p-53;
  }
};

void Append(std::string& out, double v, int digits) {
  char buf[64];
  // With few digits the general format can switch to an exponent: 12.3 at one digit comes out as
  // 1e+01.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  out.append(buf, r.ptr);
}

}  // namespace

std::size_t WriteSyntheticModel(const std::string& path, const ModelSize& size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  Lcg rng{12345};
  std::string line;
  line.reserve(1 << 12);
  const char* const kinds[] = {"KTM_", "TMP_", "VEL_"};
  out << "VERSION_FORMATO_BORX 1\n";
  out << "modelo sintetico de prueba\n";
  out << "NSeries " << size.series << "\nNPasos " << size.steps << "\nNMuestras " << size.samples
      << "\nNOtro 0\n";
  std::size_t field = 0;
  for (int i = 0; i < size.series; ++i) {
    out << "\nserie: " << kinds[i % 3] << i << "\nvalores\n";
    for (int j = 0; j < size.steps; ++j) {
      line.clear();
      line += "p ";
      line += std::to_string(j + 1);
      const double hour = (j % 24) / 24.0;
      // Chosen by the same i % 3 as the name prefix: a half wave peaking at 1 when j % 24 is 12, a
      // wave from 2 to 18, or one from 2 to 6.
      const double base = (i % 3 == 0)   ? std::fmax(0.0, std::sin(hour * 3.14159))
                          : (i % 3 == 1) ? 10 + 8 * std::sin(hour * 6.283)
                                         : 4 + 2 * std::cos(hour * 6.283);
      for (int k = 0; k < size.samples; ++k) {
        line += ' ';
        // Drawn even when an expression takes its place, so plainNumerals leaves the other values
        // unchanged.
        const double v = base * (0.6 + 0.8 * rng.Next());
        ++field;
        if (!size.plainNumerals && field % 997 == 0) {
          line += "1/3";
        } else if (!size.plainNumerals && field % 1999 == 0) {
          line += "2.5E-3*4";
        } else {
          Append(line, v, 1 + static_cast<int>(field % 8));
        }
      }
      line += '\n';
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
  }
  const int n = size.series;
  out << "ignorada\nNFiltros 1\nbloque\nNCOLSB " << n << "\nignorada\nNCOLSA " << 2 * n
      << "\nignorada\nignorada\n";
  for (int i = 0; i < n; ++i) {
    line = "f " + std::to_string(i + 1) + " x";
    // The diagonal entry takes no draw, here and in the second group.
    for (int j = 0; j < 2 * n; ++j) {
      line += ' ';
      Append(line, (i == j) ? 0.9 : 0.01 * rng.Next(), 6);
    }
    line += " |";
    for (int j = 0; j < n; ++j) {
      line += ' ';
      Append(line, (i == j) ? 0.4 : 0.02 * rng.Next(), 6);
    }
    out << line << '\n';
  }
  out << "fin\nNVarEstado 2\n";
  for (int k = 0; k < 2; ++k) {
    line = "v 3 estado" + std::to_string(k);
    // For n = 2 the two rows are 1 0 1 0 and 0 1 0 1.
    for (int j = 0; j < 2 * n; ++j) line += (j % 2 == k) ? " 1" : " 0";
    out << line << "\nd -1 0 1\n";
  }
  out << "<+Raux>\nnVE: 1\n";
  line.clear();
  for (int j = 0; j < 2 * n; ++j) line += " 0.5";
  out << line << '\n';
  // Flushes the buffer, so that the size read below covers the whole text.
  out.close();
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<std::size_t>(in.tellg());
}

std::size_t PeakResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char buf[256];
  // Stays 0 if no VmHWM line turns up; that line counts in kB, so 2048 there returns 2097152.
  std::size_t kib = 0;
  while (std::fgets(buf, sizeof buf, f) != nullptr)
    if (std::strncmp(buf, "VmHWM:", 6) == 0) kib = std::strtoull(buf + 6, nullptr, 10);
  std::fclose(f);
  return kib * 1024;
}

}  // namespace borx::bench
