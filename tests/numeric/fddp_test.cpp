/*
 * Tests sampled distributions at three levels: a row that keeps the samples of many steps in one
 * block, the empirical and normal distributions with their closed forms, and the base class that
 * integrates a density, steps from a cached area or searches for a quantile. Draws are checked by
 * running a second uniform source with the same seed in lockstep, so the order and number of draws
 * matter. Base-class integration also sets CurrentDistribution, a per-thread pointer that must be
 * cleared when its object dies. Small helper densities with known areas make the expected results
 * computable by hand.
 */
#include "numeric/fddp.hpp"

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "numeric/math01.hpp"
#include "numeric/normaltable.hpp"
#include "platform/fpcheck.hpp"
#include "tests/spanish.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::unique_ptr<TVectR> Vec(std::initializer_list<double> values) {
  auto v = std::make_unique<TVectR>(static_cast<int>(values.size()));
  int k = 1;
  for (double x : values) v->SetElement(k++, x);
  return v;
}

Tf_ddp_VectDeMuestras Empirical(std::initializer_list<double> samples) {
  return Tf_ddp_VectDeMuestras(Vec(samples), nullptr, 0);
}

// --- a row of deformers in one block -----------------------------------------

// A row of steps deformers over samples (step + k) for k = samples..1.
DeformerRow Row(int steps, int samples) {
  DeformerRow row(steps, samples);
  for (int j = 0; j < steps; ++j) {
    // Written in descending order so that Make() has to sort: for j = 0 and three samples the row
    // is 3, 2, 1 and becomes 1, 2, 3. Make() has to come after the filling because it sorts what
    // is there.
    for (int k = 1; k <= samples; ++k) row.Row(j)[k] = j + samples + 1 - k;
    row.Make(j);
  }
  return row;
}

TEST(DeformerRow, EachStepIsADeformerOverItsSortedRow) {
  DeformerRow row = Row(4, 3);
  const DeformerRow moved = std::move(row);
  ASSERT_EQ(moved.Length(), 4);
  EXPECT_EQ(row.Length(), 0);
  for (int j = 0; j < 4; ++j) {
    const Tf_ddp_VectDeMuestras& d = *moved[j];
    EXPECT_TRUE(d.Samples->IsView());
    // A step occupies samples + 1 doubles because element 0 is kept, hence the stride of 4 for
    // three samples. Pointing into the moved-to row shows that the views survive the move.
    EXPECT_EQ(d.Samples->Data(), moved.SampleData() + 4 * j);
    EXPECT_EQ(d.Samples->Element(0), 0.0);
    EXPECT_EQ(d.Samples->Element(1), j + 1);
    EXPECT_EQ(d.Samples->Element(3), j + 3);
    EXPECT_EQ(d.XMin, j + 1);
    EXPECT_EQ(d.XMax, j + 3);
    EXPECT_TRUE(d.OwnsSource());
  }
  EXPECT_THROW(moved[4], RangeError);
  EXPECT_THROW(moved[-1], RangeError);
  EXPECT_EQ(DeformerRow(2, 3)[1], nullptr);  // not made yet
  // A row of no samples cannot make a deformer, and stays without one.
  DeformerRow empty(1, 0);
  EXPECT_THROW(empty.Make(0), RangeError);
  EXPECT_EQ(empty[0], nullptr);
}

// A step's deformer is made at the first request, once, whichever of the
// threads that read the row asks first; the samples need none.
TEST(DeformerRow, DeformersAskedForOnManyThreadsAreMadeOnce) {
  const DeformerRow row = Row(3000, 5);
  for (int j = 0; j < row.Length(); ++j) ASSERT_FALSE(row.HasDeformerObject(j));
  constexpr int kThreads = 8;
  std::vector<std::vector<const Tf_ddp_VectDeMuestras*>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&row, &seen, t] {
      for (int k = 0; k < row.Length(); ++k) {
        // Even threads go up and odd ones down, so the thread that asks first differs from step to
        // step. seen[t] is written by one thread and needs no lock.
        const int j = t % 2 == 0 ? k : row.Length() - 1 - k;  // from both ends
        EXPECT_EQ(row[j]->Samples->Element(1), j + 1);
        seen[t].push_back(row[j]);
      }
    });
  for (std::thread& th : threads) th.join();
  for (int k = 0; k < row.Length(); ++k) {
    const Tf_ddp_VectDeMuestras* d = seen[0][k];
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->XMin, k + 1);
    EXPECT_EQ(d->Samples.get(), row[k]->Samples);
    // An odd thread stored step k at the mirrored index: step 0 is at 2999. The pointers must be
    // equal, not just the contents, to prove a single object.
    for (int t = 1; t < kThreads; ++t)
      ASSERT_EQ(seen[t][t % 2 == 0 ? k : row.Length() - 1 - k], d) << "step " << k;
  }
}

