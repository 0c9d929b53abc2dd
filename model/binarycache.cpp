// The binary model cache: little-endian, no padding; deformer samples
// quantised to 16-bit codes, everything else exact. The reader trusts no
// count: each is checked against the bytes that remain before anything is
// allocated or looped over.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "model/modelbuilder.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/filereader.hpp"
#include "platform/firstfailure.hpp"
#include "platform/safefile.hpp"
#include "platform/textfile.hpp"
#include "platform/workqueue.hpp"

static_assert(std::endian::native == std::endian::little, "the cache layout is little-endian");

namespace borx {

namespace {

constexpr int kCacheVersion = 2;

// One step record: the scale and offset doubles, then an int16 code per sample.
constexpr unsigned long long StepRecordBytes(int samples) {
  return 16 + 2ULL * static_cast<unsigned>(samples);
}

constexpr int kCacheMarker = -1;

class CacheWriter {
 public:
  explicit CacheWriter(const std::string& name) : out_(name) {}
  void Int32(int v) { out_.Write(&v, 4); }
  void Int16(std::int16_t v) { out_.Write(&v, 2); }
  void Double(double v) { out_.Write(&v, 8); }
  void String(const std::string& s) {
    Int32(static_cast<int>(s.size()));
    out_.Write(s.data(), s.size());
  }
  void Row(const TVectR& row) {
    out_.Write(row.Data() + 1, sizeof(double) * static_cast<std::size_t>(row.N));
  }
  void Doubles(const double* p, int n) {
    out_.Write(p, sizeof(double) * static_cast<std::size_t>(n));
  }
  void Bytes(const void* p, std::size_t n) { out_.Write(p, n); }
  bool Commit(const std::function<bool()>& keep) { return out_.CommitIf(keep); }

