// A loaded BORX synthetic-series generator model: one empirical distribution
// (deformer) per series and time step, the filter matrices that correlate the
// series, the state reducer with the discretisation of its state variables,
// and the optional auxiliary reducer. Built from the model text file, or
// from the binary cache beside it when that cache is newer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/fddp.hpp"
#include "numeric/matreal.hpp"
#include "numeric/xmatdefs.hpp"
#include "platform/errors.hpp"
#include "platform/filereader.hpp"
#include "platform/textfile.hpp"
#include "platform/workqueue.hpp"

namespace borx {

class TextFile;

// The deformers of one series, in one block (numeric/fddp.hpp).
using TDAOf_ddp_VectDeMuestras = DeformerRow;
using TMatOf_ddp_VectDeMuestras = TDynArray<TDAOf_ddp_VectDeMuestras>;
using TDAofDAofNReal = TDynArray<TDAofNReal>;

// Whether a load may use the cache beside the text file.
enum class CachePolicy {
  UseAndWrite,  // the window's way: a newer cache serves, a text read rewrites it
  TextOnly,     // the text alone: the cache is neither read nor written
};

struct CacheAlone;  // model/cachealone.hpp

// The most threads a load reads on.
inline constexpr int kMaxLoadThreads = 8;
// The most an automatic load takes: a load alone takes no less time beyond
// 4 threads, only more CPU (bench/e2e's 10-series model); a load that a
// report's series wait for, the next of many models, keeps gaining up to 8
// (bench/batch), and asks for them (AutoLoadThreads).
inline constexpr int kAutoLoadThreads = 4;

// The threads an automatic load of fileName reads on: one for a file under
// 1 MiB, otherwise the cores, at most ceiling.
int AutoLoadThreads(const std::string& fileName, int ceiling = kAutoLoadThreads);

struct LoadOptions {
  CachePolicy Cache = CachePolicy::UseAndWrite;
  // The cores the read may use: 0 automatic (AutoLoadThreads of the file
  // read); 1 one line after the other; never more than kMaxLoadThreads.
  int Threads = 0;
  // Hears the share of a text file read so far, in percent, as it grows.
  std::function<void(int)> Progress;
  // Once *Stop is true, the load gives up at its next read of the file (or
  // within FileReader::kStopLatencyMs while it waits for a pipe) and raises
  // ReadStopped.
  const std::atomic<bool>* Stop = nullptr;
  // Hears, while a text is read, each series whose name and samples are
  // final, in file order and on the thread that reads: index, the count of
  // series, its name (valid during the call) and its deformers, which may
  // be read from then on, from any thread, while the read goes on. A cache
  // read hears nothing.
  std::function<void(int index, int count, const std::string& name, const DeformerRow& deformers)>
      SeriesRead = nullptr;
  // Hears that the load fails, before it frees what it read: whoever reads
  // a series heard of stops, and is done with it when this returns.
  std::function<void()> Abandoned = nullptr;
};

// The part of a cache a fault lies in, in the order of the layout.
enum class CacheField : std::uint8_t {
  None,
  Marker,
  Version,
  SeriesCount,
  StepCount,
  SampleCount,
  FourthCount,
  Series,
  SeriesName,
  StepRecords,
  FilterCount,
  Filters,
  NColsB,
  NColsA,
  FilterRows,
  RowOfA,
  RowOfB,
  StateVarCount,
  StateVariables,
  Discretisation,
  StateVarName,
  ReducerRow,
  DiscretisationValues,
  RauxRows,
  RauxRow,
};

// What is wrong with the bytes of a damaged cache.
enum class CacheProblem : std::uint8_t {
  NegativeCount,    // Value: the count
  MissingData,      // Value: the bytes left
  OutOfRange,       // Value: the count read
  NaN,              // a double that no text reads as
  NonFiniteScale,   // a step record's scale or offset
  NonFiniteSample,  // a step record's decoded sample
  EmptyRows,        // Value: matrix rows without columns in all, beyond Limit
};

// Why a cache could not be read, in fields: texts/ words it. Changed: it
// changed while it was read, so what was read may be part of two caches.
struct CacheFault {
  enum class Kind : std::uint8_t { CannotOpen, NotRegular, Damaged, Changed };
  Kind What = Kind::Damaged;
  int Errno = 0;          // CannotOpen: the system's error
  long long Offset = -1;  // Damaged: the byte where it is
  CacheField Field = CacheField::None;
  CacheProblem Problem = CacheProblem::MissingData;
  long long Value = 0;
  long long Limit = 0;
  bool operator==(const CacheFault&) const = default;
};

// The error of a cache that cannot be read (located at the cache, line 0,
// and for a damaged one at its offset); its words are made from Fault().
class CacheError : public InOutError {
 public:
  explicit CacheError(const CacheFault& fault);
  const CacheFault& Fault() const noexcept { return fault_; }

