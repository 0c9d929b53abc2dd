/*
 * Exercises one-based vectors and matrices of doubles, the sorts and the binary search that work
 * on them, down to exact bits, texts and error types. A vector of size N holds N + 1 elements: the
 * data sit at 1..N, and element 0 is a readable and writable extra that bulk operations such as
 * zeroing, adding and sorting must leave alone. Inputs are mostly built by one helper and read
 * back by another that skips element 0, so its value is asserted separately. The vector sort is
 * also compared bit for bit with the free partition sorts run on a copy of the same storage. A
 * matrix is tested as a set of such vectors, whose rows can be handed out and written through.
 */
#include "numeric/matreal.hpp"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "platform/fpcheck.hpp"
#include "tests/numeric/worst_case_order.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A vector with elements 1..n taken from the list (element 0 stays 0).
std::unique_ptr<TVectR> Vec(std::initializer_list<double> values) {
  auto v = std::make_unique<TVectR>(static_cast<int>(values.size()));
  int k = 1;
  for (double x : values) v->SetElement(k++, x);
  return v;
}

// Reads through the checked accessor from 1 to N, so element 0 is absent and an empty vector gives
// an empty list; out[0] is element 1.
std::vector<double> Elements(const TVectR& v) {
  std::vector<double> out;
  for (int k = 1; k <= v.N; ++k) out.push_back(v.Element(k));
  return out;
}

// --- construction and element access ------------------------------------

TEST(TVectR, CreateGivesZerosAndElementZero) {
  TVectR v(3);
  EXPECT_EQ(v.N, 3);
  for (int k = 0; k <= 3; ++k) EXPECT_EQ(v.Element(k), 0.0);
  v.SetElement(0, 7.0);
  EXPECT_EQ(v.Element(0), 7.0);
}

TEST(TVectR, IndexOutsideZeroToNIsARangeError) {
  TVectR v(3);
  // Besides the two nearest misses, the extreme ints are tried, where index arithmetic such as k +
  // 1 or k - 1 would itself overflow.
  for (int k : {-1, 4, INT_MIN, INT_MAX}) {
    EXPECT_THROW_MSG(v.Element(k), RangeError, "Range check error");
    EXPECT_THROW_MSG(v.SetElement(k, 1.0), RangeError, "Range check error");
  }
}

TEST(TVectR, CreateChecksItsSize) {
  // N + 1 elements are needed because of element 0, so INT_MAX fails on the addition, while -1 is
  // a plain range failure.
  EXPECT_THROW_MSG(TVectR(INT_MAX), IntOverflowError, "Integer overflow");
  EXPECT_THROW(TVectR(-1), RangeError);
}

TEST(TVectR, EmptyVectorIsHarmlessExceptForItsMean) {
  TVectR v(0);
  EXPECT_EQ(v.N, 0);
  EXPECT_EQ(v.Element(0), 0.0);
  EXPECT_THROW(v.Element(1), RangeError);
  v.SetZero();
  // The other vector may be longer: none of its elements are wanted here. ScaleFrom(1, ...)
  // likewise starts one past N = 0 and has nothing to scale.
  v.AddVector(*Vec({1.0}));
  v.ScaleFrom(1, 3.0);
  EXPECT_EQ(v.SquaredNorm(), 0.0);
  EXPECT_EQ(v.ToRealArray().Length(), 0);
  // The sum 0 divided by N = 0 is the invalid operation 0/0, not a division of a nonzero number by
  // zero, hence the kind checked next.
  EXPECT_THROW_MSG(v.Mean(), FloatError, "Invalid floating point operation");
  // Called a second time to look at the exception's kind; that the call throws at all is already
  // established by the line before.
  try {
    v.Mean();
  } catch (const FloatError& e) {
    EXPECT_EQ(e.Kind(), FloatErrorKind::Invalid);
  }
}

TEST(TVectR, CopyIsDeep) {
  auto a = Vec({1.0, 2.0});
  a->SetElement(0, 5.0);
  TVectR b(*a);
  // Changing the source after the copy is what shows separate storage: shared elements would make
  // b read 9 here. Element 0 travels with the copy.
  a->SetElement(1, 9.0);
  EXPECT_EQ(b.N, 2);
  EXPECT_EQ(b.Element(0), 5.0);
  EXPECT_EQ(b.Element(1), 1.0);
}