 private:
  SafeFileWriter out_;
};

[[noreturn]] void NotFinite(double x) {
  throw FloatError(std::isnan(x) ? FloatErrorKind::Invalid : FloatErrorKind::Overflow);
}

// One step record into out: scale, offset and the codes of the ascending
// samples.
void EncodeStepRecord(const TVectR& v, int s, unsigned char* out) {
  const double* x = v.Data();
  if (v.N < s) throw RangeError();
  const double lo = x[1];
  const double hi = x[v.N];
  double scale = (hi - lo) / 65000;
  if (std::fabs(scale) < 1e-12) scale = 1;
  const double offset = (lo + hi) * 0.5;
  if (!std::isfinite(scale)) NotFinite(scale);
  if (!std::isfinite(offset)) NotFinite(offset);
  const double inv = 1 / scale;
  // One branch-free pass codes every sample and notes whether any cannot be
  // coded; only then does the careful pass find the first and raise its
  // error. code * scale + offset is monotonic in the code: every code
  // decodes finite when the least and the greatest do.
  bool codable = true;
  int least = INT16_MAX, greatest = INT16_MIN;
  for (int k = 1; k <= s; ++k) {
    const double t = (x[k] - offset) * inv + 0.5;
    // Its integer part lies in -32768..32767 exactly when t lies inside
    // (-32769, 32768); the conversion truncates toward zero.
    const bool in = t > -32769.0 && t < 32768.0;
    codable &= in;
    const int code = in ? static_cast<int>(t) : 0;
    least = std::min(least, code);
    greatest = std::max(greatest, code);
    const auto code16 = static_cast<std::int16_t>(code);
    std::memcpy(out + 16 + 2 * static_cast<std::size_t>(k - 1), &code16, 2);
  }
  if (!codable || !std::isfinite(least * scale + offset) ||
      !std::isfinite(greatest * scale + offset)) {
    for (int k = 1; k <= s; ++k) {
      const double q = std::trunc((x[k] - offset) * inv + 0.5);
      // Samples outside lo..hi (the vector is not ascending) cannot be coded.
      if (!(q >= -32768 && q <= 32767)) throw RangeError();
      // Near the end of the double range a code may decode beyond it: such
      // a cache could not be read back.
      if (!std::isfinite(q * scale + offset)) throw FloatError(FloatErrorKind::Overflow);
    }
  }
  std::memcpy(out, &scale, 8);
  std::memcpy(out + 8, &offset, 8);
}

void WriteFilterPair(CacheWriter& w, const TMatR& a, const TMatR& b) {
  w.Int32(b.NCols);
  w.Int32(a.NCols);
  for (int i = 1; i <= a.NRows; ++i) {
    w.Row(*a.Row(i));
    w.Row(*b.Row(i));
  }
}

}  // namespace

bool TModeloSintetizadorBORX::StartsAsCache(std::string_view bytes) noexcept {
  if (bytes.size() < 8) return false;
  int marker, version;
  std::memcpy(&marker, bytes.data(), 4);
  std::memcpy(&version, bytes.data() + 4, 4);
  return marker == kCacheMarker && version == kCacheVersion;
}

void TModeloSintetizadorBORX::WriteBinaryCache(const std::string& cacheName, int threads) const {
  WorkQueue queue(threads);
  WriteBinaryCache(cacheName, queue);
}

bool TModeloSintetizadorBORX::WriteBinaryCache(const std::string& cacheName, WorkQueue& queue,
                                               const std::function<bool()>& keep) const {
  try {
    // T and S come from the data: the first series' deformers and the first
    // deformer's samples.
    const int t = Deformers[0].Length();
    const int s = Deformers[0].SampleCount();
    CacheWriter w(cacheName);
    w.Int32(kCacheMarker);
    w.Int32(kCacheVersion);
    w.Int32(SeriesCount);
    w.Int32(t);
    w.Int32(s);
    w.Int32(FourthCount);
    // A series' records are coded on the workers, a block of steps each,
    // then written in one piece; the first step that cannot be coded is the
    // failure, as one step after the other would meet it.
    const std::size_t record = StepRecordBytes(s);
    ByteBuffer records(static_cast<std::size_t>(t) * record);
    // The pool outlives this call: no step may still be coded into records.
    const struct WaitOnExit {
      WorkQueue& Queue;
      ~WaitOnExit() { Queue.Wait(); }
    } waitOnExit{queue};
    for (int i = 0; i < SeriesCount; ++i) {
      w.String(SeriesNames[i]);
      const TDAOf_ddp_VectDeMuestras& row = Deformers[i];
      FirstFailure failure;
      constexpr int kBlock = 2048;
      for (int first = 0; first < t; first += kBlock) {
        const int last = std::min(t, first + kBlock);
        queue.Submit([&, first, last] {
          int j = first;
          try {
            for (; j < last; ++j)
              EncodeStepRecord(*row[j]->Samples, s, records.data() + j * record);
          } catch (...) {
            failure.Record(j);
          }
        });
      }
      queue.Wait();
      failure.Rethrow();
      w.Bytes(records.data(), records.size());
    }
    w.Int32(FilterCount());
    for (int k = 0; k < FilterCount(); ++k) WriteFilterPair(w, FilterA(k), FilterB(k));
    w.Int32(StateVarCount);
    for (int k = 0; k < StateVarCount; ++k) w.Int32(DiscretisationCounts[k]);
    for (int k = 1; k <= StateVarCount; ++k) {
      w.String(StateVarNames[k - 1]);
      w.Row(*StateReducer->Row(k));
      const TDAofNReal& points = DiscretisationValues[k - 1];
      w.Doubles(points.Data(), points.Length());
    }
    w.Int32(Raux ? Raux->NRows : 0);
    if (Raux)
      for (int k = 1; k <= Raux->NRows; ++k) w.Row(*Raux->Row(k));
    return w.Commit(keep);
  } catch (Error& e) {
    e.SetLocation(cacheName, 0);
    throw;
  }
}

// Reads a cache file with positioned reads, the step records on the workers
// that decode them; every read is checked against the end.
class CacheReader {
 public:
  CacheReader(TModeloSintetizadorBORX& model, const std::string& name, WorkQueue& queue,
              const std::atomic<bool>* stop)
      : m_(model),
        build_(model,
               [this](long long total) {
                 Bad(CacheField::None, CacheProblem::EmptyRows, total, kMaxEmptyMatrixRows);
               }),
        name_(name),
        stop_(stop),
        queue_(queue) {}
  // The pool outlives the reader: no step may still be decoded.
  ~CacheReader() { queue_.Wait(); }
  CacheReader(const CacheReader&) = delete;
  CacheReader& operator=(const CacheReader&) = delete;

  void Read();
  // Waits for the series being decoded; their first failure by offset is raised.
  void FinishSeries();
  // Raises the change of a cache that changed since it was opened (another
  // process wrote over it): what was read may be part of two caches.
  void ThrowIfChanged() const;
  // The bytes not read yet: after Read, those after the layout's end.
  std::size_t Left() const noexcept { return size_ - pos_; }
  std::size_t Size() const noexcept { return size_; }