// Releasing a row frees what its deformers took on (a draw's source, an
// adopted deformer; the sanitizer build reports a leak otherwise) and
// clears this thread's CurrentDistribution when it points into the row.
TEST(DeformerRow, ReleasingARowReleasesWhatItsDeformersHold) {
  for (int variant = 0; variant < 3; ++variant) {
    {
      DeformerRow row = Row(3, 4);
      row[1]->Tf_ddp::DirectDistribution(2.5);  // the base's integration
      EXPECT_EQ(CurrentDistribution, row[1]);
      if (variant == 1) row[2]->Draw();  // gives it its own source
      if (variant == 2) {
        // Row(3, 4) itself starts step 0 at 1, so reading 2 shows that the adopted deformer is the
        // one returned, sorted from {3, 2}.
        row.Adopt(0, std::make_unique<Tf_ddp_VectDeMuestras>(Vec({3, 2}), nullptr, 0));
        EXPECT_EQ(row[0]->Samples->Element(1), 2);
      }
    }
    EXPECT_EQ(CurrentDistribution, nullptr) << variant;
  }
}

// --- empirical distribution ------------------------------------------------

TEST(Tf_ddp_VectDeMuestras, SortsTheCallersVectorAndSpansIt) {
  auto v = Vec({3, 1, 2});
  // A marker outside the 1-based samples: if the sort took in element 0, the 99 would move to the
  // end.
  v->SetElement(0, 99.0);
  const TVectR* raw = v.get();
  Tf_ddp_VectDeMuestras d(std::move(v), nullptr, 0);
  EXPECT_EQ(d.Samples.get(), raw);
  EXPECT_EQ(d.Samples->Element(1), 1);
  EXPECT_EQ(d.Samples->Element(2), 2);
  EXPECT_EQ(d.Samples->Element(3), 3);
  EXPECT_EQ(d.Samples->Element(0), 99.0);
  EXPECT_EQ(d.XMin, 1);
  EXPECT_EQ(d.XMax, 3);
  EXPECT_EQ(d.Step, 0.0);
  EXPECT_EQ(d.CachedX, 0.0);
  EXPECT_EQ(d.CachedArea, 0.0);
  EXPECT_EQ(d.Seed, 0);
  EXPECT_TRUE(d.OwnsSource());
}

TEST(Tf_ddp_VectDeMuestras, NoSamplesIsARangeError) {
  EXPECT_THROW(Tf_ddp_VectDeMuestras(std::make_unique<TVectR>(0), nullptr, 0), RangeError);
  EXPECT_THROW(Tf_ddp_VectDeMuestras(nullptr, nullptr, 0), RangeError);
}