TEST(TVectR, SetZeroLeavesElementZero) {
  auto v = Vec({1.0, 2.0, 3.0});
  v->SetElement(0, 4.0);
  v->SetZero();
  EXPECT_EQ(Elements(*v), (std::vector<double>{0.0, 0.0, 0.0}));
  EXPECT_EQ(v->Element(0), 4.0);
}

TEST(TVectR, ToRealArrayShiftsToZeroBased) {
  auto v = Vec({1.5, -2.0, 3.0});
  v->SetElement(0, 99.0);
  EXPECT_EQ(v->ToRealArray(), (TDAofNReal{1.5, -2.0, 3.0}));
}

// --- Print ----------------------------------------------------------------

TEST(TVectR, PrintWritesTheExactText) {
  // The values probe the number format of four decimals in 12 columns: 0.00005 rounds up to
  // 0.0001, and 1234567890.5000 needs 15 characters, so it overruns its column instead of being
  // cut.
  auto v = Vec({1.5, -2.25, 12345.6789, 0.00005, 1234567890.5});
  v->SetElement(0, -0.5);
  const struct {
    int first;
    const char* text;
  } cases[] = {
      {1,
       " TVectR.print.inicio\n"
       " N:      1 :       1.5000\n"
       " N:      2 :      -2.2500\n"
       " N:      3 :   12345.6789\n"
       " N:      4 :       0.0001\n"
       " N:      5 : 1234567890.5000\n"
       " TVectR.print.fin\n"},
      {0,
       " TVectR.print.inicio\n"
       " N:      0 :      -0.5000\n"
       " N:      1 :       1.5000\n"
       " N:      2 :      -2.2500\n"
       " N:      3 :   12345.6789\n"
       " N:      4 :       0.0001\n"
       " N:      5 : 1234567890.5000\n"
       " TVectR.print.fin\n"},
      {5,
       " TVectR.print.inicio\n"
       " N:      5 : 1234567890.5000\n"
       " TVectR.print.fin\n"},
      {6, " TVectR.print.inicio\n TVectR.print.fin\n"},
  };
  // The argument is the first index printed, so 0 brings in element 0, and 6 = N + 1 leaves just
  // the two frame lines.
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    v->Print(c.first);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text) << "first " << c.first;
  }
}

TEST(TVectR, PrintIgnoresTheDecimalSeparatorSetting) {
  FormatSettings comma;
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  test::ScopedFormat scoped(comma);
  // With a comma and a point set as separators, 1234.5 must still come out as 1234.5000, with a
  // decimal point and no grouping.
  auto v = Vec({1234.5});
  testing::internal::CaptureStdout();
  v->Print(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " TVectR.print.inicio\n N:      1 :    1234.5000\n TVectR.print.fin\n");
}

// --- statistics ------------------------------------------------------------