 private:
  [[noreturn]] void Bad(CacheField field, CacheProblem problem, long long value = 0,
                        long long limit = 0) const {
    BadAt(pos_, field, problem, value, limit);
  }
  [[noreturn]] void BadAt(std::size_t offset, CacheField field, CacheProblem problem,
                          long long value = 0, long long limit = 0) const {
    CacheError e({CacheFault::Kind::Damaged, 0, static_cast<long long>(offset), field, problem,
                  value, limit});
    e.SetLocation(name_, 0);
    throw e;
  }
  [[noreturn]] void Missing(CacheField what) const {
    Bad(what, CacheProblem::MissingData, static_cast<long long>(Left()));
  }
  // Requires count items of size bytes each, with overflow-safe arithmetic.
  void Need(long long count, unsigned long long size, CacheField what) const {
    if (count < 0) Bad(what, CacheProblem::NegativeCount, count);
    unsigned long long total;
    if (__builtin_mul_overflow(static_cast<unsigned long long>(count), size, &total) ||
        total > Left())
      Missing(what);
  }
  // Makes the bytes from pos_ up to end, which Need has found inside the
  // file, readable at At(pos_). The fields around the step records are read
  // in small pieces into one buffer; the records themselves are read by the
  // workers that decode them. A file that shrank since it was opened ends
  // where its bytes end, and so does one whose bytes cannot be read: either
  // way the cache does not serve.
  void Have(std::size_t end, CacheField what) {
    if (pos_ >= headAt_ && end <= headAt_ + head_.size()) return;
    const std::size_t want = std::min(size_ - pos_, std::max(end - pos_, kReadAhead));
    head_.resize(want);
    const std::size_t n = ReadAt(head_.data(), want, pos_);
    head_.resize(n);
    headAt_ = pos_;
    if (pos_ + n < end) {
      size_ = pos_ + n;
      Missing(what);
    }
  }
  // The bytes read at offset; fewer than size where the file ends or cannot
  // be read.
  std::size_t ReadAt(unsigned char* out, std::size_t size, std::size_t offset) const {
    try {
      return file_->ReadAt(out, size, offset);
    } catch (const InOutError&) {
      return 0;
    }
  }
  const unsigned char* At(std::size_t offset) const { return head_.data() + (offset - headAt_); }
  int Int32(CacheField what) {
    Need(1, 4, what);
    Have(pos_ + 4, what);
    int v;
    std::memcpy(&v, At(pos_), 4);
    pos_ += 4;
    return v;
  }
  int Count(CacheField what, int minimum) {
    const std::size_t at = pos_;
    const int v = Int32(what);
    if (v < minimum) {
      pos_ = at;
      Bad(what, CacheProblem::OutOfRange, v);
    }
    return v;
  }
  void Doubles(double* out, int n, CacheField what) {
    Need(n, 8, what);
    Have(pos_ + 8 * static_cast<std::size_t>(n), what);
    std::memcpy(out, At(pos_), 8 * static_cast<std::size_t>(n));
    // No text reads as a NaN (an infinity it may): a NaN is damage.
    for (int k = 0; k < n; ++k)
      if (std::isnan(out[k]))
        BadAt(pos_ + 8 * static_cast<std::size_t>(k), what, CacheProblem::NaN);
    pos_ += 8 * static_cast<std::size_t>(n);
  }
  std::string String(CacheField what) {
    const int len = Count(what, 0);
    Need(len, 1, what);
    Have(pos_ + static_cast<std::size_t>(len), what);
    std::string s(reinterpret_cast<const char*>(At(pos_)), static_cast<std::size_t>(len));
    pos_ += static_cast<std::size_t>(len);
    return s;
  }
  void Open();
  void ReadSeries(DeformerRow& row);
  void DecodeSteps(DeformerRow& row, int first, int count, std::size_t at) const;
  void ReadFilterPair(int k);

  TModeloSintetizadorBORX& m_;
  ModelBuilder build_;
  const std::string& name_;
  const std::atomic<bool>* stop_;
  static constexpr std::size_t kReadAhead = 4096;

