#include "model/umodelosintborx.hpp"

#include <algorithm>
#include <filesystem>

#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/fpcheck.hpp"
#include "platform/textfile.hpp"
#include "platform/workqueue.hpp"

namespace borx {

namespace {
constexpr int kMaxLoadThreads = 8;
}  // namespace

std::string MissingFileMessage(const std::string& fileName) {
  return "Datos sintetizador, NO Encuentro el archivo:" + Utf8ToCp1252(fileName);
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
  LocalDateTime textTime, cacheTime;
  if (!FileExists(fileName) || !FileExists(cacheName)) return false;
  if (!FileModifiedTime(fileName, textTime) || !FileModifiedTime(cacheName, cacheTime)) return false;
  // A cache from the cut-off date or before is never used, whatever the text.
  return cacheTime > textTime && cacheTime > LocalDate(2013, 10, 14);
}

TModeloSintetizadorBORX::TModeloSintetizadorBORX(const std::string& fileName, int threads,
                                                 const std::function<void(int)>& progress) {
  const std::string cacheName = CacheFileName(fileName);
  const bool fromCache = CacheServes(fileName, cacheName);
  if (threads <= 0) {
    // Threads pay off only on files of some size.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(fromCache ? cacheName : fileName, ec);
    threads = (!ec && bytes >= (1u << 20)) ? WorkQueue::Cores() : 1;
  }
  // A load is mostly allocation and first touches of fresh memory, which
  // contend in the kernel: beyond 8 threads it only gets slower.
  threads = std::min(threads, kMaxLoadThreads);
  if (fromCache) {
    ReadBinaryCache(cacheName, threads);
    loadedFromCache_ = true;
  } else {
    ReadText(fileName, cacheName, threads, progress);
  }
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
