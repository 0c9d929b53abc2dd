// Small model text files for the model tests, built line by line so that a
// test can change one line and knows its number.
#pragma once

#include <fstream>
#include <stdexcept>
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

// The small model that the Python tests use too (tests/model/small_model.txt):
// version 1, two series of three steps with four samples (some written as
// expressions), one filter block with an NCOLSA line (4 columns of A, 2 of
// B), two state variables and an auxiliary reducer of one row.
// Read once; each call gets its own copy to change.
inline ModelText SmallModel() {
  static const ModelText kModel = [] {
    const std::string path = BORX_SOURCE_DIR "/tests/model/small_model.txt";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    ModelText model;
    for (std::string line; std::getline(in, line);) model.lines.push_back(line);
    return model;
  }();
  return kModel;
}

}  // namespace borx::test
