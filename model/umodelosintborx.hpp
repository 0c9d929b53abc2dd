// A loaded BORX synthetic-series generator model: one empirical distribution
// (deformer) per series and time step, the filter matrices that correlate the
// series, the state reducer with the discretisation of its state variables,
// and the optional auxiliary reducer. Built from the model text file, or
// from the binary cache beside it when that cache is newer.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "numeric/fddp.hpp"
#include "numeric/matreal.hpp"
#include "numeric/xmatdefs.hpp"

namespace borx {

using TDAOf_ddp_VectDeMuestras = TDynArray<std::unique_ptr<Tf_ddp_VectDeMuestras>>;
using TMatOf_ddp_VectDeMuestras = TDynArray<TDAOf_ddp_VectDeMuestras>;
using TDAofDAofNReal = TDynArray<TDAofNReal>;

class TModeloSintetizadorBORX {
 public:
  // Loads the model: from the cache when it is newer than the text file (and
  // than 2013-10-14), otherwise from the text, which then rewrites the cache.
  // Any failure raises; nothing of a partial model survives. threads: the
  // cores the read may use (0: all of them for a file of 1 MiB or more;
  // 1: one line after the other; never more than 8).
  // progress, when given, hears the share of a text file read so far, in
  // percent, as it grows.
  explicit TModeloSintetizadorBORX(const std::string& fileName, int threads = 0,
                                   const std::function<void(int)>& progress = {});
  ~TModeloSintetizadorBORX();
  TModeloSintetizadorBORX(const TModeloSintetizadorBORX&) = delete;
  TModeloSintetizadorBORX& operator=(const TModeloSintetizadorBORX&) = delete;

  // The text file's name with its extension replaced by "bin"; only the
  // file's own name is searched for the '.', so the cache lies beside it.
  static std::string CacheFileName(const std::string& fileName);
  // True when both files exist and the cache is strictly newer than the text
  // and than 2013-10-14 00:00 local time.
  static bool CacheServes(const std::string& fileName, const std::string& cacheName);

  // Writes the whole model to the cache file, safely: a temporary file in the
  // same folder renamed over the old cache only once everything is written.
  void WriteBinaryCache(const std::string& cacheName) const;

  // Whether the last construction was served by the cache.
  bool LoadedFromCache() const noexcept { return loadedFromCache_; }

  int FormatVersion = 0;
  std::unique_ptr<TMatR> MatrixA;
  std::unique_ptr<TMatR> MatrixB;
  TDAofMatR MatricesA;
  TDAofMatR MatricesB;
  std::unique_ptr<TMatR> StateReducer;
  std::unique_ptr<TMatR> Raux;
  std::unique_ptr<TMatR> ReducerInverse;
  int StateVarCount = 0;
  int RauxRowCount = 0;
  TDAofNInt DiscretisationCounts;
  TDAofDAofNReal DiscretisationValues;
  TDAofString StateVarNames;
  TMatOf_ddp_VectDeMuestras Deformers;
  int SeriesCount = 0;
  int FilterOrder = 0;
  int StepCount = 0;
  int FourthCount = 0;
  TDAofString SeriesNames;

 private:
  void ReadText(const std::string& fileName, const std::string& cacheName, int threads,
                const std::function<void(int)>& progress);
  void ReadBinaryCache(const std::string& cacheName, int threads);
  // Checks the state reducer's rows and builds ReducerInverse from it.
  void BuildReducerInverse();

  friend class TextModelReader;
  friend class CacheReader;

  bool loadedFromCache_ = false;
};

// Matrix rows without columns cost memory but no file bytes; a model may
// hold at most this many in all its matrices.
inline constexpr long long kMaxEmptyMatrixRows = 1 << 16;

// The message of a missing model or cache file.
std::string MissingFileMessage(const std::string& fileName);

}  // namespace borx
