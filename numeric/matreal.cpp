#include "numeric/matreal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>

#include "platform/errors.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace borx {

namespace {

// Throws the range error unless lo..hi (1 <= count) lies inside 0..last.
void CheckRange(long long lo, long long hi, long long last) {
  if (lo < 0 || hi > last || lo > hi) throw RangeError();
}

// x in fixed notation with 4 decimals and '.', right-aligned in width
// characters; the text of the platform's formatting does not apply here.
void AppendFixed4(std::string& out, double x, int width) {
  char buf[400];
  const char* text = buf;
  std::size_t len = 0;
  if (std::isnan(x)) {
    text = "Nan";
    len = 3;
  } else if (std::isinf(x)) {
    text = x > 0 ? "+Inf" : "-Inf";
    len = 4;
  } else {
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 4);
    len = static_cast<std::size_t>(r.ptr - buf);
  }
  if (len < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - len, ' ');
  out.append(text, len);
}

void AppendInt(std::string& out, int k, int width) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, k);
  const auto len = static_cast<std::size_t>(r.ptr - buf);
  if (len < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - len, ' ');
  out.append(buf, len);
}

// Middle index (lo + hi) div 2, without intermediate overflow.
int Middle(int lo, int hi) noexcept {
  return static_cast<int>((static_cast<long long>(lo) + hi) / 2);
}

// The partition loop of the documented sort, with the smaller part sorted
// recursively and the larger one in the loop: the same partitions in the
// same ranges (the two parts are disjoint), with depth at most log2(n).
// Before(x, y) is the strict order: "x < y" ascending, "x > y" descending.
template <class Before>
void QuickSortRange(double* a, int lo, int hi, Before before) {
  while (lo < hi) {
    const double pivot = a[Middle(lo, hi)];
    int i = lo;
    int j = hi;
    do {
      // Each scan stops at an element that stopped a scan of the other side
      // before (or at the pivot itself), so i and j stay inside lo..hi.
      while (before(a[i], pivot)) ++i;
      while (before(pivot, a[j])) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // Parts lo..j and i..hi.
    if (static_cast<long long>(j) - lo < static_cast<long long>(hi) - i) {
      if (lo < j) QuickSortRange(a, lo, j, before);
      lo = i;
    } else {
      if (i < hi) QuickSortRange(a, i, hi, before);
      hi = j;
    }
  }
}

struct Ascending {
  bool operator()(double x, double y) const noexcept { return std::isless(x, y); }
#if defined(__SSE2__)
  static __m128d Pair(__m128d x, __m128d y) noexcept { return _mm_cmplt_pd(x, y); }
#endif
};
struct Descending {
  bool operator()(double x, double y) const noexcept { return std::isgreater(x, y); }
#if defined(__SSE2__)
  static __m128d Pair(__m128d x, __m128d y) noexcept { return _mm_cmpgt_pd(x, y); }
#endif
};

template <class Before>
void QuickSortChecked(std::span<double> a, int lo, int hi, Before before) {
  if (lo >= hi) return;
  CheckRange(lo, hi, static_cast<long long>(a.size()) - 1);
  QuickSortRange(a.data(), lo, hi, before);
}

}  // namespace

// --- TVectR -------------------------------------------------------------

TVectR::TVectR(int n) : N(n) {
  const int length = CheckedAdd(n, 1);
  if (n < 0) throw RangeError();
  values_ = std::make_unique<double[]>(static_cast<std::size_t>(length));
}

TVectR::TVectR(int n, double* storage) noexcept : N(n), view_(true), values_(storage) {}

TVectR::~TVectR() {
  // A view's storage is freed with its block.
  if (view_) static_cast<void>(values_.release());
}

TVectR::TVectR(const TVectR& other) : N(other.N) {
  const auto length = static_cast<std::size_t>(N) + 1;
  values_ = std::make_unique_for_overwrite<double[]>(length);
  std::copy_n(other.values_.get(), length, values_.get());
}

double TVectR::Element(int k) const {
  if (static_cast<unsigned>(k) > static_cast<unsigned>(N)) throw RangeError();
  return values_[static_cast<std::size_t>(k)];
}

void TVectR::SetElement(int k, double x) {
  if (static_cast<unsigned>(k) > static_cast<unsigned>(N)) throw RangeError();
  values_[static_cast<std::size_t>(k)] = x;
}

