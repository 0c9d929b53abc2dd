// Growable arrays, the machine epsilon and the real-number helpers shared by
// the numeric code.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.hpp"
#include "platform/numtext.hpp"

namespace borx {

// A 0-based growable array whose element access checks its index (the range
// error outside 0..Length()-1).
template <class T>
class TDynArray {
 public:
  TDynArray() = default;
  explicit TDynArray(int length) { SetLength(length); }
  TDynArray(std::initializer_list<T> init) : v_(init) {}

  int Length() const noexcept { return static_cast<int>(v_.size()); }
  bool Empty() const noexcept { return v_.empty(); }
  // New elements are value-initialised (0 for numbers).
  void SetLength(int length) {
    if (length < 0) throw RangeError();
    v_.resize(static_cast<std::size_t>(length));
  }
  void Append(T x) { v_.push_back(std::move(x)); }
  void Clear() noexcept { v_.clear(); }

  T& operator[](int i) {
    if (i < 0 || i >= Length()) throw RangeError();
    return v_[static_cast<std::size_t>(i)];
  }
  const T& operator[](int i) const {
    if (i < 0 || i >= Length()) throw RangeError();
    return v_[static_cast<std::size_t>(i)];
  }

  // Unchecked storage, for loops whose indices are proven in range.
  T* Data() noexcept { return v_.data(); }
  const T* Data() const noexcept { return v_.data(); }
  auto begin() noexcept { return v_.begin(); }
  auto end() noexcept { return v_.end(); }
  auto begin() const noexcept { return v_.begin(); }
  auto end() const noexcept { return v_.end(); }

  void Swap(TDynArray& other) noexcept { v_.swap(other.v_); }
  bool operator==(const TDynArray&) const = default;

 private:
  std::vector<T> v_;
};

using TDAofNReal = TDynArray<double>;
using TDAofNInt = TDynArray<int>;
using TDAofI = TDynArray<int>;
using TDAofString = TDynArray<std::string>;

// 2^-52 for IEEE doubles, computed once at start-up by halving until
// 1 + e rounds to 1. It is a dynamically initialised constant: do not read it
// from the static initialiser of another translation unit.
extern const double MachineEpsilon;

// The smallest (largest) element: the result starts at element 0 and is
// replaced only by a strictly smaller (larger) element, so a NaN never
// replaces it (and a NaN at element 0 stays the result). The comparisons are
// quiet: a NaN raises no floating-point flag. An empty array is the range
// error.
double MinValue(const TDAofNReal& a);
double MaxValue(const TDAofNReal& a);
void SwapArrays(TDAofNReal& a, TDAofNReal& b) noexcept;
void ZeroArray(TDAofNReal& a) noexcept;

// x formatted by the platform's real formatting with the format kind (the
// values of FloatFormat), precision and digits given, under the format
// settings in force.
std::string FormatReal(int formatKind, int precision, int digits, double x);

// The text evaluated as an expression, rounded to a double.
double TextToReal(std::string_view text);

}  // namespace borx
