// Real vectors numbered from 1 (with a spare element 0), real matrices stored
// as row vectors, and the array-range sort and search they are built on.
#pragma once

#include <memory>
#include <span>

#include "numeric/xmatdefs.hpp"

namespace borx {

// A real vector with elements 1..N and an element 0 that no operation gives
// a meaning (it stays 0.0 unless written through SetElement(0, x)).
//
// Every documented operation checks its indices: an index outside 0..N is
// the range error. Loops whose indices are proven in range may read the
// storage through Data()/Values() unchecked.
//
// The storage is one heap block of N + 1 doubles, or, for a view, N + 1
// doubles of a larger block that the vector does not own (the model keeps all
// samples of a series in one block; see DeformerRow). The object itself is
// 16 bytes either way. A vector has identity (the documented objects are
// created and freed, never assigned): it can be copied into a new vector
// (which owns its copy) but not assigned, and it is usually held through
// std::unique_ptr.
class TVectR final {
 public:
  // N := n with n + 1 elements, all 0.0. n + 1 overflowing is the
  // integer-overflow error; a negative n is the range error.
  explicit TVectR(int n);
  // A new vector with the same N and a copy of all N + 1 elements.
  TVectR(const TVectR& other);
  TVectR& operator=(const TVectR&) = delete;
  ~TVectR();

  // The number of elements.
  const int N;

 private:
  // Set for a view: the storage is someone else's.
  const bool view_ = false;

 public:
  double Element(int k) const;
  void SetElement(int k, double x);
  // Elements 1..N := 0.0 (element 0 is left alone).
  void SetZero() noexcept;
  // Writes elements first..N to standard output, between a start and an end
  // line, in fixed notation with 4 decimals and '.' whatever the settings.
  void Print(int first) const;

  // A new 0-based array whose element i - 1 is element i, i = 1..N.
  TDAofNReal ToRealArray() const;
  // Sorts elements 1..N in place (ascending when the flag is set); element 0
  // never takes part.
  void Sort(bool ascending);
  // The element exceeded with probability p in an ascending vector: index
  // (1 - p)·N + 0.5 truncated, clamped to 1..N. An index that does not fit
  // a 32-bit integer (p huge or NaN) is the range error.
  double ExceedanceValue(double p) const;
  // Elements 1..N += other's elements 1..N (other may be longer; a shorter
  // one is the range error, and then nothing is changed).
  void AddVector(const TVectR& other);
  // Elements first..N *= factor; nothing when first > N.
  void ScaleFrom(int first, double factor);
  // Sum of the squares of elements 1..N in ascending order.
  double SquaredNorm() const noexcept;
  // Sum of elements 1..N in ascending order, divided by N at the end. An
  // empty vector is the floating-point error (0/0, Invalid), never a NaN.
  double Mean() const;
  // Sum of elements first..first+count-1 in ascending order, divided by
  // count at the end; count 0 is the floating-point error (Invalid). A
  // negative count sums nothing (the result is 0/count).
  double MeanOfRange(int first, int count) const;
  // The largest of elements first..first+count-1: element first, replaced
  // only by a strictly larger one (a NaN never replaces it). Element first
  // is read even when count < 1.
  double MaxOfRange(int first, int count) const;

  // Unchecked storage: Data()[k] is element k, k = 0..N.
  const double* Data() const noexcept { return values_.get(); }
  double* Data() noexcept { return values_.get(); }
  // The N + 1 stored elements, for the array-range operations below.
  std::span<const double> Values() const noexcept;
  // Whether the storage belongs to a block the vector does not own.
  bool IsView() const noexcept { return view_; }

 private:
  friend class DeformerRow;
  // A view of the n + 1 doubles at storage, which stay the caller's and
  // must outlive the vector. Only the blocks of rows make views.
  TVectR(int n, double* storage) noexcept;

  std::unique_ptr<double[]> values_;
};

// Sorts elements lo..hi of the array ascending (descending) with the
// classic middle-pivot partition exchange; nothing unless lo < hi. Ties and
// NaNs land exactly where that partition scheme puts them. The recursion
// goes into the smaller part and loops on the larger one, so the stack depth
// is logarithmic. lo..hi outside the array is the range error (checked
// before anything moves).
void QuickSortAscending(std::span<double> a, int lo, int hi);
void QuickSortDescending(std::span<double> a, int lo, int hi);

// The first index in lo..hi+1 whose element exceeds x in an ascending range
// (binary search; a NaN element counts as exceeding). The body runs at least
// once, so the element (lo + hi) div 2 must exist even for an empty range.
int UpperBoundIndex(int lo, int hi, double x, std::span<const double> a);

class TMatR;

// 0-based growable arrays of owned vectors and matrices; an entry may be
// empty (nullptr).
using TDAOfVectR = TDynArray<std::unique_ptr<TVectR>>;
using TDAofMatR = TDynArray<std::unique_ptr<TMatR>>;

// A dense real matrix: rows 1..NRows, each a TVectR with N = NCols owned by
// the matrix. Row 0 exists but holds no vector: Row(0) is nullptr and element
// access through row 0 is the range error.
class TMatR final {
 public:
  // rows + 1 overflowing is the integer-overflow error; negative sizes are
  // the range error.
  TMatR(int rows, int cols);
  TMatR(const TMatR&) = delete;
  TMatR& operator=(const TMatR&) = delete;
  ~TMatR() = default;

  const int NRows;
  const int NCols;

  // Element (i, j), i in 1..NRows, j in 0..NCols.
  double Element(int i, int j) const;
  void SetElement(int i, int j, double x);
  // Element (i, j) := x + element (i, j).
  void AddToElement(int i, int j, double x);
  // Every element of every row := 0.0.
  void SetZero() noexcept;
  // The row object itself, still owned by the matrix; nullptr for row 0.
  TVectR* Row(int i);
  const TVectR* Row(int i) const;

 private:
  TVectR& RowRef(int i) const;

  TDAOfVectR Rows;
};

}  // namespace borx
