// Small model text files for the model tests, built line by line so that a
// test can change one line and knows its number.
#pragma once

#include <string>
#include <vector>

namespace borx::test {

struct ModelText {
  std::vector<std::string> lines;

  // 1-based line number of the first line equal to text.
  int LineOf(const std::string& text) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == text) return static_cast<int>(i) + 1;
    return 0;
  }
  std::string Text() const {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
};

// Version 1, two series of three steps with four samples, one filter block
// with an NCOLSA line (4 columns of A, 2 of B), two state variables and an
// auxiliary reducer of one row.
inline ModelText SmallModel() {
  return ModelText{{
      "VERSION_FORMATO_BORX 1",
      "modelo de prueba",
      "NSeries 2",
      "NPasos 3",
      "NMuestras 4",
      "NOtro 7",
      "",
      "serie: KTM_1",
      "ignorada",
      "p1 x 0.5 0.1 0.3 0.2",
      "p2 x 1/2 .25 0.75 1 99",
      "p3 x 4 3 2 1",
      "serie; TMP_x",
      "ignorada",
      "p1 x 10,20,30,40",
      "p2 x 2^3 -1 0 SQRT(4)",
      "p3 x 7 7 7 7",
      "ignorada tras las series",
      "NFiltros 1",
      "bloque",
      "NCOLSB 2",
      "ignorada",
      "NCOLSA 4",
      "ignorada no vacia",
      "ignorada",
      "f 1 x 1 2 3 4 | 0.5 0.25",
      "f 2 x 5 6 7 8 | -1 1/3",
      "fin de bloque",
      "NVarEstado 2",
      "v 3 nivel 1 0 0 2",
      "d 0.1 0.5 0.9",
      "v 2 racha 0 0.5 0 0",
      "d -1 1",
      "<+Raux>",
      "nVE: 1",
      "1 2 3 4",
  }};
}

}  // namespace borx::test