// For x from sample i up to the next, the distribution is (i + fraction) / n: 2.999 gives (2 +
// 0.999) / 3. The density instead spreads 1 over the n - 1 = 2 gaps, 0.5 on a gap of length 1, so
// it is not the slope of the distribution.
TEST(Tf_ddp_VectDeMuestras, OneTwoThree) {
  auto d = Empirical({1, 2, 3});
  const struct {
    double x;
    int locate;
    double density, distribution;
  } cases[] = {
      {0.5, 0, 0.0, 0.0},     {1.0, 1, 0.5, 1.0 / 3},           {1.5, 1, 0.5, 0.5},
      {2.0, 2, 0.5, 2.0 / 3}, {2.999, 2, 0.5, (0.999 + 2) / 3}, {3.0, 3, 0.0, 1.0},
      {5.0, 3, 0.0, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d.LocateSample(c.x), c.locate) << c.x;
    EXPECT_EQ(d.Density(c.x), c.density) << c.x;
    EXPECT_EQ(d.DirectDistribution(c.x), c.distribution) << c.x;
  }
  // The quantile lies (n - 1) * p gaps after the first sample, so 0.25 gives 1 + 0.5. It does not
  // invert the distribution: p = 0.5 leads to 2, where the distribution is 2/3. Slightly below 0
  // it extrapolates, -0.2 giving 1 - 0.4; at -1 it is held at the first sample.
  const struct {
    double p, x;
  } quantiles[] = {{0, 1},      {0.25, 1.5}, {0.5, 2}, {0.75, 2.5}, {1, 3},
                   {-0.2, 0.6}, {-1, 1},     {7, 3},   {kInf, 3},   {-kInf, 1}};
  for (const auto& q : quantiles) EXPECT_DOUBLE_EQ(d.Quantile(q.p), q.x) << q.p;
  EXPECT_THROW(d.Quantile(kNaN), RangeError);
}

TEST(Tf_ddp_VectDeMuestras, RunsOfEqualSamples) {
  auto d = Empirical({2, 5, 2, 1, 2});  // sorted: 1, 2, 2, 2, 5
  EXPECT_EQ(d.LocateSample(2), 3);      // the middle of the run 2..4
  // Three fifths, from the middle index 3, although four of the five samples are at most 2.
  EXPECT_EQ(d.DirectDistribution(2), 0.6);
  // Samples 3 and 4 coincide, so the gap is 0 and a fixed large value takes the place of a
  // division by it.
  EXPECT_EQ(d.Density(2), 1000000.0);
  EXPECT_EQ(d.LocateSample(1), 1);
  EXPECT_EQ(d.LocateSample(3), 4);
  auto same = Empirical({2, 2, 2, 2, 2});
  EXPECT_EQ(same.LocateSample(2), 3);  // the run is taken as 2..5
  auto pair = Empirical({1, 4, 4, 4, 4, 9});
  EXPECT_EQ(pair.LocateSample(4), 3);  // run 2..5: the lower middle
}

// One sample leaves no gap, so the density is 0 even at the sample itself, and the quantile is
// that sample however large p is here.
TEST(Tf_ddp_VectDeMuestras, SingleSample) {
  auto d = Empirical({7});
  EXPECT_EQ(d.LocateSample(6.9), 0);
  EXPECT_EQ(d.LocateSample(7), 1);
  EXPECT_EQ(d.LocateSample(100), 1);
  EXPECT_EQ(d.DirectDistribution(7), 1.0);
  EXPECT_EQ(d.DirectDistribution(6), 0.0);
  for (double x : {6.0, 7.0, 8.0}) EXPECT_EQ(d.Density(x), 0.0);
  for (double p : {-1e300, -1.0, 0.0, 0.3, 1.0, 1e300}) EXPECT_EQ(d.Quantile(p), 7.0) << p;
}

TEST(Tf_ddp_VectDeMuestras, StepZeroDistributionIsTheDirectOne) {
  // The stepwise integration cannot move with Step 0; it must still end.
  auto d = Empirical({1, 2, 3});
  for (double x : {0.5, 1.5, 2.5, 4.0}) {
    EXPECT_EQ(d.Distribution(x), d.DirectDistribution(x)) << x;
    EXPECT_EQ(d.IncrementalDistribution(x), d.DirectDistribution(x)) << x;
  }
  EXPECT_EQ(d.CachedX, 0.0);
}

TEST(Tf_ddp_VectDeMuestras, DrawsFromItsOwnSeedZeroSource) {
  // A deformer's source is seeded with 0: its draws are the quantiles of
  // that source's sequence, not the smallest sample over and over.
  auto d = Empirical({10, 20, 30, 40, 50});
  TMadreUniforme reference(0);
  bool sawOther = false;
  for (int i = 0; i < 20; ++i) {
    const double x = d.Draw();
    EXPECT_EQ(x, d.Quantile(reference.Draw()));
    sawOther = sawOther || x != 10;
  }
  EXPECT_TRUE(sawOther);
}