void TVectR::SetZero() noexcept { std::fill_n(values_.get() + 1, N, 0.0); }

std::span<const double> TVectR::Values() const noexcept {
  return {values_.get(), static_cast<std::size_t>(N) + 1};
}

void TVectR::Print(int first) const {
  std::string out = " TVectR.print.inicio\n";
  for (int k = first; k <= N; ++k) {  // N + 1 fits: the constructor checked it
    out += " N: ";
    AppendInt(out, k, 6);
    out += " : ";
    AppendFixed4(out, Element(k), 12);
    out += '\n';
  }
  out += " TVectR.print.fin\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

TDAofNReal TVectR::ToRealArray() const {
  TDAofNReal a(N);
  std::copy_n(values_.get() + 1, N, a.Data());
  return a;
}

// Sorts a[lo..hi] to exactly the bits the documented partition scheme
// gives, faster. Every correct sort gives the same bits unless the range
// holds a NaN (unordered) or zeros of both signs (equal, with different
// bits): only then does the partition scheme decide where they land, and it
// runs. Otherwise an ordered range is left alone (cache reads give ordered
// samples) and a short one is sorted by a network (up to 32) or by ranks.
constexpr int kShortRange = 48;

// x[0..n-1], n <= kShortRange, without NaNs: each element goes to its rank,
// the count of the elements before it and of the equal ones to its left.
// The counts are branch-free, two elements a step where the machine has
// the instructions; insertion would take a branch per step that the
// samples' random order mispredicts.
template <class Before>
void RankSort(double* x, int n, Before before) {
  double sorted[kShortRange];
  for (int i = 0; i < n; ++i) {
    const double v = x[i];
    long long rank = 0;
    int j = 0, k = 0;
#if defined(__SSE2__)
    const __m128d vv = _mm_set1_pd(v);
    // A true lane is all ones: -1 as an integer.
    __m128i count = _mm_setzero_si128();
    for (; j + 1 < n; j += 2)
      count = _mm_sub_epi64(count, _mm_castpd_si128(Before::Pair(_mm_loadu_pd(x + j), vv)));
    for (; k + 1 < i; k += 2)
      count = _mm_sub_epi64(count, _mm_castpd_si128(_mm_cmpeq_pd(_mm_loadu_pd(x + k), vv)));
    alignas(16) long long lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), count);
    rank = lanes[0] + lanes[1];
#endif
    for (; j < n; ++j) rank += before(x[j], v);
    for (; k < i; ++k) rank += x[k] == v;
    sorted[rank] = v;
  }
  std::copy_n(sorted, n, x);
}

#if defined(__SSE2__)
// The most samples SortUpTo32 sorts.
constexpr int kNetworkRange = 32;