 private:
  CacheFault fault_;
};

// What a load got past: the model loaded, but its cache was not used or
// not written, or it was read on fewer threads than asked for.
enum class LoadWarningKind {
  CacheNotUsed,        // Fault: why the cache could not be read; or Reason
  CacheNotWritten,     // Errno: the write's system error; Reason: the write's error
  CacheIsModel,        // the cache's name is the model file's own
  CacheSampleTooWide,  // Reason: the error of the sample that does not fit its 16-bit code
  ThreadsNotStarted,   // Threads
  CacheInTheFuture,    // Seconds: how far after the current time the cache is dated
  TextInTheFuture,     // File: the model file; Seconds: how far after the current time
  TextChangedWhileCacheWritten,  // the cache the text read made is not put in place
  CacheTrailingBytes,            // DataEnd: where the cache's layout ends; Bytes: its size
};

// Fields only, from where the warning is made; each face words it in its
// own language (texts/warnings.hpp).
struct LoadWarning {
  LoadWarningKind Kind = LoadWarningKind::CacheNotWritten;
  std::string File;                 // the cache file; empty for the threads
  std::optional<CacheFault> Fault;  // why the cache could not be read, when it could not
  std::optional<Error> Cause;       // the error behind it, worded by the face
  int Errno = 0;
  ThreadShortfall Threads;  // of the load's pool
  long long Seconds = 0;    // a file dated in the future: by how much
  long long DataEnd = 0;    // a cache with more bytes: where its layout ends
  long long Bytes = 0;      // ... and the bytes it holds

  // The byte offset of a damaged cache, or of the bytes after a cache's
  // layout, or -1.
  long long Offset() const noexcept {
    if (Kind == LoadWarningKind::CacheTrailingBytes) return DataEnd;
    return Fault ? Fault->Offset : -1;
  }
};

// A file dated more than this after the current time is dated in the
// future (a clock a little apart, as a network file system's, is not).
inline constexpr long long kFutureSlackSeconds = 60;

// What the times of a text and of its cache say.
enum class CacheFreshness {
  Serves,       // the cache is newer than the text
  NotNewer,     // the text is as new as the cache, or newer
  CutOff,       // the cache is dated 2013-10-14 00:00 local time or earlier
  InTheFuture,  // the cache is dated in the future: it cannot tell the text's age
};

class TModeloSintetizadorBORX {
 public:
  // Loads the model: from the cache when it is newer than the text file (and
  // than 2013-10-14) and not dated in the future, otherwise from the text,
  // whose cache WriteCache then rewrites. The text's time is the latest of
  // its own and its links' modification and change times (LatestFileTime). The cache never stops a
  // load: one that cannot be read gives way to the text, one that cannot be written stays as it
  // was; Warnings() says so. An input that is not a regular file (a pipe) neither uses nor writes a
  // cache. Any other failure raises; nothing of a partial model survives.
  TModeloSintetizadorBORX(const std::string& fileName, const LoadOptions& options);
  explicit TModeloSintetizadorBORX(const std::string& fileName, int threads = 0,
                                   const std::function<void(int)>& progress = {});
  // The cache beside fileName alone (model/cachealone.hpp).
  TModeloSintetizadorBORX(const std::string& fileName, const CacheAlone& alone);
  ~TModeloSintetizadorBORX();
  TModeloSintetizadorBORX(const TModeloSintetizadorBORX&) = delete;
  TModeloSintetizadorBORX& operator=(const TModeloSintetizadorBORX&) = delete;

