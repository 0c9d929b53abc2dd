/*
 * Computes densities, distributions, quantiles and random draws for a general distribution, the
 * normal, the uniform generator and sorted samples, and stores one row of sample distributions per
 * series in shared blocks. The base class works numerically: it integrates its density to get
 * areas and searches for the root of that area to get a quantile, while the derived classes
 * replace these steps with closed forms. A draw takes a uniform number from the distribution's
 * source and passes it through Quantile. A row is filled step by step with Make or Adopt; the
 * deformer objects over it are built on first request and destroyed before the sample block.
 */
#include "numeric/fddp.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "numeric/math01.hpp"
#include "numeric/normaltable.hpp"
#include "platform/errors.hpp"
#include "platform/numtext.hpp"

namespace borx {

// The object the numerical procedures work on, since they take plain functions without a context
// argument. A method sets it just before it integrates or searches; being per thread, it lets
// distributions on different threads be evaluated at once.
thread_local const Tf_ddp* CurrentDistribution = nullptr;

namespace {

// The two plain functions the numerical procedures evaluate.
double CurrentDensity(double x) { return CurrentDistribution->Density(x); }

// DirectDistribution sets CurrentDistribution to the same object again, so the pointer still holds
// at the next evaluation of the search.
double CurrentRootFunction(double x) {
  return CurrentDistribution->DirectDistribution(x) - CurrentDistribution->TargetArea;
}

// The integral of the current density from a to b: its last estimate even
// when the integration did not converge.
double IntegralOfCurrent(double a, double b, double tolerance) {
  // Required by the call, then dropped: callers get the estimate whatever it says.
  bool ok;
  return RombergEstimate(CurrentDensity, a, b, tolerance, ok);
}

// A NaN fails both quiet comparisons and comes back as NaN.
double UniformDistribution(double x) {
  if (std::isless(x, 0.0)) return 0.0;
  if (std::isgreaterequal(x, 1.0)) return 1.0;
  return x;
}

}  // namespace

// --- Tf_ddp ---------------------------------------------------------------

Tf_ddp::Tf_ddp(int seed, double xMin, double areaAtMin, double xMax, double areaAtMax)
    : Seed(seed),
      AreaAtMin(areaAtMin),
      XMin(xMin),
      AreaAtMax(areaAtMax),
      XMax(xMax),
      CachedArea(areaAtMin),
      CachedX(xMin) {}

// With a source given, it is borrowed and must outlive this object. Without one, only the seed is
// kept, and Source() builds the generator when it is first needed.
Tf_ddp::Tf_ddp(TMadreUniforme* source, double xMin, double areaAtMin, double xMax, double areaAtMax,
               int seed)
    : AreaAtMin(areaAtMin),
      XMin(xMin),
      AreaAtMax(areaAtMax),
      XMax(xMax),
      CachedArea(areaAtMin),
      CachedX(xMin),
      borrowed_(source) {
  if (source == nullptr) {
    // This seed value doubles as the mark for "nothing pending", so it cannot wait in pendingSeed_
    // and its source is made at once.
    if (seed == kNoPendingSource) {
      owned_ = std::make_unique<TMadreUniforme>(seed);
    } else {
      pendingSeed_ = seed;
    }
  }
}

// Clears the pointer of the destroying thread only; another thread's pointer to this object is out
// of reach.
Tf_ddp::~Tf_ddp() {
  if (CurrentDistribution == this) CurrentDistribution = nullptr;
}

namespace {
// Counts sources made on demand, over all distributions and threads. DeformerRow::Release compares
// it with an earlier reading to learn whether a deformer of its own may have come to own one.
std::atomic<unsigned long long> sourcesCreatedLate{0};
}  // namespace

unsigned long long Tf_ddp::SourcesCreatedLate() noexcept {
  return sourcesCreatedLate.load(std::memory_order_acquire);
}

// Const to the caller, yet it may create the source. The pending seed is cleared last, so if the
// creation throws, a later call can try again.
TMadreUniforme* Tf_ddp::Source() const {
  if (owned_ == nullptr && pendingSeed_ != kNoPendingSource) {
    owned_ = std::make_unique<TMadreUniforme>(pendingSeed_);
    sourcesCreatedLate.fetch_add(1, std::memory_order_release);
    pendingSeed_ = kNoPendingSource;
  }
  return owned_ != nullptr ? owned_.get() : borrowed_;
}

bool Tf_ddp::OwnsSource() const noexcept {
  return owned_ != nullptr || pendingSeed_ != kNoPendingSource;
}

double Tf_ddp::Density(double) const { return 0.0; }

double Tf_ddp::Distribution(double x) { return IncrementalDistribution(x); }

// Integrates afresh from XMin and leaves CachedX and CachedArea alone, which is what the root
// search needs.
double Tf_ddp::DirectDistribution(double x) const {
  CurrentDistribution = this;
  return IntegralOfCurrent(XMin, x, MachineEpsilon) + AreaAtMin;
}

// Moves the cached point to x in pieces of at most Step and adds each piece's area. From CachedX =
// 0 with Step = 1, x = 2.5 integrates 0 to 1, 1 to 2 and 2 to 2.5. The result therefore carries
// the rounding and tolerance of earlier calls.
double Tf_ddp::IncrementalDistribution(double x) {
  // Without a positive step the stepping could never reach x; a NaN or
  // infinite x would poison the cache or step forever.
  if (!(Step > 0.0) || !std::isfinite(x)) return DirectDistribution(x);
  CurrentDistribution = this;
  constexpr double kTolerance = 0.0001;
  if (std::isless(CachedX, x)) {
    double t = CachedX + Step;
    // The second condition ends the walk when Step is too small to change CachedX in floating
    // point; without it the loop would never finish.
    while (t < x && t > CachedX) {
      CachedArea += IntegralOfCurrent(CachedX, t, kTolerance);
      CachedX = t;
      t += Step;
    }
  } else {
    double t = CachedX - Step;
    while (std::isgreater(t, x) && t < CachedX) {
      // The limits run downwards here, so the integral is negative and takes area away.
      CachedArea += IntegralOfCurrent(CachedX, t, kTolerance);
      CachedX = t;
      t -= Step;
    }
  }
  CachedArea += IntegralOfCurrent(CachedX, x, kTolerance);
  CachedX = x;
  return CachedArea;
}

// Areas at or beyond the two ends return the ends themselves, so the search only runs for an area
// strictly between them (or a NaN). It solves DirectDistribution(x) = p through TargetArea, which
// CurrentRootFunction subtracts.
double Tf_ddp::Quantile(double p) {
  if (std::isgreaterequal(AreaAtMin, p)) return XMin;
  if (std::islessequal(AreaAtMax, p)) return XMax;
  CurrentDistribution = this;
  TargetArea = p;
  double root;
  double fRoot;
  std::uint16_t iterations;
  bool converged;
  FindZeroOfFunction(CurrentRootFunction, 1000, XMin, XMax, 0.0001, root, fRoot, iterations,
                     converged);
  if (!converged) {
    throw Error(N_(" Convergence problem , area: %1$s"),
                {FloatToText(p, FloatFormat::General, 15, 0)});
  }
  return root;
}

double Tf_ddp::Draw() {
  TMadreUniforme* source = Source();
  if (source == nullptr) throw Error("Tf_ddp.Draw: no uniform source");
  return Quantile(source->Draw());
}

// Keeps Seed at zero or below, so 42 and -42 both store -42. A borrowed source is not reseeded, as
// other distributions may share it.
void Tf_ddp::SetSeed(int s) {
  Seed = s > 0 ? -s : s;
  if (owned_ != nullptr) {
    owned_->SetSeed(s);
  } else if (pendingSeed_ != kNoPendingSource) {
    // A source created now with s is the source created earlier, then
    // reseeded with s.
    pendingSeed_ = s;
    if (s == kNoPendingSource) Source();
  }
}

// --- Tf_ddp_GaussianaNormal ----------------------------------------------

Tf_ddp_GaussianaNormal::Tf_ddp_GaussianaNormal(TMadreUniforme* source, int seed)
    : Tf_ddp(source, -5.0, NormalCdf(-5.0), 5.0, NormalCdf(5.0), seed) {
  Step = 1.0;
}

// The constant is 1/sqrt(2*pi) to ten digits; the exponent is worked out in long double and
// rounded once at the end.
double Tf_ddp_GaussianaNormal::Density(double x) const {
  const long double xl = x;
  return static_cast<double>(0.3989422804L * std::exp(-(xl * xl) / 2.0L));
}

// This and the overrides below go straight to the normal functions, so they neither move the
// cached point nor change CurrentDistribution.
double Tf_ddp_GaussianaNormal::Distribution(double x) { return NormalCdf(x); }

double Tf_ddp_GaussianaNormal::DirectDistribution(double x) const { return NormalCdf(x); }

double Tf_ddp_GaussianaNormal::IncrementalDistribution(double x) { return NormalCdf(x); }

double Tf_ddp_GaussianaNormal::Quantile(double p) { return NormalQuantile(p); }

// --- Tf_ddp_VectDeMuestras -------------------------------------------------

namespace {

// Checks for null before the constructor reads the samples. Both overloads return their argument
// so that sorting fits in an initialiser list.
std::unique_ptr<TVectR> SortedAscending(std::unique_ptr<TVectR> samples) {
  if (samples == nullptr) throw RangeError();
  samples->Sort(true);
  return samples;
}

TVectR* SortedAscending(TVectR* row) {
  row->Sort(true);
  return row;
}

}  // namespace

// The base is built with the range 0 to 1 because the true ends are known only after sorting.
// Elements count from 1, so at least one sample is required; Samples takes over the vector.
Tf_ddp_VectDeMuestras::Tf_ddp_VectDeMuestras(std::unique_ptr<TVectR> samples,
                                             TMadreUniforme* source, int seed)
    : Tf_ddp(source, 0.0, 0.0, 1.0, 1.0, seed),
      Samples(SortedAscending(std::move(samples)).release()) {
  XMin = Samples->Element(1);
  XMax = Samples->Element(Samples->N);
}

// With ordered true the caller vouches that the row ascends; nothing checks it, and the searches
// in LocateSample depend on it.
Tf_ddp_VectDeMuestras::Tf_ddp_VectDeMuestras(TVectR* row, bool ordered)
    : Tf_ddp(nullptr, 0.0, 0.0, 1.0, 1.0, 0), Samples(ordered ? row : SortedAscending(row)) {
  XMin = Samples->Element(1);
  XMax = Samples->Element(Samples->N);
}

// --- DeformerRow -----------------------------------------------------------

namespace {

// Deformers are placed in a raw block, so default alignment must suffice for them, and vectors
// must pack beside the doubles without padding.
static_assert(alignof(Tf_ddp_VectDeMuestras) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ &&
              sizeof(TVectR) % alignof(double) == 0 && alignof(TVectR) <= alignof(double));

// One step takes its samples plus an unused element 0, its vector object and one flag byte. For
// 1000 samples that is 1001 doubles, sizeof(TVectR) and 1.
std::size_t BytesPerStep(int samples) {
  // Fits: samples + 1 was checked by the caller.
  return sizeof(double) * (static_cast<std::size_t>(samples) + 1) + sizeof(TVectR) + 1;
}

}  // namespace

// Guards the making of every row's deformer objects.
std::mutex& ObjectsLock() {
  // One lock serves all rows. It is not recursive, so TheObjects must be called before a method
  // takes it, as Deformer and Adopt do.
  static std::mutex lock;
  return lock;
}

// A row's deformer objects: each step's in a block of them, or adopted.
struct DeformerRow::Objects {
  explicit Objects(int steps)
      : Block(TakeBlock(static_cast<std::size_t>(steps) * sizeof(Tf_ddp_VectDeMuestras))),
        At(std::make_unique<std::atomic<Tf_ddp_VectDeMuestras*>[]>(
            static_cast<std::size_t>(steps))) {}
  // With j equal to the number of steps this is the end of the block, which InBlock and Release
  // use as their upper bound.
  std::byte* DeformerAt(int j) const noexcept {
    return Block.get() + static_cast<std::size_t>(j) * sizeof(Tf_ddp_VectDeMuestras);
  }
  // Tells a deformer built in the block, which is destroyed in place, from an adopted one, which
  // is deleted.
  bool InBlock(const Tf_ddp_VectDeMuestras* d, int steps) const noexcept {
    const auto* p = reinterpret_cast<const std::byte*>(d);
    return p >= Block.get() && p < DeformerAt(steps);
  }
  SpareBlock Block;
  std::unique_ptr<std::atomic<Tf_ddp_VectDeMuestras*>[]> At;  // nullptr: none yet
};

DeformerRow::DeformerRow() noexcept = default;

DeformerRow::DeformerRow(int steps, int samples) {
  if (steps < 0 || samples < 0) throw RangeError();
  // Must come before BytesPerStep, which adds 1 to the same count without a check of its own.
  CheckedAdd(samples, 1);
  std::size_t bytes;
  if (__builtin_mul_overflow(static_cast<std::size_t>(steps), BytesPerStep(samples), &bytes) ||
      bytes > PTRDIFF_MAX)
    throw IntOverflowError();
  storage_ = TakeBlock(bytes);
  steps_ = steps;
  samples_ = samples;
  sourcesAtStart_ = Tf_ddp::SourcesCreatedLate();
  // Only the flags are cleared; the samples stay uninitialised until a step is made, and a zero
  // flag keeps readers away from them.
  std::fill_n(MadeFlags(), Steps(), 0);
}

// Only pointers move, so deformers and sample vectors keep their addresses. The source is left
// with no steps, and sourcesAtStart_ goes along because it belongs to the objects taken over.
DeformerRow::DeformerRow(DeformerRow&& other) noexcept
    : storage_(std::move(other.storage_)),
      steps_(std::exchange(other.steps_, 0)),
      samples_(std::exchange(other.samples_, 0)),
      adopted_(std::exchange(other.adopted_, 0)),
      sourcesAtStart_(other.sourcesAtStart_),
      objects_(other.objects_.exchange(nullptr)) {}

DeformerRow& DeformerRow::operator=(DeformerRow&& other) noexcept {
  if (this != &other) {
    // Comes first because it still needs the old steps_, adopted_ and sourcesAtStart_.
    Release();
    storage_ = std::move(other.storage_);
    steps_ = std::exchange(other.steps_, 0);
    samples_ = std::exchange(other.samples_, 0);
    adopted_ = std::exchange(other.adopted_, 0);
    sourcesAtStart_ = other.sourcesAtStart_;
    objects_.store(other.objects_.exchange(nullptr));
  }
  return *this;
}

DeformerRow::~DeformerRow() { Release(); }

// Looks without the lock first, then again under it, so two threads cannot both create the
// objects. The release store comes after the pointers are nulled, so a thread that sees the
// objects sees nulled entries too.
DeformerRow::Objects& DeformerRow::TheObjects() const {
  if (Objects* o = objects_.load(std::memory_order_acquire)) return *o;
  const std::lock_guard lock(ObjectsLock());
  Objects* o = objects_.load(std::memory_order_relaxed);
  if (o == nullptr) {
    o = std::make_unique<Objects>(steps_).release();
    for (int j = 0; j < steps_; ++j) o->At[j].store(nullptr, std::memory_order_relaxed);
    objects_.store(o, std::memory_order_release);
  }
  return *o;
}

// Returns the samples without building a deformer, or null for a step not made yet.
const TVectR* DeformerRow::StepSamples(int j) const noexcept {
  // An adopted deformer has samples of its own.
  if (const Objects* o = objects_.load(std::memory_order_acquire)) {
    const Tf_ddp_VectDeMuestras* d = o->At[j].load(std::memory_order_acquire);
    if (d != nullptr && !o->InBlock(d, steps_)) return d->Samples.get();
  }
  if (MadeFlags()[j] == 0) return nullptr;
  return std::launder(reinterpret_cast<const TVectR*>(VectorAt(j)));
}

bool DeformerRow::HasDeformerObject(int j) const noexcept {
  const Objects* o = objects_.load(std::memory_order_acquire);
  return o != nullptr && o->At[j].load(std::memory_order_acquire) != nullptr;
}

// Takes the lock only when the deformer does not exist yet, and gives null for a step not made.
// The row keeps ownership, so the pointer lasts no longer than the row, or than an Adopt on the
// same step.
Tf_ddp_VectDeMuestras* DeformerRow::Deformer(int j) const {
  if (const Objects* o = objects_.load(std::memory_order_acquire))
    if (Tf_ddp_VectDeMuestras* d = o->At[j].load(std::memory_order_acquire)) return d;
  if (MadeFlags()[j] == 0) return nullptr;
  Objects& o = TheObjects();
  const std::lock_guard lock(ObjectsLock());
  Tf_ddp_VectDeMuestras* d = o.At[j].load(std::memory_order_relaxed);
  if (d == nullptr) {
    // Over the step's made row, ascending already: never sorted again.
    auto* v = std::launder(reinterpret_cast<TVectR*>(VectorAt(j)));
    d = ::new (o.DeformerAt(j)) Tf_ddp_VectDeMuestras(v, true);
    o.At[j].store(d, std::memory_order_release);
  }
  return d;
}

// Expects the caller to hold the lock or to be the row's sole user. Clearing the entry keeps the
// deformer from being destroyed twice.
void DeformerRow::Unmake(Objects& o, int j) noexcept {
  Tf_ddp_VectDeMuestras* d = o.At[j].load(std::memory_order_relaxed);
  if (d == nullptr) return;
  if (o.InBlock(d, steps_)) {
    std::destroy_at(d);
  } else {
    std::default_delete<Tf_ddp_VectDeMuestras>()(d);
  }
  o.At[j].store(nullptr, std::memory_order_relaxed);
}

void DeformerRow::Release() noexcept {
  // The sample vectors are views, which own nothing: the block goes in one
  // free, untouched.
  if (Objects* o = objects_.exchange(nullptr)) {
    // The deformers made in the objects' block own nothing (their samples
    // are views) unless a draw gave one a source; their destructors would
    // only clear this thread's CurrentDistribution.
    if (adopted_ == 0 && Tf_ddp::SourcesCreatedLate() == sourcesAtStart_) {
      const auto* current = reinterpret_cast<const std::byte*>(CurrentDistribution);
      if (current >= o->Block.get() && current < o->DeformerAt(steps_))
        CurrentDistribution = nullptr;
    } else {
      for (int j = 0; j < steps_; ++j) Unmake(*o, j);
    }
    std::default_delete<Objects>()(o);
  }
  // Goes last, because deformers made in the objects' block point at vectors in this one.
  storage_.reset();
}

// The caller first writes the samples to elements 1 to samples_ of Row(j). The flag is set last,
// so a step whose sort throws does not count as made.
void DeformerRow::Make(int j, bool ordered) {
  // A deformer reads its first and last sample.
  if (samples_ < 1) throw RangeError();
  double* row = Row(j);
  row[0] = 0.0;
  // Placement in the block (the constructor is private to it); a view
  // needs no release.
  TVectR* v = ::new (VectorAt(j)) TVectR(samples_, row);
  if (!ordered) v->Sort(true);
  MadeFlags()[j] = 1;
}

// Replaces and destroys the step's earlier deformer, so pointers to it become invalid. adopted_
// only grows here, which makes Release visit each step and delete what was adopted.
void DeformerRow::Adopt(int j, std::unique_ptr<Tf_ddp_VectDeMuestras> deformer) {
  if (j < 0 || j >= steps_) throw RangeError();
  Objects& o = TheObjects();
  const std::lock_guard lock(ObjectsLock());
  Unmake(o, j);
  o.At[j].store(deformer.release(), std::memory_order_release);
  ++adopted_;
}

// Gives the index of the sample at or below x: 0 before the first sample, N from the last one on.
// When x equals several samples it gives the middle of their run.
int Tf_ddp_VectDeMuestras::LocateSample(double x) const {
  const TVectR& s = *Samples;
  if (std::isgreater(s.Element(1), x)) return 0;
  const int k = UpperBoundIndex(1, s.N, x, s.Values());
  // For samples 1, 2, 2, 2, 5 and x = 2, k is 5 and j walks down to 2, giving (2 + 5 - 1) / 2 = 3,
  // the middle of 2 to 4. For x = 3, j stays at k and the result is 4.
  int j = k;
  while (j > 2 && s.Element(j - 1) == x) --j;
  if (j == k) return k - 1;
  // Adds in 64 bits, as two large indices could overflow an int.
  return static_cast<int>((static_cast<long long>(j) + k - 1) / 2);
}

double Tf_ddp_VectDeMuestras::Density(double x) const {
  const TVectR& s = *Samples;
  const int a = LocateSample(x);
  if (a >= s.N || a <= 0) return 0.0;
  const double d = s.Element(a + 1) - s.Element(a);
  // Each of the N - 1 gaps holds the same area, spread evenly over its width. For samples 0, 2, 4
  // at x = 1 this is 1 / 2 / 2 = 0.25.
  if (d > MachineEpsilon) return 1.0 / d / (s.N - 1);
  return 1e6;  // a point mass between equal samples
}

double Tf_ddp_VectDeMuestras::DirectDistribution(double x) const {
  const TVectR& s = *Samples;
  const int a = LocateSample(x);
  if (a >= s.N) return 1.0;
  if (a < 1) return 0.0;
  const double d = s.Element(a + 1) - s.Element(a);
  // Interpolates the rank linearly within the gap. For samples 0, 2, 4 and x = 1, a is 1 and the
  // result is (0.5 + 1) / 3 = 0.5. Equal neighbours skip this, since d would divide by almost
  // zero.
  if (d > MachineEpsilon) return ((x - s.Element(a)) / d + a) / s.N;
  return static_cast<double>(a) / s.N;
}

// Interpolates between neighbouring samples without a search. For samples 0, 2, 4 and p = 0.75, t
// is 1.5, so k = 2, f = 0.5 and the result is 3. A single sample is returned for any finite p.
double Tf_ddp_VectDeMuestras::Quantile(double p) {
  const TVectR& s = *Samples;
  const double t = (s.N - 1) * p;
  // A NaN would pass both clamps below and reach the integer conversion.
  if (std::isnan(t)) throw RangeError();
  // Beyond the samples either way the index would not matter (nor, for a
  // huge t, fit an integer): clamp first.
  if (t >= s.N - 1) return s.Element(s.N);
  // A t between -1 and 0 needs no clamp for the index: truncation towards zero gives whole = 0, so
  // k is 1.
  if (t <= -1.0) return s.Element(1);
  const int whole = TruncToInt32(t);
  const int k = whole + 1;
  const double f = t - whole;
  return s.Element(k) + (s.Element(k + 1) - s.Element(k)) * f;
}

// --- TMadreUniforme --------------------------------------------------------

namespace {

constexpr int kModulus = 1000000000;
constexpr int kSeedConstant = 161803398;

}  // namespace

// Only records the seed; the state table is filled by the first Draw.
TMadreUniforme::TMadreUniforme(int seed) : Tf_ddp(seed, 0.0, 0.0, 1.0, 1.0) { SetSeed(seed); }

double TMadreUniforme::Density(double x) const {
  return std::isless(x, 0.0) || std::isgreaterequal(x, 1.0) ? 0.0 : 1.0;
}

double TMadreUniforme::Distribution(double x) { return UniformDistribution(x); }

double TMadreUniforme::DirectDistribution(double x) const { return UniformDistribution(x); }

double TMadreUniforme::IncrementalDistribution(double x) { return UniformDistribution(x); }

double TMadreUniforme::Quantile(double p) { return UniformDistribution(p); }

// A Seed at or below zero asks the next Draw to rebuild the state. restart_ is needed for seed 0,
// which negation leaves at 0: without it, each draw would start the sequence again.
void TMadreUniforme::SetSeed(int s) {
  Seed = s > 0 ? -s : s;
  restart_ = true;
}

// A lagged subtractive generator: each draw replaces one of 55 slots with its difference from
// another, modulo kModulus. The same seed repeats the same sequence.
double TMadreUniforme::Draw() {
  if (Seed < 0 || (Seed == 0 && restart_)) {
    // Seed is negated below, and INT_MIN has no positive counterpart in an int.
    if (Seed == INT_MIN) throw IntOverflowError();
    int mj = Seed + kSeedConstant;
    while (mj < 0) mj += kModulus;
    State[55] = mj;
    int mk = 1;
    for (int i = 1; i <= 54; ++i) {
      // 21 and 55 share no factor, so i from 1 to 54 reaches each of slots 1 to 54 once (21, 42,
      // 8, ...); slot 55 was filled above.
      const int ii = (21 * i) % 55;
      State[static_cast<std::size_t>(ii)] = mk;
      mk = mj - mk;
      if (mk < 0) mk += kModulus;
      mj = State[static_cast<std::size_t>(ii)];
    }
    for (int pass = 0; pass < 4; ++pass) {
      for (std::size_t i = 1; i <= 55; ++i) {
        // The partner index stays within 1 to 55: i = 1 uses slot 32, i = 24 slot 55 and i = 25
        // slot 1. Working in place, later slots use values already changed in this pass, so the
        // order matters.
        State[i] -= State[1 + (i + 30) % 55];
        if (State[i] < 0) State[i] += kModulus;
      }
    }
    // The first draw advances both indices, so it uses slots 1 and 32; the distance of 31 must
    // hold from then on.
    NextIndex = 0;
    LagIndex = 31;
    Seed = -Seed;
    restart_ = false;
  }
  // Keeps the array accesses in bounds: an index from 0 to 55 becomes 1 to 55 after the step and
  // wrap below, so slot 0 is not used.
  if (NextIndex < 0 || NextIndex > 55 || LagIndex < 0 || LagIndex > 55) throw RangeError();
  if (++NextIndex == 56) NextIndex = 1;
  if (++LagIndex == 56) LagIndex = 1;
  int mj = State[static_cast<std::size_t>(NextIndex)] - State[static_cast<std::size_t>(LagIndex)];
  // Slots lie in 0 to kModulus - 1, so one addition brings a negative difference back into range.
  // The result is thus at least 0 and at most 0.999999999, never 1.
  if (mj < 0) mj += kModulus;
  State[static_cast<std::size_t>(NextIndex)] = mj;
  return mj / 1e9;
}

}  // namespace borx