// x[0..n-1] ascending, 2 <= n <= kNetworkRange, without NaNs and without
// zeros of both signs, so that min and max of two elements are the
// elements themselves. Padded with +inf to 32 elements in 16 registers of
// two: the even and the odd elements are each sorted by one network of 16
// inputs, lane by lane, and the two sorted columns merged by a bitonic
// half-cleaner of 16 and four of 8 down to 1, also lane by lane. A model's
// step holds 30 samples; the branch-free network takes a third of the time
// of ranking them.
void SortUpTo32(double* x, int n) {
  alignas(16) double in[kNetworkRange];
  std::copy_n(x, n, in);
  std::fill(in + n, in + kNetworkRange, HUGE_VAL);
  __m128d r[16];
  for (int m = 0; m < 16; ++m) r[m] = _mm_load_pd(in + 2 * m);
  const auto cmpx = [&r](int a, int b) {
    const __m128d lo = _mm_min_pd(r[a], r[b]);
    r[b] = _mm_max_pd(r[a], r[b]);
    r[a] = lo;
  };
  // Batcher's odd-even merge sort of 16 inputs, 63 comparators.
  static constexpr unsigned char kNet16[63][2] = {
      {0, 1},   {2, 3},   {0, 2},   {1, 3},   {1, 2},   {4, 5},  {6, 7},   {4, 6},   {5, 7},
      {5, 6},   {0, 4},   {2, 6},   {2, 4},   {1, 5},   {3, 7},  {3, 5},   {1, 2},   {3, 4},
      {5, 6},   {8, 9},   {10, 11}, {8, 10},  {9, 11},  {9, 10}, {12, 13}, {14, 15}, {12, 14},
      {13, 15}, {13, 14}, {8, 12},  {10, 14}, {10, 12}, {9, 13}, {11, 15}, {11, 13}, {9, 10},
      {11, 12}, {13, 14}, {0, 8},   {4, 12},  {4, 8},   {2, 10}, {6, 14},  {6, 10},  {2, 4},
      {6, 8},   {10, 12}, {1, 9},   {5, 13},  {5, 9},   {3, 11}, {7, 15},  {7, 11},  {3, 5},
      {7, 9},   {11, 13}, {1, 2},   {3, 4},   {5, 6},   {7, 8},  {9, 10},  {11, 12}, {13, 14}};
#pragma GCC unroll 63
  for (const auto& c : kNet16) cmpx(c[0], c[1]);
    // Lane 0 holds the even elements sorted (A), lane 1 the odd ones (B).
    // A followed by B reversed is bitonic: its half-cleaner pairs A[i] with
    // B[15 - i] into the lows L[i] (lane 0) and the highs H[i] (lane 1).
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    const __m128d a = _mm_unpacklo_pd(r[i], r[15 - i]);  // A[i], A[15 - i]
    const __m128d b = _mm_unpackhi_pd(r[15 - i], r[i]);  // B[15 - i], B[i]
    const __m128d lo = _mm_min_pd(a, b);
    const __m128d hi = _mm_max_pd(a, b);
    r[i] = _mm_unpacklo_pd(lo, hi);
    r[15 - i] = _mm_unpackhi_pd(lo, hi);
  }
  // L and H are bitonic: half-cleaners of 8, 4, 2 and 1 sort both at once.
#pragma GCC unroll 4
  for (int d = 8; d >= 1; d /= 2)
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
      if ((i & d) == 0) cmpx(i, i + d);
  alignas(16) double out[kNetworkRange];
  for (int m = 0; m < 8; ++m) {
    _mm_store_pd(out + 2 * m, _mm_unpacklo_pd(r[2 * m], r[2 * m + 1]));
    _mm_store_pd(out + 16 + 2 * m, _mm_unpackhi_pd(r[2 * m], r[2 * m + 1]));
  }
  std::copy_n(out, n, x);
}
#endif

template <class Before>
void SortRangeFast(double* a, int lo, int hi, Before before) {
  // One branch-free pass: ordered? any zero or NaN?
  bool ordered = true, zeroOrNaN = false;
  for (int k = lo; k <= hi; ++k) {
    const double x = a[k];
    zeroOrNaN |= (x == 0) | (x != x);
    if (k > lo) ordered &= !before(x, a[k - 1]);
  }
  bool unordered = false, positiveZero = false, negativeZero = false;
  if (zeroOrNaN)
    for (int k = lo; k <= hi; ++k) {
      const double x = a[k];
      unordered |= std::isnan(x);
      if (x == 0) (std::signbit(x) ? negativeZero : positiveZero) = true;
    }
  if (unordered || (positiveZero && negativeZero)) {
    QuickSortRange(a, lo, hi, before);
  } else if (ordered) {
    return;
#if defined(__SSE2__)
  } else if (hi - lo < kNetworkRange) {
    // Without NaNs and mixed zeros, the ascending order reversed is the
    // descending one, bit for bit.
    SortUpTo32(a + lo, hi - lo + 1);
    if constexpr (std::is_same_v<Before, Descending>) std::reverse(a + lo, a + hi + 1);
#endif
  } else if (hi - lo < kShortRange) {
    // Each element goes to its rank: the elements before it, and the equal
    // ones to its left. Branch-free counting beats insertion here, whose
    // every step is a branch the samples' random order mispredicts.
    RankSort(a + lo, hi - lo + 1, before);
  } else {
    std::sort(a + lo, a + hi + 1, before);
  }
}

void TVectR::Sort(bool ascending) {
  if (ascending) {
    SortRangeFast(values_.get(), 1, N, Ascending{});
  } else {
    SortRangeFast(values_.get(), 1, N, Descending{});
  }
}