// --- normal distribution -----------------------------------------------------

TEST(Tf_ddp_GaussianaNormal, FieldsAndClosedForms) {
  Tf_ddp_GaussianaNormal n(nullptr, 5);
  EXPECT_EQ(n.XMin, -5.0);
  EXPECT_EQ(n.XMax, 5.0);
  EXPECT_EQ(n.AreaAtMin, 0.0);
  EXPECT_EQ(n.AreaAtMax, 1.0);
  EXPECT_EQ(n.Step, 1.0);
  EXPECT_EQ(n.Seed, 0);
  // Exact comparison with the ten-digit constant; 1/sqrt(2π) in full double precision would not be
  // equal.
  EXPECT_EQ(n.Density(0), 0.3989422804);
  EXPECT_NEAR(n.Density(1), 0.3989422804 * std::exp(-0.5), 1e-16);
  for (double x : {-4.0, -1.0, 0.3, 2.0}) {
    EXPECT_EQ(n.Distribution(x), NormalCdf(x));
    EXPECT_EQ(n.DirectDistribution(x), NormalCdf(x));
    EXPECT_EQ(n.IncrementalDistribution(x), NormalCdf(x));
  }
  EXPECT_EQ(n.Quantile(0.975002), 1.96);
}

TEST(Tf_ddp_GaussianaNormal, DrawsAreNormalQuantilesOfItsSource) {
  Tf_ddp_GaussianaNormal n(nullptr, 31);
  TMadreUniforme reference(31);
  for (int i = 0; i < 2000; ++i) {
    const double x = n.Draw();
    ASSERT_EQ(x, NormalQuantile(reference.Draw()));
    ASSERT_LE(std::fabs(x), 3.69);
  }
}

TEST(Tf_ddp_GaussianaNormal, SetSeedReseedsAnOwnedSourceOnly) {
  Tf_ddp_GaussianaNormal owning(nullptr, 5);
  owning.Draw();
  // The source has already advanced by one draw; reseeding must restart the sequence, so the next
  // draw matches the first of a fresh source.
  owning.SetSeed(31);
  EXPECT_EQ(owning.Seed, -31);
  TMadreUniforme reference(31);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(owning.Draw(), NormalQuantile(reference.Draw()));

  TMadreUniforme shared(7);
  TMadreUniforme sharedReference(7);
  Tf_ddp_GaussianaNormal borrowing(&shared, 0);
  EXPECT_FALSE(borrowing.OwnsSource());
  EXPECT_EQ(borrowing.Source(), &shared);
  // Changes just the field: the draws go on along the caller's sequence from seed 7.
  borrowing.SetSeed(31);
  EXPECT_EQ(borrowing.Seed, -31);
  EXPECT_EQ(shared.Seed, -7);  // the caller's source keeps its seed
  for (int i = 0; i < 5; ++i) EXPECT_EQ(borrowing.Draw(), NormalQuantile(sharedReference.Draw()));
}

TEST(Tf_ddp_GaussianaNormal, SetSeedBeforeTheFirstDraw) {
  // The owned source does not exist yet: reseeding must act the same.
  Tf_ddp_GaussianaNormal n(nullptr, 5);
  // The sign does not matter: -12 yields the sequence of a source built with 12, and the
  // constructor's 5 no longer counts.
  n.SetSeed(-12);
  TMadreUniforme reference(12);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(n.Draw(), NormalQuantile(reference.Draw()));
}

TEST(Tf_ddp, ACallersSourceSurvivesTheDistribution) {
  TMadreUniforme shared(3);
  {
    Tf_ddp_VectDeMuestras d(Vec({1, 2, 3}), &shared, 0);
    d.Draw();
  }
  TMadreUniforme reference(3);
  reference.Draw();
  EXPECT_EQ(shared.Draw(), reference.Draw());
}

// --- base algorithms, through a density of our own --------------------------

