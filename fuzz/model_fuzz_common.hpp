// Shared by the model fuzz targets: a private folder per process for the
// model and cache files (in memory under /dev/shm where it exists, so an
// execution costs no disk), and the invariants every loaded model keeps.
// A broken invariant aborts: libFuzzer and the replay report it as a crash.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "model/uauxiliares.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/errors.hpp"
#include "tests/cachetime.hpp"

namespace borx::fuzz {

// A folder of this process, removed at exit. Nothing is ever written next to
// a path another process could share.
class Workspace {
 public:
  static Workspace& Get() {
    static Workspace w;
    return w;
  }
  std::string File(const char* name) const { return dir_ + "/" + name; }
  // Aborts when the folder holds anything but the named files.
  void ExpectOnly(const char* a, const char* b = nullptr) const {
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      if (n != a && (b == nullptr || n != b)) std::abort();  // a stray (temporary) file
    }
  }

 private:
  Workspace() {
    std::error_code ec;
    const std::string base =
        std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
            ? std::string("/dev/shm")
            : std::filesystem::temp_directory_path().string();
    std::string tmpl = base + "/borx-fuzz-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir_ = tmpl;
  }
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
};

inline void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

inline void Require(bool ok) {
  if (!ok) std::abort();
}

inline bool FiniteRow(const TVectR& v) {
  for (int k = 1; k <= v.N; ++k)
    if (!std::isfinite(v.Data()[k])) return false;
  return true;
}

// Shape, and no NaN: a text never reads as one (an infinity it may).
inline void CheckMatrix(const TMatR* m, int rows) {
  if (m == nullptr) return;
  Require(m->NRows == rows && m->NCols >= 0);
  for (int i = 1; i <= m->NRows; ++i) {
    Require(m->Row(i)->N == m->NCols);
    for (int j = 1; j <= m->NCols; ++j) Require(!std::isnan(m->Element(i, j)));
  }
}

// What every loaded model holds, whichever file it came from.
inline void CheckModel(const TModeloSintetizadorBORX& m) {
  Require(m.SeriesCount >= 1 && m.StepCount >= 1);
  Require(m.SeriesNames.Length() == m.SeriesCount && m.Deformers.Length() == m.SeriesCount);
  const int samples = m.Deformers[0][0]->Samples->N;
  Require(samples >= 1);
  for (int i = 0; i < m.SeriesCount; ++i) {
    Require(m.Deformers[i].Length() == m.StepCount);
    for (int j = 0; j < m.StepCount; ++j) {
      const TVectR& s = *m.Deformers[i][j]->Samples;
      Require(s.N == samples);
      // Ascending; finite when decoded from a cache (a text may hold an
      // infinity, which then writes no cache).
      Require(!m.LoadedFromCache() || FiniteRow(s));
      for (int k = 1; k <= s.N; ++k) Require(!std::isnan(s.Data()[k]));
      for (int k = 2; k <= s.N; ++k) Require(s.Data()[k - 1] <= s.Data()[k]);
    }
  }
  Require((m.MatrixA != nullptr) == (m.MatrixB != nullptr));
  Require(m.MatrixA != nullptr || m.MatricesA.Length() >= 2);
  CheckMatrix(m.MatrixA.get(), m.SeriesCount);
  CheckMatrix(m.MatrixB.get(), m.SeriesCount);
  for (int k = 0; k < m.MatricesA.Length(); ++k) {
    CheckMatrix(m.MatricesA[k].get(), m.SeriesCount);
    CheckMatrix(m.MatricesB[k].get(), m.SeriesCount);
  }
  Require(m.StateVarCount >= 0 && m.DiscretisationCounts.Length() == m.StateVarCount &&
          m.StateVarNames.Length() == m.StateVarCount &&
          m.DiscretisationValues.Length() == m.StateVarCount);
  for (int k = 0; k < m.StateVarCount; ++k) {
    Require(m.DiscretisationCounts[k] >= 2);
    Require(m.DiscretisationValues[k].Length() == m.DiscretisationCounts[k]);
    for (const double v : m.DiscretisationValues[k]) Require(!std::isnan(v));
  }
  if (m.StateReducer) {
    CheckMatrix(m.StateReducer.get(), m.StateVarCount);
    Require(m.ReducerInverse && m.ReducerInverse->NRows == m.StateReducer->NCols &&
            m.ReducerInverse->NCols == m.StateVarCount);
    CheckMatrix(m.ReducerInverse.get(), m.StateReducer->NCols);
  }
  if (m.Raux) CheckMatrix(m.Raux.get(), m.RauxRowCount);
  Require(FormatSwitchDepth() == 0);
}

// What every refused load keeps: the error names the file (a text error its
// line), the format switch is undone.
inline void CheckFailure(const Error& e, const std::string& text, const std::string& cache) {
  Require(e.HasFile());
  Require((e.FileName() == text && e.Line() > 0) || (e.FileName() == cache && e.Line() == 0));
  Require(FormatSwitchDepth() == 0);
}

}  // namespace borx::fuzz
