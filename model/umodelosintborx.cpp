#include "model/umodelosintborx.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "model/cachealone.hpp"
#include "model/uauxiliares.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/fpcheck.hpp"
#include "platform/textfile.hpp"
#include "platform/workqueue.hpp"

namespace borx {

CacheError::CacheError(const CacheFault& fault) : InOutError("", fault.Errno), fault_(fault) {
  SetOffset(fault.Offset);
}

Error MissingFileError(const std::string& fileName) {
  Error e(N_("Synthesizer data, file NOT found:%1$s"), {Utf8ToCp1252(fileName)});
  e.SetNamedFile(fileName);
  e.SetFileMissing();
  return e;
}

std::string TModeloSintetizadorBORX::CacheFileName(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = fileName.rfind('.');
  if (dot != std::string::npos && dot >= nameStart) return fileName.substr(0, dot + 1) + "bin";
  return fileName + ".bin";
}

// Threads pay off only on files of some size, and a load is mostly
// allocation and first touches of fresh memory, which contend in the kernel.
int AutoLoadThreads(const std::string& fileName, int ceiling) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(fileName, ec);
  return (!ec && bytes >= (1u << 20)) ? std::min(WorkQueue::Cores(), ceiling) : 1;
}

namespace {

FileTime SecondsAfter(FileTime t, long long seconds) {
  return {t.Seconds + seconds, t.Nanoseconds};
}

// How far after now t lies, in whole seconds, when it lies in the future
// (beyond the slack); 0 otherwise.
long long SecondsInTheFuture(FileTime t, FileTime now) {
  if (!(t > SecondsAfter(now, kFutureSlackSeconds))) return 0;
  return t.Seconds - now.Seconds - (t.Nanoseconds < now.Nanoseconds ? 1 : 0);
}

// The text's time: the latest of its own and its links' modification and
// change times. A link switched to another text, or a text put in place
// with an older time (mv, cp -p), makes the text newer, however old that
// text is.
bool TextTime(const std::string& fileName, FileTime& text) {
  return LatestFileTime(fileName, text);
}

// The cache's time, its last write's: false when it is missing.
bool CacheTime(const std::string& cacheName, FileTime& cache) {
  return FileExists(cacheName) && FileModifiedTime(cacheName, cache);
}

}  // namespace

CacheFreshness TModeloSintetizadorBORX::Freshness(FileTime text, FileTime cache, FileTime now) {
  // A cache from a clock that runs fast would serve the old model long
  // after the text is edited.
  if (SecondsInTheFuture(cache, now) > 0) return CacheFreshness::InTheFuture;
  // A cache from the cut-off date or before is never used, whatever the text.
  if (!(cache > LocalDate(2013, 10, 14))) return CacheFreshness::CutOff;
  return cache > text ? CacheFreshness::Serves : CacheFreshness::NotNewer;
}

bool TModeloSintetizadorBORX::CacheServes(const std::string& fileName,
                                          const std::string& cacheName) {
  FileTime text, cache;
  return FileExists(fileName) && TextTime(fileName, text) && CacheTime(cacheName, cache) &&
         Freshness(text, cache, CurrentTime()) == CacheFreshness::Serves;
}

namespace {

// A warning of the kind about file (empty: about no file), its other
// fields unset.
LoadWarning Warning(LoadWarningKind kind, const std::string& file = {}) {
  LoadWarning w;
  w.Kind = kind;
  w.File = file;
  return w;
}

int LoadThreads(const LoadOptions& options, const std::string& file) {
  return std::min(options.Threads > 0 ? options.Threads : AutoLoadThreads(file), kMaxLoadThreads);
}

}  // namespace

TModeloSintetizadorBORX::TModeloSintetizadorBORX(const std::string& fileName, int threads,
                                                 const std::function<void(int)>& progress)
    : TModeloSintetizadorBORX(fileName, LoadOptions{CachePolicy::UseAndWrite, threads, progress}) {}

TModeloSintetizadorBORX::TModeloSintetizadorBORX(const std::string& fileName,
                                                 const CacheAlone& alone) {
  ReadBinaryCache(CacheFileName(fileName), std::min(alone.Threads, kMaxLoadThreads));
  loadedFromCache_ = true;
}

TModeloSintetizadorBORX::TModeloSintetizadorBORX(const std::string& fileName,
                                                 const LoadOptions& options) {
  // A pipe or a device has no stable time to compare with a cache's, and a
  // descriptor's name (/dev/stdin) another file each time.
  const bool cached = options.Cache == CachePolicy::UseAndWrite && IsRegularFile(fileName) &&
                      !IsDescriptorOrDevicePath(fileName);
  const std::string cacheName = cached ? CacheFileName(fileName) : std::string();
  if (cached && ChooseCache(fileName, cacheName)) {
    try {
      ReadBinaryCache(cacheName, LoadThreads(options, cacheName), options.Stop);
      loadedFromCache_ = true;
      return;
    } catch (const Error& e) {
      // The cache only saves time: the text is there, so it is read instead
      // and the cache rewritten.
      std::vector<LoadWarning> kept = std::move(warnings_);
      *this = TModeloSintetizadorBORX();
      warnings_ = std::move(kept);
      LoadWarning w = Warning(LoadWarningKind::CacheNotUsed, cacheName);
      if (const auto* fault = dynamic_cast<const CacheError*>(&e)) w.Fault = fault->Fault();
      w.Cause = e;  // its words only
      warnings_.push_back(std::move(w));
    }
  }
  try {
    ReadText(fileName, cacheName, LoadThreads(options, fileName), options);
  } catch (...) {
    // The series heard of are still there.
    if (options.Abandoned) options.Abandoned();
    throw;
  }
}