TEST(TVectR, ExceedanceValueRoundsHalfUpAndClamps) {
  // The index is r = (1 - p)·N + 0.5 without its fraction, held within 1..N. For ten elements p =
  // 0.2 gives 8.5, so element 8; p = 1 gives 0.5, so 0, raised to 1; p = -1 gives 20.5, so 20,
  // lowered to 10. For four elements p = 0.375 gives exactly 3.
  auto ten = Vec({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  auto four = Vec({10, 20, 30, 40});
  auto one = Vec({42});
  const struct {
    const TVectR* v;
    double p;
    double expected;
  } cases[] = {
      {ten.get(), 0.2, 8},
      {ten.get(), 0.8, 2},
      {ten.get(), 0.0, 10},
      {ten.get(), 1.0, 1},
      {ten.get(), 1.5, 1},
      {ten.get(), -1.0, 10},
      {ten.get(), 0.549, 5},
      {ten.get(), 0.551, 4},
      // 0.55 and 0.45 are stored just above their decimal value, so
      // (1 - p)·10 lies just below 4.5 and 5.5: exactly, it rounds down.
      {ten.get(), 0.55, 4},
      {ten.get(), 0.45, 5},
      {four.get(), 0.375, 30},
      {one.get(), 0.0, 42},
      {one.get(), 0.5, 42},
      {one.get(), 1.0, 42},
      {one.get(), 1.5, 42},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v->ExceedanceValue(c.p), c.expected) << c.p;
}

TEST(TVectR, ExceedanceIndexBeyond32BitsIsARangeError) {
  auto v = Vec({1, 2});
  // The conversion to an index must be checked before the clamp: p = -2e9 gives r of about 4e9 and
  // p = 2e9 about -4e9, both outside 32 bits, and NaN has no integer value at all.
  for (double p : {kNaN, -2e9, 2e9, std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW_MSG(v->ExceedanceValue(p), RangeError, "Range check error");
  }
  // r = (1 - p)·2 + 0.5 just inside the 32-bit range still clamps to N.
  EXPECT_EQ(v->ExceedanceValue(-1073741822.0), 2.0);
}

TEST(TVectR, AddVectorUsesTheFirstNElementsOfTheOther) {
  auto v = Vec({1, 2});
  v->SetElement(0, 5.0);
  auto longer = Vec({10, 20, 30});
  longer->SetElement(0, 100.0);
  v->AddVector(*longer);
  EXPECT_EQ(Elements(*v), (std::vector<double>{11, 22}));
  EXPECT_EQ(v->Element(0), 5.0);
  // A vector may be added to itself: each element is read and written at its own index, so 11 and
  // 22 simply double.
  v->AddVector(*v);
  EXPECT_EQ(Elements(*v), (std::vector<double>{22, 44}));
}

TEST(TVectR, AddVectorWithAShorterOtherIsARangeErrorAndChangesNothing) {
  auto v = Vec({1, 2, 3});
  // The length has to be checked before the first write; a failure found on reaching element 3
  // would already have left 2 and 3 in the first two places.
  EXPECT_THROW(v->AddVector(*Vec({1, 1})), RangeError);
  EXPECT_EQ(Elements(*v), (std::vector<double>{1, 2, 3}));
}

TEST(TVectR, ScaleFromScalesTheTail) {
  const struct {
    int first;
    std::vector<double> expected;
  } cases[] = {
      {3, {1, 2, 6, 8, 10}}, {1, {2, 4, 6, 8, 10}},      {5, {1, 2, 3, 4, 10}},
      {6, {1, 2, 3, 4, 5}},  {INT_MAX, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    auto v = Vec({1, 2, 3, 4, 5});
    // A start beyond N, even INT_MAX, is an empty tail and not an error; the loop must not depend
    // on stepping past INT_MAX.
    v->ScaleFrom(c.first, 2.0);
    EXPECT_EQ(Elements(*v), c.expected) << c.first;
  }
  auto v = Vec({1, 2});
  // Starting at 0 is allowed, since element 0 exists; it holds 0 here, so doubling cannot change
  // it. Index -1 is the first one refused.
  v->ScaleFrom(0, 2.0);
  EXPECT_EQ(v->Element(0), 0.0);
  EXPECT_EQ(v->Element(2), 4.0);
  EXPECT_THROW(v->ScaleFrom(-1, 2.0), RangeError);
}

TEST(TVectR, SumsRunInAscendingOrderAndDivideAtTheEnd) {
  // 1e16 + 1 rounds back to 1e16 (a tie, to even), so only the ascending
  // order gives exactly 0 here; any other order or a running mean differs.
  auto v = Vec({1e16, 1.0, -1e16});
  EXPECT_EQ(v->Mean(), 0.0);
  EXPECT_EQ(v->MeanOfRange(1, 3), 0.0);
  // The same three magnitudes in another order: -1e16 + 1e16 cancels first, so the 1 survives and
  // is divided by 3.
  EXPECT_EQ(Vec({-1e16, 1e16, 1.0})->Mean(), 1.0 / 3.0);
  EXPECT_EQ(Vec({0.1, 0.2, 0.3})->Mean(), ((0.1 + 0.2) + 0.3) / 3);
  auto w = Vec({3e8, 1.0, 2.0, -3e8});
  EXPECT_EQ(w->SquaredNorm(), ((9e16 + 1.0) + 4.0) + 9e16);
  // The second argument is a count, not a last index: elements 2 and 3 give (1 + 2) / 2 = 1.5. The
  // next line starts at element 0, which adds 0 but is counted: (0 + 3e8) / 2.
  EXPECT_EQ(w->MeanOfRange(2, 2), 1.5);
  EXPECT_EQ(w->MeanOfRange(0, 2), 1.5e8);
}

TEST(TVectR, MeanOfRangeErrors) {
  auto v = Vec({1, 2, 3});
  EXPECT_THROW_MSG(v->MeanOfRange(1, 0), FloatError, "Invalid floating point operation");
  // Three elements from 2 would end at 4, past N = 3. A range that starts at INT_MAX must also end
  // as a range error, not wrap round to a valid index.
  EXPECT_THROW(v->MeanOfRange(2, 3), RangeError);
  EXPECT_THROW(v->MeanOfRange(-1, 2), RangeError);
  EXPECT_THROW(v->MeanOfRange(INT_MAX, 2), RangeError);
  EXPECT_THROW(v->MeanOfRange(1, INT_MIN), IntOverflowError);
  // A negative count sums nothing: 0 / count.
  const double r = v->MeanOfRange(1, -2);
  EXPECT_EQ(r, 0.0);
  // 0 / -2 is -0.0, which compares equal to 0.0, so the sign bit is needed to tell them apart.
  EXPECT_TRUE(std::signbit(r));
}

TEST(TVectR, MaxOfRangeKeepsTheFirstAgainstNaNs) {
  // The maximum starts as element first and gives way just to a greater one. Comparisons with NaN
  // are false, so in the range 1..2 the 4 stays, and over all five the NaN is passed over and 9
  // wins. A count of 0 or less returns element first itself.
  auto v = Vec({4, kNaN, 9, 9, 1});
  const struct {
    int first, count;
    double expected;
  } cases[] = {
      {3, 1, 9}, {1, 5, 9}, {1, 2, 4}, {5, 1, 1}, {4, 0, 9}, {5, -3, 1}, {0, 2, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(v->MaxOfRange(c.first, c.count), c.expected) << c.first << "," << c.count;
  }
  EXPECT_TRUE(std::isnan(v->MaxOfRange(2, 4)));  // a NaN first element stays
  EXPECT_THROW(v->MaxOfRange(4, 3), RangeError);
  EXPECT_THROW(v->MaxOfRange(6, 0), RangeError);  // element first is always read
  EXPECT_THROW(v->MaxOfRange(-1, 1), RangeError);
}

// --- sorting -----------------------------------------------------------------

TEST(TVectR, SortLeavesElementZeroAlone) {
  auto v = Vec({3, 1, 2});
  v->SetElement(0, 99.0);  // larger than all: an ascending sort that touched it would move it
  v->Sort(true);
  EXPECT_EQ(Elements(*v), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(v->Element(0), 99.0);
  // Smaller than all the data, so a descending sort that included element 0 would move it to the
  // end.
  v->SetElement(0, -99.0);
  v->Sort(false);
  EXPECT_EQ(Elements(*v), (std::vector<double>{3, 2, 1}));
  EXPECT_EQ(v->Element(0), -99.0);
}

TEST(QuickSort, AgreesWithStdSortOnRandomVectorsWithRepeats) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 600; ++trial) {
    // The first 500 trials run through the lengths 0 to 49 ten times; the last hundred use 4500 to
    // 5193 elements.
    const int n = trial < 500 ? trial % 50 : 1000 + trial * 7;
    const int distinct = 1 + static_cast<int>(rng() % 10);  // many ties
    TVectR v(n);
    v.SetElement(0, -12345.0);
    for (int k = 1; k <= n; ++k) v.SetElement(k, static_cast<double>(rng() % distinct) - 4.5);
    std::vector<double> expected = Elements(v);
    const bool ascending = trial % 2 == 0;
    if (ascending) {
      std::sort(expected.begin(), expected.end());
    } else {
      std::sort(expected.begin(), expected.end(), std::greater<>());
    }
    v.Sort(ascending);
    ASSERT_EQ(Elements(v), expected) << "trial " << trial;
    ASSERT_EQ(v.Element(0), -12345.0);
  }
}

TEST(QuickSort, VectorSortGivesTheBitsOfThePartitionScheme) {
  // Sort takes shortcuts when the sorted result is unique; with NaNs and
  // zeros of both signs it must still match the partition scheme bit for bit.
  std::mt19937 rng(777);
  const double pool[] = {0.0, -0.0, kNaN, 1.5, -2.0, 3.25, 1.5, 7.0};
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = trial % 3 == 0 ? static_cast<int>(rng() % 200) : static_cast<int>(rng() % 40);
    // Values are drawn from the first kinds entries of the pool: 1 gives a vector of equal zeros,
    // 2 mixes both zeros, and from 3 on NaNs can occur.
    const int kinds = 1 + static_cast<int>(rng() % 8);
    const bool ordered = trial % 7 == 0;
    TVectR v(n);
    for (int k = 1; k <= n; ++k) {
      const double x = pool[rng() % kinds];
      v.SetElement(k, ordered ? x + k : x);  // x + 0 would turn -0.0 into 0.0
    }
    // The copy includes element 0, so indices agree with the vector's and the partition sort runs
    // on 1..n. With n = 0 that range is empty.
    std::vector<double> expected(v.Data(), v.Data() + n + 1);
    const bool ascending = trial % 2 == 0;
    if (ascending)
      QuickSortAscending(expected, 1, n);
    else
      QuickSortDescending(expected, 1, n);
    v.Sort(ascending);
    for (int k = 0; k <= n; ++k) {
      std::uint64_t a, b;
      // Bit patterns are compared because == on doubles would accept 0.0 for -0.0 and reject a NaN
      // against itself.
      std::memcpy(&a, &expected[static_cast<std::size_t>(k)], 8);
      std::memcpy(&b, v.Data() + k, 8);
      ASSERT_EQ(a, b) << "trial " << trial << " element " << k;
    }
  }
}

TEST(QuickSort, ShortVectorsOfEveryLengthSortToThePartitionSchemesBits) {
  // The samples of a step (up to 32 of them) are sorted by a network of
  // minima and maxima: every length, with infinities, zeros of one sign,
  // ties and values that differ in their last bit, both ways.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double pool[] = {kInf, -kInf, 0.0,     1.0,  std::nextafter(1.0, 2.0),
                         -3.5, 1e300, -1e-300, 0.25, 42.0};
  std::mt19937 rng(2024);
  for (int trial = 0; trial < 4000; ++trial) {
    // Lengths run from 1 to 34, so they cross the limit of 32 on both sides.
    const int n = 1 + trial % 34;
    const bool negativeZero = trial % 5 == 0;
    TVectR v(n);
    v.SetElement(0, -7.0);
    for (int k = 1; k <= n; ++k) {
      double x = trial % 3 == 0 ? pool[rng() % std::size(pool)]
                                : static_cast<double>(static_cast<int>(rng() % 2001) - 1000) / 7;
      // The sign is switched for the whole vector, never for single elements, so equal values have
      // equal bits and the sorted result is unique.
      if (x == 0 && negativeZero) x = -0.0;
      v.SetElement(k, x);
    }
    std::vector<double> expected(v.Data(), v.Data() + n + 1);
    const bool ascending = trial % 2 == 0;
    if (ascending)
      QuickSortAscending(expected, 1, n);
    else
      QuickSortDescending(expected, 1, n);
    v.Sort(ascending);
    for (int k = 0; k <= n; ++k) {
      std::uint64_t a, b;
      std::memcpy(&a, &expected[static_cast<std::size_t>(k)], 8);
      std::memcpy(&b, v.Data() + k, 8);
      ASSERT_EQ(a, b) << "trial " << trial << " n " << n << " element " << k;
    }
  }
}

TEST(QuickSort, SortsOnlyTheGivenRange) {
  std::vector<double> a{9, 8, 7, 6, 5, 4};
  // Both bounds are inclusive: indices 1 to 4 are sorted, while the 9 before them and the 4 after
  // them keep their places.
  QuickSortAscending(a, 1, 4);
  EXPECT_EQ(a, (std::vector<double>{9, 5, 6, 7, 8, 4}));
  QuickSortDescending(a, 0, 2);
  EXPECT_EQ(a, (std::vector<double>{9, 6, 5, 7, 8, 4}));
  QuickSortAscending(a, 3, 3);  // lo = hi: nothing
  // An empty range returns before its bounds are checked, so hi = -7 is accepted.
  QuickSortAscending(a, 5, -7);
  EXPECT_EQ(a, (std::vector<double>{9, 6, 5, 7, 8, 4}));
  // Index 6 is one past the last. The bounds must be refused before any exchange, as the unchanged
  // contents below require.
  EXPECT_THROW(QuickSortAscending(a, 0, 6), RangeError);
  EXPECT_THROW(QuickSortDescending(a, -1, 3), RangeError);
  EXPECT_EQ(a, (std::vector<double>{9, 6, 5, 7, 8, 4}));
}

TEST(QuickSort, NaNsLandWhereThePartitionPutsThem) {
  // Worked by hand through the partition scheme: a NaN stops both scans,
  // so it is exchanged like an element equal to the pivot.
  std::vector<double> a{3, kNaN, 2, 1, 5};
  FloatGuard guard;
  // Pivot 2 exchanges 3 with 1, then NaN with 2, giving 1 2 NaN 3 5. In the right part pivot 3
  // exchanges NaN with 3, and the remaining pair NaN 5 is exchanged last, which leaves the NaN at
  // the end.
  QuickSortAscending(a, 0, 4);
  EXPECT_NO_THROW(guard.Check());
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], 2);
  EXPECT_EQ(a[2], 3);
  EXPECT_EQ(a[3], 5);
  EXPECT_TRUE(std::isnan(a[4]));
  std::vector<double> d{kNaN, 1, 2};
  QuickSortDescending(d, 0, 2);  // pivot 1: both scans stop at once
  EXPECT_EQ(d[0], 2);
  EXPECT_EQ(d[1], 1);
  EXPECT_TRUE(std::isnan(d[2]));
}

