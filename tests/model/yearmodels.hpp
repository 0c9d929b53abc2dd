// Deformers and model files for the report tests.
#pragma once

#include <charconv>
#include <functional>
#include <memory>
#include <string>

#include "model/umodelosintborx.hpp"

namespace borx::test {

// T deformers whose samples are f(step, k) for k = 1..S (step 1-based), in
// one block as a model holds them.
inline TDAOf_ddp_VectDeMuestras MakeDeformers(int steps, int samples,
                                              const std::function<double(int, int)>& f) {
  TDAOf_ddp_VectDeMuestras d(steps, samples);
  for (int j = 1; j <= steps; ++j) {
    double* row = d.Row(j - 1);
    for (int k = 1; k <= samples; ++k) row[k] = f(j, k);
    d.Make(j - 1);
  }
  return d;
}

// A model text of the given series names, 8760 steps of S samples
// ("p x v1 v2 ..." with samples (k + step-of-day offset) * scale). The
// default scale keeps every value inside the documented y axis of every
// kind (0..1 for clearness, 0..35 for temperature, -12..12 for wind) for
// up to 40 samples; a scale of 1 puts them outside.
inline std::string YearModelText(const std::vector<std::string>& names, int samples,
                                 double scale = 1.0 / 64) {
  std::string s = "libre\nNSeries " + std::to_string(names.size()) + "\nNPasos 8760\nNMuestras " +
                  std::to_string(samples) + "\nNOtro 0\n";
  for (const auto& name : names) {
    s += "serie " + name + "\nign\n";
    for (int j = 0; j < 8760; ++j) {
      s += "p x";
      for (int k = 1; k <= samples; ++k) {
        // The shortest form, whatever the C library's locale.
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, (k + j % 24) * scale);
        s += ' ';
        s.append(buf, r.ptr);
      }
      s += '\n';
    }
  }
  s += "ign\nign\nNCOLSB 1\nign\nsin\nign\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    s += "f x x";
    for (std::size_t j = 0; j < names.size(); ++j) s += i == j ? " 1" : " 0";
    s += " | 0.5\n";
  }
  s += "ign\n";
  return s;
}

}  // namespace borx::test