bool TModeloSintetizadorBORX::ChooseCache(const std::string& fileName,
                                          const std::string& cacheName) {
  const FileTime now = CurrentTime();
  FileTime text, cache;
  if (!TextTime(fileName, text)) return false;
  // A text dated in the future is newer than every cache written before
  // that time: read every time, it is said once a load.
  if (const long long ahead = SecondsInTheFuture(text, now); ahead > 0) {
    LoadWarning w = Warning(LoadWarningKind::TextInTheFuture, fileName);
    w.Seconds = ahead;
    warnings_.push_back(std::move(w));
  }
  if (!CacheTime(cacheName, cache)) return false;
  const CacheFreshness freshness = Freshness(text, cache, now);
  if (freshness == CacheFreshness::InTheFuture) {
    LoadWarning w = Warning(LoadWarningKind::CacheInTheFuture, cacheName);
    w.Seconds = SecondsInTheFuture(cache, now);
    warnings_.push_back(std::move(w));
  }
  return freshness == CacheFreshness::Serves;
}

bool TModeloSintetizadorBORX::CacheIsTheText(const TextFile& text, const std::string& fileName,
                                             const std::string& cacheName) {
  // A text named *.bin is its own cache's name (or MODEL.BIN on a file
  // system that ignores case): writing would destroy the model.
  std::error_code ec1, ec2;
  const auto textPath = std::filesystem::weakly_canonical(fileName, ec1);
  const auto cachePath = std::filesystem::weakly_canonical(cacheName, ec2);
  if (!text.IsSameFile(cacheName) && (ec1 || ec2 || textPath != cachePath)) return false;
  warnings_.push_back(Warning(LoadWarningKind::CacheIsModel, cacheName));
  return true;
}

void TModeloSintetizadorBORX::LeaveCache(const TextFile& text, const std::string& fileName,
                                         const std::string& cacheName, const WorkQueue& queue) {
  if (CacheIsTheText(text, fileName, cacheName)) return;
  // The threads the read could start: a shortfall was told once already.
  pending_ = PendingCache{cacheName, fileName, text.State(), std::max(1, queue.Threads())};
}

void TModeloSintetizadorBORX::WriteCache() {
  if (!pending_) return;
  const PendingCache cache = *std::exchange(pending_, std::nullopt);
  // The text as it was opened: the cache of another text, newer than it,
  // would serve the model read from this one. Asked again just before the
  // cache is put in place, for a text changed while the cache is written.
  const auto textAsRead = [&cache] { return StateOf(cache.TextName) == cache.Text; };
  if (!textAsRead()) return;
  const FileFormatScope fileFormat;
  WorkQueue queue(cache.Threads);
  NoteShortfall(queue);
  WriteCacheOrWarn(cache.Name, queue, textAsRead);
}

void TModeloSintetizadorBORX::WriteCacheOrWarn(const std::string& cacheName, WorkQueue& queue,
                                               const std::function<bool()>& keep) {
  try {
    if (!WriteBinaryCache(cacheName, queue, keep))
      warnings_.push_back(Warning(LoadWarningKind::TextChangedWhileCacheWritten, cacheName));
  } catch (const InOutError& e) {
    LoadWarning w = Warning(LoadWarningKind::CacheNotWritten, cacheName);
    w.Cause = e;  // its words only
    w.Errno = e.Errno();
    warnings_.push_back(std::move(w));
  } catch (const Error& e) {
    LoadWarning w = Warning(LoadWarningKind::CacheSampleTooWide, cacheName);
    w.Cause = e;  // its words only
    warnings_.push_back(std::move(w));
  }
}

void TModeloSintetizadorBORX::NoteShortfall(const WorkQueue& queue) {
  const std::optional<ThreadShortfall> shortfall = queue.Shortfall();
  if (!shortfall) return;
  LoadWarning w = Warning(LoadWarningKind::ThreadsNotStarted);
  w.Threads = *shortfall;
  warnings_.push_back(std::move(w));
}

TModeloSintetizadorBORX::~TModeloSintetizadorBORX() = default;

void TModeloSintetizadorBORX::BuildReducerInverse() {
  const TMatR& r = *StateReducer;
  ReducerInverse = std::make_unique<TMatR>(r.NCols, r.NRows);
  for (int i = 1; i <= r.NRows; ++i) {
    // A squared norm beyond the double range, or an infinite element over
    // an infinite norm, is the floating-point error, not a quiet 0 or NaN.
    const FloatGuard guard;
    const double n = r.Row(i)->SquaredNorm();
    if (n < MachineEpsilon)
      throw Error(N_("BORX model error, row: %1$s of the state reducer has a null norm."),
                  {std::to_string(i)});
    for (int j = 1; j <= r.NCols; ++j) ReducerInverse->SetElement(j, i, r.Element(i, j) / n);
    guard.Check();
  }
}

}  // namespace borx