TEST(QuickSort, StackDepthStaysLogarithmicOnTheWorstOrder) {
  // Sorted on a thread with a 128 KiB stack: 12,000 nested calls would not
  // fit in it.
  struct Job {
    std::vector<double> a = test::WorstCaseOrder<double>(12000);
  } job;
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // 131072 bytes shared by 12,000 calls would be under 11 bytes each. The size must be set in the
  // attributes before the thread is created from them.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
  pthread_t thread;
  // A lambda without captures converts to the function pointer pthread_create takes, so the data
  // come in through the void pointer. The job lives on this stack, and the join below keeps it
  // alive while the thread uses it.
  auto run = [](void* p) -> void* {
    auto& a = static_cast<Job*>(p)->a;
    QuickSortAscending(a, 0, static_cast<int>(a.size()) - 1);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
  EXPECT_TRUE(std::is_sorted(job.a.begin(), job.a.end()));
  EXPECT_EQ(job.a.front(), 0);
  EXPECT_EQ(job.a.back(), 11999);
}

TEST(UpperBoundIndex, FindsTheFirstGreaterElement) {
  // The result is one past the last element <= x: for 2 it skips all three equal elements and
  // gives 5, and for 7, with nothing greater, it gives hi + 1 = 6.
  const std::vector<double> a{-100, 1, 2, 2, 2, 5};  // element 0 is not searched
  const struct {
    double x;
    int expected;
  } cases[] = {{1.5, 2}, {2, 5}, {7, 6}, {0, 1}, {1, 2}, {5, 6}, {4.9, 5}};
  for (const auto& c : cases) EXPECT_EQ(UpperBoundIndex(1, 5, c.x, a), c.expected) << c.x;
}

TEST(UpperBoundIndex, EmptyRangeStillReadsTheMiddle) {
  const std::vector<double> a{0, 1, 2, 3};
  // The middle of 3 and 2 is (3 + 2) / 2 = 2, read before the bounds are compared. The answer is 3
  // whichever way that comparison goes; with 9 and 8 the middle 8 lies outside the array and
  // throws.
  EXPECT_EQ(UpperBoundIndex(3, 2, 0.5, a), 3);  // reads element 2 > 0.5
  EXPECT_EQ(UpperBoundIndex(3, 2, 2.5, a), 3);  // reads element 2 <= 2.5
  EXPECT_THROW(UpperBoundIndex(9, 8, 0.5, a), RangeError);
  EXPECT_THROW(UpperBoundIndex(1, 4, 9.0, a), RangeError);  // walks past the end
}

TEST(UpperBoundIndex, NaNElementCountsAsGreater) {
  const std::vector<double> a{0, 1, kNaN, 3};
  FloatGuard guard;
  // The NaN at index 2 is taken as greater than 1.5, so the search goes on to its left and finds 1
  // <= 1.5. Check() then confirms that comparing with a NaN reports no floating point error.
  EXPECT_EQ(UpperBoundIndex(1, 3, 1.5, a), 2);
  EXPECT_EQ(UpperBoundIndex(1, 3, 0.5, a), 1);
  EXPECT_NO_THROW(guard.Check());
}

// --- matrices --------------------------------------------------------------

TEST(TMatR, CreateSetAndAdd) {
  TMatR m(2, 3);
  EXPECT_EQ(m.NRows, 2);
  EXPECT_EQ(m.NCols, 3);
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(m.Element(i, j), 0.0);
  }
  m.SetElement(2, 3, 1.5);
  m.AddToElement(2, 3, 1.0);
  EXPECT_EQ(m.Element(2, 3), 2.5);
  EXPECT_EQ(m.Element(1, 3), 0.0);
}