double TVectR::ExceedanceValue(double p) const {
  // In extended precision, so that the half-up rounding sees the exact
  // (1 - p)·N: p = 0.55 (just above 0.55) on N = 10 gives index 4, where a
  // double product would round up to 4.5 and give 5.
  const long double r = (1.0L - p) * N + 0.5L;
  int k = TruncToInt32(r);
  if (k < 1) {
    k = 1;
  } else if (k > N) {
    k = N;
  }
  return Element(k);
}

void TVectR::AddVector(const TVectR& other) {
  if (other.N < N) throw RangeError();
  const double* o = other.values_.get();
  double* v = values_.get();
  for (int i = 1; i <= N; ++i) v[i] = v[i] + o[i];
}

void TVectR::ScaleFrom(int first, double factor) {
  if (first > N) return;
  if (first < 0) throw RangeError();
  double* v = values_.get();
  for (int k = first; k <= N; ++k) v[k] = factor * v[k];
}

double TVectR::SquaredNorm() const noexcept {
  const double* v = values_.get();
  double s = 0.0;
  for (int i = 1; i <= N; ++i) s += v[i] * v[i];
  return s;
}

double TVectR::Mean() const {
  if (N == 0) throw FloatError(FloatErrorKind::Invalid);
  const double* v = values_.get();
  double s = 0.0;
  for (int i = 1; i <= N; ++i) s += v[i];
  return s / N;
}

double TVectR::MeanOfRange(int first, int count) const {
  if (count == 0) throw FloatError(FloatErrorKind::Invalid);
  // The loop runs i = 0..count-1: count - 1 itself must not overflow.
  CheckedAdd(count, -1);
  if (count < 0) return 0.0 / count;
  CheckRange(first, static_cast<long long>(first) + count - 1, N);
  const double* v = values_.get() + first;
  double s = 0.0;
  for (int i = 0; i < count; ++i) s += v[i];
  return s / count;
}

double TVectR::MaxOfRange(int first, int count) const {
  double result = Element(first);
  if (count <= 1) {
    CheckedAdd(count, -1);
    return result;
  }
  CheckRange(first, static_cast<long long>(first) + count - 1, N);
  const double* v = values_.get() + first;
  for (int i = 1; i < count; ++i) {
    if (std::isgreater(v[i], result)) result = v[i];
  }
  return result;
}

// --- array ranges ---------------------------------------------------------

void QuickSortAscending(std::span<double> a, int lo, int hi) {
  QuickSortChecked(a, lo, hi, Ascending{});
}

void QuickSortDescending(std::span<double> a, int lo, int hi) {
  QuickSortChecked(a, lo, hi, Descending{});
}

int UpperBoundIndex(int lo, int hi, double x, std::span<const double> a) {
  do {
    const int mid = Middle(lo, hi);
    if (mid < 0 || static_cast<std::size_t>(mid) >= a.size()) throw RangeError();
    if (std::islessequal(a[static_cast<std::size_t>(mid)], x)) {
      lo = CheckedAdd(mid, 1);
    } else {
      hi = CheckedAdd(mid, -1);
    }
  } while (hi >= lo);
  return lo;
}

// --- TMatR ----------------------------------------------------------------

TMatR::TMatR(int rows, int cols) : NRows(rows), NCols(cols) {
  const int length = CheckedAdd(rows, 1);
  if (rows < 0 || cols < 0) throw RangeError();
  Rows.SetLength(length);
  for (int i = 1; i <= rows; ++i) Rows[i] = std::make_unique<TVectR>(cols);
}

TVectR& TMatR::RowRef(int i) const {
  if (i < 1 || i > NRows) throw RangeError();
  return *Rows[i];
}

double TMatR::Element(int i, int j) const { return RowRef(i).Element(j); }

void TMatR::SetElement(int i, int j, double x) { RowRef(i).SetElement(j, x); }

void TMatR::AddToElement(int i, int j, double x) {
  TVectR& row = RowRef(i);
  row.SetElement(j, x + row.Element(j));
}

void TMatR::SetZero() noexcept {
  for (int i = 1; i < Rows.Length(); ++i) Rows.Data()[i]->SetZero();
}

TVectR* TMatR::Row(int i) {
  if (i < 0 || i > NRows) throw RangeError();
  return Rows[i].get();
}

const TVectR* TMatR::Row(int i) const {
  if (i < 0 || i > NRows) throw RangeError();
  return Rows[i].get();
}

}  // namespace borx