  // The text file's name with its extension replaced by "bin"; only the
  // file's own name is searched for the '.', so the cache lies beside it.
  static std::string CacheFileName(const std::string& fileName);
  // True when both files exist and the cache serves (Freshness) at the
  // current time, the text's time its LatestFileTime.
  static bool CacheServes(const std::string& fileName, const std::string& cacheName);
  // The cache serves when it is strictly newer than the text (as instants)
  // and than 2013-10-14 00:00 local time, and dated no more than
  // kFutureSlackSeconds after now.
  static CacheFreshness Freshness(FileTime text, FileTime cache, FileTime now);
  // Whether a file that begins with bytes is a cache: its marker and version.
  static bool StartsAsCache(std::string_view bytes) noexcept;

  // Writes the whole model to the cache file, safely: a temporary file in the
  // same folder renamed over the old cache only once everything is written.
  // threads: the cores that code the samples (1: one step after the other).
  void WriteBinaryCache(const std::string& cacheName, int threads = 1) const;
  // The step a caller takes once it accepts the model: the cache of the
  // text read, written (a warning when it cannot be). Nothing when the
  // cache served or is not to be written, when it was written already, or
  // when the text is no longer what was read (the cache, newer, would
  // serve the model read from the old text). A text that changes while
  // the cache is written keeps the cache from being put in place, with a
  // warning.
  void WriteCache();

  // Whether the last construction was served by the cache.
  bool LoadedFromCache() const noexcept { return loadedFromCache_; }
  // What the load got past, in the order met.
  const std::vector<LoadWarning>& Warnings() const noexcept { return warnings_; }

  // The filters, however stored: one filter is MatrixA and MatrixB, several
  // are MatricesA and MatricesB. Filter k in 0..FilterCount()-1.
  int FilterCount() const noexcept { return MatrixA ? 1 : MatricesA.Length(); }
  const TMatR& FilterA(int k) const { return MatrixA ? *MatrixA : *MatricesA[k]; }
  const TMatR& FilterB(int k) const { return MatrixA ? *MatrixB : *MatricesB[k]; }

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
  // An empty model, for a cache read that may have to start again.
  TModeloSintetizadorBORX() = default;
  TModeloSintetizadorBORX& operator=(TModeloSintetizadorBORX&&) = default;

  // Whether the cache serves the text, with a warning for a file dated in
  // the future.
  bool ChooseCache(const std::string& fileName, const std::string& cacheName);
  // Reads the text; leaves the cache cacheName to WriteCache unless it is
  // empty.
  void ReadText(const std::string& fileName, const std::string& cacheName, int threads,
                const LoadOptions& options);
  // The last step of a text read: the cache it leaves to WriteCache, with
  // the text as read, unless the cache would be the text.
  void LeaveCache(const TextFile& text, const std::string& fileName, const std::string& cacheName,
                  const WorkQueue& queue);
  // Whether the cache would be the text itself (a warning then).
  bool CacheIsTheText(const TextFile& text, const std::string& fileName,
                      const std::string& cacheName);
  // The cache, or a warning why not; keep as for WriteBinaryCache.
  void WriteCacheOrWarn(const std::string& cacheName, WorkQueue& queue,
                        const std::function<bool()>& keep);
  // Puts the cache in place unless keep, asked just before, says false:
  // whether it did.
  bool WriteBinaryCache(const std::string& cacheName, WorkQueue& queue,
                        const std::function<bool()>& keep = {}) const;
  // The warning of a load's pool that started fewer threads than asked for.
  void NoteShortfall(const WorkQueue& queue);
  void ReadBinaryCache(const std::string& cacheName, int threads,
                       const std::atomic<bool>* stop = nullptr);
  // Checks the state reducer's rows and builds ReducerInverse from it.
  void BuildReducerInverse();

  friend class ModelBuilder;

  // The cache a text read leaves to WriteCache.
  struct PendingCache {
    std::string Name;
    std::string TextName;
    FileState Text;  // as it was read
    int Threads = 1;
  };

  bool loadedFromCache_ = false;
  std::vector<LoadWarning> warnings_;
  std::optional<PendingCache> pending_;
};

// Matrix rows without columns cost memory but no file bytes; a model may
// hold at most this many in all its matrices.
inline constexpr long long kMaxEmptyMatrixRows = 1 << 16;

// The error of a missing model or cache file, whose message names it.
Error MissingFileError(const std::string& fileName);

}  // namespace borx
