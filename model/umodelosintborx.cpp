#include "model/umodelosintborx.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "model/uauxiliares.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/fpcheck.hpp"
#include "platform/textfile.hpp"
#include "platform/workqueue.hpp"

namespace borx {

Error MissingFileError(const std::string& fileName) {
  Error e("Datos sintetizador, NO Encuentro el archivo:" + Utf8ToCp1252(fileName));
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

bool TModeloSintetizadorBORX::CacheServes(const std::string& fileName,
                                          const std::string& cacheName) {
  FileTime textTime, cacheTime;
  if (!FileExists(fileName) || !FileExists(cacheName)) return false;
  // A link switched to another text makes the text newer, however old
  // that text is.
  if (!LatestModifiedTime(fileName, textTime) || !FileModifiedTime(cacheName, cacheTime))
    return false;
  // A cache from the cut-off date or before is never used, whatever the text.
  return cacheTime > textTime && cacheTime > LocalDate(2013, 10, 14);
}

namespace {

// The threads for reading file: threads pay off only on files of some size,
// and a load is mostly allocation and first touches of fresh memory, which
// contend in the kernel.
int LoadThreads(const LoadOptions& options, const std::string& file) {
  int threads = options.Threads;
  if (threads <= 0) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file, ec);
    threads = (!ec && bytes >= (1u << 20)) ? std::min(WorkQueue::Cores(), options.AutoThreads) : 1;
  }
  return std::min(threads, kMaxLoadThreads);
}

}  // namespace

TModeloSintetizadorBORX::TModeloSintetizadorBORX(const std::string& fileName, int threads,
                                                 const std::function<void(int)>& progress)
    : TModeloSintetizadorBORX(fileName, LoadOptions{CachePolicy::UseAndWrite, threads, progress}) {}

TModeloSintetizadorBORX::TModeloSintetizadorBORX(const std::string& fileName,
                                                 const LoadOptions& options) {
  if (options.Cache == CachePolicy::CacheOnly) {
    const std::string cacheName = CacheFileName(fileName);
    ReadBinaryCache(cacheName, LoadThreads(options, cacheName), options.Stop);
    loadedFromCache_ = true;
    return;
  }
  // A pipe or a device has no stable time to compare with a cache's, and a
  // descriptor's name (/dev/stdin) another file each time.
  const bool cached = options.Cache == CachePolicy::UseAndWrite && IsRegularFile(fileName) &&
                      !IsDescriptorOrDevicePath(fileName);
  const std::string cacheName = cached ? CacheFileName(fileName) : std::string();
  if (cached && CacheServes(fileName, cacheName)) {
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
      warnings_.push_back({cacheName, "cache not used: " + e.Message(), e.Offset(),
                           LoadWarningKind::CacheNotUsed, e.Message()});
    }
  }
  ReadText(fileName, cacheName, LoadThreads(options, fileName), options);
}

bool TModeloSintetizadorBORX::CacheIsTheText(const TextFile& text, const std::string& fileName,
                                             const std::string& cacheName) {
  // A text named *.bin is its own cache's name (or MODEL.BIN on a file
  // system that ignores case): writing would destroy the model.
  std::error_code ec1, ec2;
  const auto textPath = std::filesystem::weakly_canonical(fileName, ec1);
  const auto cachePath = std::filesystem::weakly_canonical(cacheName, ec2);
  if (!text.IsSameFile(cacheName) && (ec1 || ec2 || textPath != cachePath)) return false;
  warnings_.push_back({cacheName, "cache not written: it is the model file itself", -1,
                       LoadWarningKind::CacheIsModel, ""});
  return true;
}

void TModeloSintetizadorBORX::WriteCacheAfterText(const TextFile& text, const std::string& fileName,
                                                  const std::string& cacheName, WorkQueue& queue) {
  if (!CacheIsTheText(text, fileName, cacheName)) WriteCacheOrWarn(cacheName, queue);
}

void TModeloSintetizadorBORX::LeaveCacheAfterText(const TextFile& text, const std::string& fileName,
                                                  const std::string& cacheName,
                                                  const WorkQueue& queue) {
  if (CacheIsTheText(text, fileName, cacheName)) return;
  pendingCache_ = cacheName;
  // The threads the read could start: a shortfall was told once already.
  pendingThreads_ = queue.Threads();
}

void TModeloSintetizadorBORX::WritePendingCache() {
  if (pendingCache_.empty()) return;
  const FileFormatScope fileFormat;
  WorkQueue queue(pendingThreads_);
  NoteShortfall(queue);
  WriteCacheOrWarn(std::exchange(pendingCache_, std::string()), queue);
}

void TModeloSintetizadorBORX::WriteCacheOrWarn(const std::string& cacheName, WorkQueue& queue) {
  try {
    WriteBinaryCache(cacheName, queue);
  } catch (const InOutError& e) {
    warnings_.push_back({cacheName, "cache not written: " + e.Message(), -1,
                         LoadWarningKind::CacheNotWritten, e.Message(), e.Errno()});
  } catch (const Error& e) {
    warnings_.push_back(
        {cacheName,
         "cache not written: a sample does not fit its 16-bit code (" + e.Message() + ")", -1,
         LoadWarningKind::CacheSampleTooWide, e.Message()});
  }
}

void TModeloSintetizadorBORX::NoteShortfall(const WorkQueue& queue) {
  if (queue.Shortfall().empty()) return;
  warnings_.push_back({"", Utf8ToCp1252(queue.Shortfall()), -1, LoadWarningKind::ThreadsNotStarted,
                       Utf8ToCp1252(queue.ShortfallReason()), 0, queue.Threads(), queue.Wanted()});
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
      throw Error("Error de modelo BORX, la fila: " + std::to_string(i) +
                  " del redutor de estado tiene norma nula.");
    for (int j = 1; j <= r.NCols; ++j) ReducerInverse->SetElement(j, i, r.Element(i, j) / n);
    guard.Check();
  }
}

}  // namespace borx
