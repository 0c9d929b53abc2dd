// Fuzz target for the cache round trip: a text model that loads has written
// a cache that loads back (the cache being newer) to the same names, counts
// and matrices, and to deformer samples within the cache's 16-bit
// quantisation step of the text's.
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "fuzz/model_fuzz_common.hpp"

namespace {

using borx::fuzz::Require;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Equal shapes and bit-identical elements. A missing matrix and one without
// elements are the same to the cache, which stores only row and column
// counts (a model without a state reducer reads back with an empty one).
void SameMatrix(const borx::TMatR* a, const borx::TMatR* b) {
  const bool emptyA = a == nullptr || a->NRows == 0 || a->NCols == 0;
  const bool emptyB = b == nullptr || b->NRows == 0 || b->NCols == 0;
  Require(emptyA == emptyB);
  if (emptyA) return;
  Require(a->NRows == b->NRows && a->NCols == b->NCols);
  for (int i = 1; i <= a->NRows; ++i)
    for (int j = 1; j <= a->NCols; ++j) Require(SameBits(a->Element(i, j), b->Element(i, j)));
}

// The cache codes each step's samples as code * scale + offset with
// scale = span / 65000 (1 for a tiny span, whose samples all come back as
// the offset) and codes truncated toward zero after adding 0.5: below the
// offset that errs by less than 1.5 steps.
void CloseSamples(const borx::TVectR& text, const borx::TVectR& cache) {
  Require(text.N == cache.N);
  const double lo = text.Data()[1];
  const double hi = text.Data()[text.N];
  double step = (hi - lo) / 65000;
  if (std::fabs(step) < 1e-12) step = hi - lo;
  const double tolerance =
      1.5 * step * (1 + 1e-9) + 8 * DBL_EPSILON * (std::fabs(lo) + std::fabs(hi));
  for (int k = 1; k <= text.N; ++k)
    Require(std::fabs(text.Data()[k] - cache.Data()[k]) <= tolerance);
}

void Same(const borx::TModeloSintetizadorBORX& t, const borx::TModeloSintetizadorBORX& c) {
  Require(c.SeriesCount == t.SeriesCount && c.StepCount == t.StepCount &&
          c.FourthCount == t.FourthCount && c.FilterOrder == t.FilterOrder);
  Require(c.SeriesNames == t.SeriesNames);
  for (int i = 0; i < t.SeriesCount; ++i)
    for (int j = 0; j < t.StepCount; ++j)
      CloseSamples(*t.Deformers[i][j]->Samples, *c.Deformers[i][j]->Samples);
  SameMatrix(t.MatrixA.get(), c.MatrixA.get());
  SameMatrix(t.MatrixB.get(), c.MatrixB.get());
  Require(c.MatricesA.Length() == t.MatricesA.Length());
  for (int k = 0; k < t.MatricesA.Length(); ++k) {
    SameMatrix(t.MatricesA[k].get(), c.MatricesA[k].get());
    SameMatrix(t.MatricesB[k].get(), c.MatricesB[k].get());
  }
  Require(c.StateVarCount == t.StateVarCount && c.StateVarNames == t.StateVarNames &&
          c.DiscretisationCounts == t.DiscretisationCounts);
  for (int k = 0; k < t.StateVarCount; ++k) {
    const auto& a = t.DiscretisationValues[k];
    const auto& b = c.DiscretisationValues[k];
    for (int v = 0; v < a.Length(); ++v) Require(SameBits(a[v], b[v]));
  }
  SameMatrix(t.StateReducer.get(), c.StateReducer.get());
  SameMatrix(t.ReducerInverse.get(), c.ReducerInverse.get());
  SameMatrix(t.Raux.get(), c.Raux.get());
  Require(c.RauxRowCount == t.RauxRowCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace borx;
  const fuzz::Workspace& ws = fuzz::Workspace::Get();
  const std::string text = ws.File("m.txt");
  const std::string cache = ws.File("m.bin");
  fuzz::WriteBytes(text, data, size);
  try {
    TModeloSintetizadorBORX fromText(text, 1);
    fromText.WriteCache();
    if (!fromText.Warnings().empty()) return 0;  // no cache written: nothing to compare
    fuzz::Require(test::DateCacheAfterText(text, cache));
    try {
      const TModeloSintetizadorBORX fromCache(text, 1);
      Require(fromCache.LoadedFromCache() && fromCache.Warnings().empty());
      fuzz::CheckModel(fromCache);
      Same(fromText, fromCache);
    } catch (const Error&) {
      std::abort();  // the cache of a loaded model must load
    }
  } catch (const Error&) {
    // Not a model: nothing to compare (the text reader's target checks the failure).
  }
  ::unlink(cache.c_str());
  return 0;
}
