// Helpers shared by the test suites.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/formatsettings.hpp"
#include "platform/safefile.hpp"
#include "tests/cachetime.hpp"

namespace borx::test {

// Asserts that stmt throws exactly the error kind with exactly the message.
#define EXPECT_THROW_MSG(stmt, kind, msg)                                   \
  do {                                                                      \
    try {                                                                   \
      stmt;                                                                 \
      ADD_FAILURE() << "no " #kind " thrown by " #stmt;                     \
    } catch (const kind& e_) {                                              \
      EXPECT_EQ(std::string(e_.what()), std::string(msg)) << "from " #stmt; \
    } catch (const std::exception& e_) {                                    \
      ADD_FAILURE() << "wrong error kind from " #stmt ": " << e_.what();    \
    }                                                                       \
  } while (0)

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "borx-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::string File(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parts of text between the separators; a separator at its end (a
// last line's end) makes no empty part.
inline std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find(at, from)) != std::string::npos; from = end + 1)
    parts.push_back(text.substr(from, end - from));
  if (from < text.size()) parts.push_back(text.substr(from));
  return parts;
}

// DateCacheAfterText (tests/cachetime.hpp), asserted.
inline void MakeCacheNewer(const std::string& text, const std::string& cache) {
  ASSERT_TRUE(DateCacheAfterText(text, cache)) << text << ", " << cache;
}

// The steps of a safe write into folder, in order (the fault hook's names:
// a file system with unnamed files links, one without closes).
inline std::vector<std::string> SafeWriteSteps(const std::string& folder) {
  static std::vector<std::string> steps;
  steps.clear();
  SetFileFaultHook([](const char* step) {
    if (std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
    return 0;
  });
  const std::string probe = folder + "/steps-probe";
  WriteFileSafely(probe, "x");
  SetFileFaultHook(nullptr);
  std::filesystem::remove(probe);
  return steps;
}

// Installs the given process-wide format settings for the lifetime of the
// object and puts the previous ones back afterwards.
class ScopedFormat {
 public:
  explicit ScopedFormat(const FormatSettings& s) : saved_(CurrentFormat()) { CurrentFormat() = s; }
  ~ScopedFormat() { CurrentFormat() = saved_; }

 private:
  FormatSettings saved_;
};

}  // namespace borx::test