  std::optional<FileReader> file_;
  ByteBuffer head_;         // the bytes read last outside the step records
  std::size_t headAt_ = 0;  // their offset in the file
  std::size_t size_ = 0;    // the bytes the file holds (fewer if it shrank)
  std::size_t pos_ = 0;
  int ncolsA_ = 0;
  WorkQueue& queue_;
  FirstFailure failure_;
};

void CacheReader::Open() {
  try {
    file_.emplace(name_, stop_);
  } catch (const InOutError& e) {
    CacheError cannot({CacheFault::Kind::CannotOpen, e.Errno()});
    cannot.SetLocation(name_, 0);
    throw cannot;
  }
  // Opened without waiting, the file is judged by what is open: a FIFO or
  // a device named like the cache would never end.
  if (!file_->IsRegular()) {
    CacheError notRegular({CacheFault::Kind::NotRegular});
    notRegular.SetLocation(name_, 0);
    throw notRegular;
  }
  size_ = file_->Size();
}

void CacheReader::ThrowIfChanged() const {
  FileState now;
  if (!file_ || !file_->ChangedSinceOpened(now)) return;
  CacheError changed({CacheFault::Kind::Changed});
  changed.SetLocation(name_, 0);
  throw changed;
}

void CacheReader::DecodeSteps(DeformerRow& row, int first, int count, std::size_t at) const {
  const int samples = row.SampleCount();
  const std::size_t record = StepRecordBytes(samples);
  // Each thread reads its blocks of records itself, into a buffer it keeps
  // from block to block.
  thread_local ByteBuffer block;
  const std::size_t bytes = static_cast<std::size_t>(count) * record;
  block.resize(bytes);
  const std::size_t got = ReadAt(block.data(), bytes, at);
  // The records before a file's end are decoded first: an error in them
  // comes before the missing bytes.
  const int whole = static_cast<int>(got / record);
  const unsigned char* p = block.data();
  for (int j = first; j < first + whole; ++j, at += record, p += record) {
    double scale, offset;
    std::memcpy(&scale, p, 8);
    std::memcpy(&offset, p + 8, 8);
    if (!std::isfinite(scale) || !std::isfinite(offset))
      BadAt(at, CacheField::None, CacheProblem::NonFiniteScale);
    double* x = row.Row(j) + 1;
    // code * scale + offset is monotonic in the code (rounding is): the
    // samples are all finite when those of the least and the greatest code
    // are. Ascending codes under a positive scale decode ascending, equal
    // codes to equal bits and zero never to -0.0: the deformer need not
    // sort them.
    int lo = INT16_MAX, hi = INT16_MIN, descents = 0, last = INT16_MIN;
    for (int k = 0; k < samples; ++k) {
      std::int16_t code;
      std::memcpy(&code, p + 16 + 2 * k, 2);
      x[k] = code * scale + offset;
      lo = std::min<int>(lo, code);
      hi = std::max<int>(hi, code);
      descents += code < last;
      last = code;
    }
    if (!std::isfinite(lo * scale + offset) || !std::isfinite(hi * scale + offset))
      BadAt(at, CacheField::None, CacheProblem::NonFiniteSample);
    row.Make(j, scale > 0 && descents == 0);
  }
  if (got < bytes)
    BadAt(at, CacheField::StepRecords, CacheProblem::MissingData,
          static_cast<long long>(got % record));
}

void CacheReader::ReadSeries(DeformerRow& row) {
  // The step records are decoded on the workers, a block of steps each,
  // straight into the series' rows.
  const int steps = row.Length();
  const std::size_t record = StepRecordBytes(row.SampleCount());
  constexpr int kBlock = 2048;
  for (int first = 0; first < steps; first += kBlock) {
    const int count = std::min(kBlock, steps - first);
    const std::size_t at = pos_ + static_cast<std::size_t>(first) * record;
    queue_.Submit([this, &row, first, count, at] {
      try {
        DecodeSteps(row, first, count, at);
      } catch (...) {
        failure_.Record(static_cast<long long>(at));
      }
    });
  }
  pos_ += static_cast<std::size_t>(steps) * record;
}

void CacheReader::FinishSeries() {
  queue_.Wait();
  failure_.Rethrow();
}

void CacheReader::ReadFilterPair(int k) {
  const int ncolsB = Count(CacheField::NColsB, 0);
  const int ncolsA = Count(CacheField::NColsA, 0);
  const int rows = m_.SeriesCount;
  Need(rows, 8LL * (static_cast<long long>(ncolsA) + ncolsB), CacheField::FilterRows);
  const auto filter = build_.AddFilter(k, ncolsA, ncolsB);
  ncolsA_ = ncolsA;
  for (int i = 1; i <= rows; ++i) {
    Doubles(filter.A.Row(i)->Data() + 1, ncolsA, CacheField::RowOfA);
    Doubles(filter.B.Row(i)->Data() + 1, ncolsB, CacheField::RowOfB);
  }
}

void CacheReader::Read() {
  Open();
  const int first = Int32(CacheField::Marker);
  if (first == kCacheMarker) {
    m_.FormatVersion = Int32(CacheField::Version);
    m_.SeriesCount = Count(CacheField::SeriesCount, 1);
  } else {
    pos_ = 0;
    m_.FormatVersion = 0;
    m_.SeriesCount = Count(CacheField::SeriesCount, 1);
  }
  m_.StepCount = Count(CacheField::StepCount, 1);
  const int samples = Count(CacheField::SampleCount, 1);
  m_.FourthCount = Int32(CacheField::FourthCount);

  // Each series holds at least its name's length and its step records.
  Need(m_.SeriesCount, 4 + static_cast<unsigned long long>(m_.StepCount) * StepRecordBytes(samples),
       CacheField::Series);
  for (int i = 0; i < m_.SeriesCount; ++i) {
    std::string name = String(CacheField::SeriesName);
    Need(m_.StepCount, StepRecordBytes(samples), CacheField::StepRecords);
    ReadSeries(build_.AddSeries(std::move(name), m_.StepCount, samples));
  }
  FinishSeries();

  const int filters = m_.FormatVersion >= 1 ? Count(CacheField::FilterCount, 1) : 1;
  if (filters > 1) Need(filters, 8, CacheField::Filters);
  build_.SetFilterCount(filters);
  for (int k = 0; k < filters; ++k) ReadFilterPair(k);

  const int vars = Count(CacheField::StateVarCount, 0);
  // Each variable holds its count, its name's length and its reducer row.
  Need(vars, 8 + 8LL * ncolsA_, CacheField::StateVariables);
  build_.SetStateVariables(vars, ncolsA_);
  for (int k = 0; k < vars; ++k) m_.DiscretisationCounts[k] = Count(CacheField::Discretisation, 2);
  for (int k = 1; k <= vars; ++k) {
    m_.StateVarNames[k - 1] = String(CacheField::StateVarName);
    Doubles(m_.StateReducer->Row(k)->Data() + 1, ncolsA_, CacheField::ReducerRow);
    const int c = m_.DiscretisationCounts[k - 1];
    Need(c, 8, CacheField::DiscretisationValues);
    Doubles(build_.Discretisation(k - 1, c), c, CacheField::DiscretisationValues);
  }
  build_.Finish();

  // Older caches may end right after the state variables: no auxiliary reducer.
  if (m_.FormatVersion == 0 && Left() == 0) return;
  const int rows = Int32(CacheField::RauxRows);
  if (rows > 0) {
    Need(rows, 8LL * ncolsA_, CacheField::RauxRows);
    TMatR& raux = build_.SetAuxiliaryReducer(rows, ncolsA_);
    for (int k = 1; k <= rows; ++k) Doubles(raux.Row(k)->Data() + 1, ncolsA_, CacheField::RauxRow);
  }
}

void TModeloSintetizadorBORX::ReadBinaryCache(const std::string& cacheName, int threads,
                                              const std::atomic<bool>* stop) {
  if (!FileExists(cacheName)) throw MissingFileError(cacheName);
  try {
    WorkQueue queue(threads);
    NoteShortfall(queue);
    CacheReader reader(*this, cacheName, queue, stop);
    try {
      reader.Read();
    } catch (...) {
      // A series still being decoded lies before this error in the file.
      reader.FinishSeries();
      throw;
    }
    // The blocks are read at their offsets by the workers, each once: a
    // cache written over meanwhile, with one of the same layout, reads
    // whole but part of each. (One that fails is refused for what failed.)
    reader.ThrowIfChanged();
    // The layout's end is known: what follows it is no part of the model.
    if (reader.Left() > 0) {
      LoadWarning w;
      w.Kind = LoadWarningKind::CacheTrailingBytes;
      w.File = cacheName;
      w.Bytes = static_cast<long long>(reader.Size());
      w.DataEnd = w.Bytes - static_cast<long long>(reader.Left());
      warnings_.push_back(std::move(w));
    }
  } catch (Error& e) {
    e.SetLocation(cacheName, 0);
    throw;
  }
}

}  // namespace borx