TEST(TMatR, RowIsTheMatrixOwnRow) {
  TMatR m(2, 2);
  TVectR* row = m.Row(1);
  ASSERT_NE(row, nullptr);
  // Asking again gives the same pointer, and writes pass both ways: 4 set through the row and 3
  // through the matrix add up to 9 + 16 = 25. Row 0 exists as a null pointer, not as a range
  // error.
  EXPECT_EQ(m.Row(1), row);
  EXPECT_EQ(row->N, 2);
  row->SetElement(2, 4.0);
  EXPECT_EQ(m.Element(1, 2), 4.0);
  m.SetElement(1, 1, 3.0);
  EXPECT_EQ(row->SquaredNorm(), 25.0);
  EXPECT_EQ(m.Row(0), nullptr);
}

TEST(TMatR, IndicesAreChecked) {
  TMatR m(2, 3);
  // Row 0 is refused for element access although Row(0) itself returns null; columns go from 0 to
  // NCols, so 4 and -1 are the nearest misses.
  const struct { int i, j; } bad[] = {{0, 1}, {3, 1}, {-1, 1}, {1, 4}, {1, -1}};
  for (const auto& c : bad) {
    EXPECT_THROW(m.Element(c.i, c.j), RangeError) << c.i << "," << c.j;
    EXPECT_THROW(m.SetElement(c.i, c.j, 1.0), RangeError);
    EXPECT_THROW(m.AddToElement(c.i, c.j, 1.0), RangeError);
  }
  EXPECT_EQ(m.Element(1, 0), 0.0);  // a row's element 0 exists
  EXPECT_THROW(m.Row(3), RangeError);
  EXPECT_THROW(m.Row(-1), RangeError);
  EXPECT_THROW_MSG(TMatR(INT_MAX, 1), IntOverflowError, "Integer overflow");
  EXPECT_THROW(TMatR(-1, 2), RangeError);
}