// Triangular density x/2 on [0, 2] (distribution x²/4), counting its calls.
class Triangle final : public Tf_ddp {
 public:
  explicit Triangle(double step) : Tf_ddp(nullptr, 0.0, 0.0, 2.0, 1.0, 1) { Step = step; }
  double Density(double x) const override {
    ++calls;
    return x >= 0 && x <= 2 ? x / 2 : 0.0;
  }
  mutable int calls = 0;
};

// Density 1 below 0.3 on [0, 1]: an integral Romberg cannot finish.
class Step03 final : public Tf_ddp {
 public:
  // The area at 1 is declared as 1 although the density integrates to 0.3, so a result near 0.3
  // must come from the integration.
  Step03() : Tf_ddp(nullptr, 0.0, 0.0, 1.0, 1.0, 1) {}
  double Density(double x) const override { return x < 0.3 ? 1.0 : 0.0; }
};

TEST(Tf_ddp, ConstructorForms) {
  Tf_ddp seedForm(-4, 1.0, 0.25, 3.0, 0.75);
  EXPECT_EQ(seedForm.Seed, -4);
  EXPECT_EQ(seedForm.XMin, 1.0);
  EXPECT_EQ(seedForm.AreaAtMin, 0.25);
  EXPECT_EQ(seedForm.XMax, 3.0);
  EXPECT_EQ(seedForm.AreaAtMax, 0.75);
  EXPECT_EQ(seedForm.CachedX, 1.0);
  EXPECT_EQ(seedForm.CachedArea, 0.25);
  EXPECT_EQ(seedForm.Source(), nullptr);
  EXPECT_FALSE(seedForm.OwnsSource());
  EXPECT_THROW(seedForm.Draw(), Error);

  Tf_ddp sourceForm(nullptr, 1.0, 0.25, 3.0, 0.75, 9);
  EXPECT_EQ(sourceForm.Seed, 0);
  EXPECT_TRUE(sourceForm.OwnsSource());
  ASSERT_NE(sourceForm.Source(), nullptr);
  EXPECT_EQ(sourceForm.Source()->Seed, -9);
  EXPECT_EQ(sourceForm.Source(), sourceForm.Source());
  EXPECT_EQ(sourceForm.Density(2.0), 0.0);
}

TEST(Tf_ddp, DirectDistributionIntegratesTheDensity) {
  Triangle t(0.5);
  for (double x : {0.0, 0.5, 1.0, 1.7, 2.0}) {
    // Trapezoids are exact for a linear density, so rounding is the sole error and 1e-15 suffices.
    EXPECT_NEAR(t.DirectDistribution(x), x * x / 4, 1e-15) << x;
    EXPECT_EQ(CurrentDistribution, &t);
  }
}

TEST(Tf_ddp, DistributionsOnTwoThreadsAreEvaluatedAtOnce) {
  // Each thread integrates its own density: the current distribution of
  // one thread is not the other's.
  auto areas = [](double scale, int* wrong) {
    Triangle t(0.5);
    for (int k = 0; k < 2000; ++k) {
      const double x = scale * (k % 20) / 10;
      if (std::fabs(t.DirectDistribution(x) - x * x / 4) > 1e-15) ++*wrong;
      if (CurrentDistribution != &t) ++*wrong;
    }
  };
  int wrongA = 0, wrongB = 0;
  std::thread a(areas, 1.0, &wrongA);
  std::thread b(areas, 0.5, &wrongB);
  a.join();
  b.join();
  EXPECT_EQ(wrongA, 0);
  EXPECT_EQ(wrongB, 0);
}

TEST(Tf_ddp, FailedIntegrationGivesItsLastEstimate) {
  Step03 s;
  bool ok = true;
  double unused = 0;
  // Establishes first that Romberg fails on this integrand; ok starts as true so that the false
  // must come from the call.
  RombergIntegral([](double x) { return x < 0.3 ? 1.0 : 0.0; }, 0, 1, MachineEpsilon, unused, ok);
  ASSERT_FALSE(ok);
  EXPECT_NEAR(s.DirectDistribution(1.0), 0.3, 1e-3);
}