TEST(TMatR, EmptyMatrixAndSetZero) {
  TMatR empty(0, 5);
  empty.SetZero();
  EXPECT_EQ(empty.Row(0), nullptr);
  EXPECT_THROW(empty.Row(1), RangeError);

  TMatR m(3, 2);
  for (int i = 1; i <= 3; ++i) {
    // Column 0 is filled as well, with 10, 20 and 30, so that zeroing it by mistake would show.
    for (int j = 0; j <= 2; ++j) m.SetElement(i, j, i * 10 + j);
  }
  m.SetZero();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(m.Element(i, 0), i * 10);  // element 0 of a row is left alone
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(m.Element(i, j), 0.0);
  }
}

TEST(TMatR, ArraysOfVectorsAndMatricesOwnTheirEntries) {
  TDAOfVectR vectors;
  // The unique_ptr is moved into the array, which then owns the vector; a null entry is allowed
  // and counts towards the length. An array created with a size starts with null entries.
  vectors.Append(Vec({1, 2}));
  vectors.Append(nullptr);
  TDAofMatR matrices(2);
  matrices[1] = std::make_unique<TMatR>(1, 1);
  EXPECT_EQ(vectors.Length(), 2);
  EXPECT_EQ(vectors[0]->Element(2), 2.0);
  EXPECT_EQ(vectors[1], nullptr);
  EXPECT_EQ(matrices[0], nullptr);
  EXPECT_EQ(matrices[1]->NCols, 1);
  EXPECT_THROW(matrices[2], RangeError);
}

}  // namespace
}  // namespace borx