TEST(Tf_ddp, IncrementalDistributionStepsFromItsCache) {
  Triangle t(0.5);
  const double x = 1.7;
  EXPECT_NEAR(t.Distribution(x), x * x / 4, 1e-12);
  EXPECT_EQ(t.CachedX, x);
  EXPECT_NEAR(t.CachedArea, x * x / 4, 1e-12);
  // The walk starts from the cache left at 1.7, so area is taken off on the way down to 0.3.
  EXPECT_NEAR(t.IncrementalDistribution(0.3), 0.09 / 4, 1e-12);  // backwards
  EXPECT_EQ(t.CachedX, 0.3);
  EXPECT_NEAR(t.IncrementalDistribution(0.3), 0.09 / 4, 1e-12);  // no move
  EXPECT_EQ(CurrentDistribution, &t);
}

TEST(Tf_ddp, IncrementalDistributionWithoutAUsableStepEnds) {
  const struct {
    const char* name;
    double step, x;
  } cases[] = {
      {"step 0", 0.0, 1.5},    {"negative step", -0.5, 1.5},
      {"NaN step", kNaN, 1.5}, {"step below the spacing of x", 1e-300, 1.5},
      {"NaN x", 0.5, kNaN},    {"infinite x", 0.5, kInf},
  };
  for (const auto& c : cases) {
    Triangle t(c.step);
    // 1.0 + 1e-300 rounds to 1.0, so from there a step makes no progress; from 0 it would still
    // move. The cached area is then set to x²/4 to match.
    t.CachedX = c.step == 1e-300 ? 1.0 : 0.0;
    t.CachedArea = t.CachedX * t.CachedX / 4;
    const double v = t.IncrementalDistribution(c.x);
    if (std::isfinite(c.x)) {
      EXPECT_NEAR(v, c.x * c.x / 4, 1e-12) << c.name;
    }
  }
}

TEST(Tf_ddp, QuantileBySearchAndItsShortcuts) {
  Triangle t(0.5);
  EXPECT_NEAR(t.Quantile(0.25), 1.0, 1e-4);
  EXPECT_EQ(t.TargetArea, 0.25);
  // The search above has called Density(). From here on, p at or below AreaAtMin gives XMin and p
  // at or above AreaAtMax gives XMax.
  t.calls = 0;
  EXPECT_EQ(t.Quantile(0.0), 0.0);
  EXPECT_EQ(t.Quantile(-1.0), 0.0);
  EXPECT_EQ(t.Quantile(1.0), 2.0);
  EXPECT_EQ(t.Quantile(3.0), 2.0);
  EXPECT_EQ(t.calls, 0);  // no integration for the shortcuts
}

TEST(Tf_ddp, QuantileThatDoesNotConvergeIsAnError) {
  // Fixes the decimal separator and the other settings, since the error text formats p with them.
  test::ScopedFormat plain{FormatSettings()};
  // Density 0: the distribution stays at 0 and never reaches p.
  Tf_ddp flat(nullptr, 0.0, 0.0, 1.0, 1.0, 1);
  EXPECT_THROW_SPANISH(flat.Quantile(0.5), Error, " Problema de convergencia , area: 0.5");
  EXPECT_EQ(flat.TargetArea, 0.5);
  // The message shows 15 significant digits, with the last one rounded up.
  EXPECT_THROW_SPANISH(flat.Quantile(0.123456789012345678), Error,
                       " Problema de convergencia , area: 0.123456789012346");
  Triangle t(0.5);
  // NaN compares false with both end areas, so neither shortcut applies and the search runs and
  // fails.
  EXPECT_THROW_SPANISH(t.Quantile(kNaN), Error, " Problema de convergencia , area: NAN");
}

TEST(Tf_ddp, DestroyedDistributionIsNoLongerCurrent) {
  {
    Triangle t(0.5);
    t.DirectDistribution(1.0);
    EXPECT_EQ(CurrentDistribution, &t);
  }
  // t lived on the stack; its destructor has to clear the pointer, or the thread would keep a
  // dangling one.
  EXPECT_EQ(CurrentDistribution, nullptr);
}

}  // namespace
}  // namespace borx
