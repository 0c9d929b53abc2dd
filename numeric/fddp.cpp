#include "numeric/fddp.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "numeric/math01.hpp"
#include "numeric/normaltable.hpp"
#include "platform/errors.hpp"
#include "platform/numtext.hpp"

namespace borx {

thread_local const Tf_ddp* CurrentDistribution = nullptr;

namespace {

// The two plain functions the numerical procedures evaluate.
double CurrentDensity(double x) { return CurrentDistribution->Density(x); }

double CurrentRootFunction(double x) {
  return CurrentDistribution->DirectDistribution(x) - CurrentDistribution->TargetArea;
}

// The integral of the current density from a to b: its last estimate even
// when the integration did not converge.
double IntegralOfCurrent(double a, double b, double tolerance) {
  bool ok;
  return RombergEstimate(CurrentDensity, a, b, tolerance, ok);
}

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
    if (seed == kNoPendingSource) {
      owned_ = std::make_unique<TMadreUniforme>(seed);
    } else {
      pendingSeed_ = seed;
    }
  }
}

Tf_ddp::~Tf_ddp() {
  if (CurrentDistribution == this) CurrentDistribution = nullptr;
}

namespace {
std::atomic<unsigned long long> sourcesCreatedLate{0};
}  // namespace

unsigned long long Tf_ddp::SourcesCreatedLate() noexcept {
  return sourcesCreatedLate.load(std::memory_order_acquire);
}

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

double Tf_ddp::DirectDistribution(double x) const {
  CurrentDistribution = this;
  return IntegralOfCurrent(XMin, x, MachineEpsilon) + AreaAtMin;
}

double Tf_ddp::IncrementalDistribution(double x) {
  // Without a positive step the stepping could never reach x; a NaN or
  // infinite x would poison the cache or step forever.
  if (!(Step > 0.0) || !std::isfinite(x)) return DirectDistribution(x);
  CurrentDistribution = this;
  constexpr double kTolerance = 0.0001;
  if (std::isless(CachedX, x)) {
    double t = CachedX + Step;
    while (t < x && t > CachedX) {
      CachedArea += IntegralOfCurrent(CachedX, t, kTolerance);
      CachedX = t;
      t += Step;
    }
  } else {
    double t = CachedX - Step;
    while (std::isgreater(t, x) && t < CachedX) {
      CachedArea += IntegralOfCurrent(CachedX, t, kTolerance);
      CachedX = t;
      t -= Step;
    }
  }
  CachedArea += IntegralOfCurrent(CachedX, x, kTolerance);
  CachedX = x;
  return CachedArea;
}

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

double Tf_ddp_GaussianaNormal::Density(double x) const {
  const long double xl = x;
  return static_cast<double>(0.3989422804L * std::exp(-(xl * xl) / 2.0L));
}

double Tf_ddp_GaussianaNormal::Distribution(double x) { return NormalCdf(x); }

double Tf_ddp_GaussianaNormal::DirectDistribution(double x) const { return NormalCdf(x); }

double Tf_ddp_GaussianaNormal::IncrementalDistribution(double x) { return NormalCdf(x); }

double Tf_ddp_GaussianaNormal::Quantile(double p) { return NormalQuantile(p); }

// --- Tf_ddp_VectDeMuestras -------------------------------------------------

namespace {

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

Tf_ddp_VectDeMuestras::Tf_ddp_VectDeMuestras(std::unique_ptr<TVectR> samples,
                                             TMadreUniforme* source, int seed)
    : Tf_ddp(source, 0.0, 0.0, 1.0, 1.0, seed),
      Samples(SortedAscending(std::move(samples)).release()) {
  XMin = Samples->Element(1);
  XMax = Samples->Element(Samples->N);
}

Tf_ddp_VectDeMuestras::Tf_ddp_VectDeMuestras(TVectR* row, bool ordered)
    : Tf_ddp(nullptr, 0.0, 0.0, 1.0, 1.0, 0), Samples(ordered ? row : SortedAscending(row)) {
  XMin = Samples->Element(1);
  XMax = Samples->Element(Samples->N);
}

// --- DeformerRow -----------------------------------------------------------

namespace {

static_assert(alignof(Tf_ddp_VectDeMuestras) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ &&
              sizeof(Tf_ddp_VectDeMuestras) % alignof(TVectR) == 0 &&
              sizeof(TVectR) % alignof(double) == 0);

std::size_t BytesPerStep(int samples) {
  // Fits: samples + 1 was checked by the caller.
  return sizeof(Tf_ddp_VectDeMuestras) + sizeof(TVectR) +
         sizeof(double) * (static_cast<std::size_t>(samples) + 1) + sizeof(Tf_ddp_VectDeMuestras*);
}

}  // namespace

DeformerRow::DeformerRow(int steps, int samples) {
  if (steps < 0 || samples < 0) throw RangeError();
  CheckedAdd(samples, 1);
  std::size_t bytes;
  if (__builtin_mul_overflow(static_cast<std::size_t>(steps), BytesPerStep(samples), &bytes) ||
      bytes > PTRDIFF_MAX)
    throw IntOverflowError();
  storage_ = TakeBlock(bytes);
  steps_ = steps;
  samples_ = samples;
  sourcesAtStart_ = Tf_ddp::SourcesCreatedLate();
  std::fill_n(At(), Steps(), nullptr);
}

DeformerRow::DeformerRow(DeformerRow&& other) noexcept
    : storage_(std::move(other.storage_)),
      steps_(std::exchange(other.steps_, 0)),
      samples_(std::exchange(other.samples_, 0)),
      adopted_(std::exchange(other.adopted_, 0)),
      sourcesAtStart_(other.sourcesAtStart_) {}

DeformerRow& DeformerRow::operator=(DeformerRow&& other) noexcept {
  if (this != &other) {
    Release();
    storage_ = std::move(other.storage_);
    steps_ = std::exchange(other.steps_, 0);
    samples_ = std::exchange(other.samples_, 0);
    adopted_ = std::exchange(other.adopted_, 0);
    sourcesAtStart_ = other.sourcesAtStart_;
  }
  return *this;
}

DeformerRow::~DeformerRow() { Release(); }

double* DeformerRow::Samples() const noexcept {
  return reinterpret_cast<double*>(storage_.get() +
                                   Steps() * (sizeof(Tf_ddp_VectDeMuestras) + sizeof(TVectR)));
}

Tf_ddp_VectDeMuestras** DeformerRow::At() const noexcept {
  return reinterpret_cast<Tf_ddp_VectDeMuestras**>(Samples() + Steps() * Stride());
}

bool DeformerRow::InBlock(const Tf_ddp_VectDeMuestras* d) const noexcept {
  const auto* p = reinterpret_cast<const std::byte*>(d);
  return p >= storage_.get() && p < DeformerAt(steps_);
}

void DeformerRow::Unmake(int j) noexcept {
  Tf_ddp_VectDeMuestras*& d = At()[j];
  if (d == nullptr) return;
  if (InBlock(d)) {
    std::destroy_at(d);
    std::destroy_at(std::launder(reinterpret_cast<TVectR*>(VectorAt(j))));
  } else {
    std::default_delete<Tf_ddp_VectDeMuestras>()(d);
  }
  d = nullptr;
}

void DeformerRow::Release() noexcept {
  if (!storage_) return;
  // The deformers made in the block own nothing (their samples are views)
  // unless a draw gave one a source; their destructors would only clear
  // this thread's CurrentDistribution. Without adopted deformers and late
  // sources, the block goes in one free, untouched.
  if (adopted_ == 0 && Tf_ddp::SourcesCreatedLate() == sourcesAtStart_) {
    const auto current = reinterpret_cast<std::uintptr_t>(CurrentDistribution);
    if (current >= reinterpret_cast<std::uintptr_t>(storage_.get()) &&
        current < reinterpret_cast<std::uintptr_t>(DeformerAt(steps_)))
      CurrentDistribution = nullptr;
  } else {
    for (int j = 0; j < steps_; ++j) Unmake(j);
  }
  storage_.reset();
}

void DeformerRow::Make(int j, bool ordered) {
  double* row = Row(j);
  row[0] = 0.0;
  // Placement in the block (the constructors are private to it). A view
  // needs no release: a deformer that fails (no samples) leaves the step
  // unmade.
  TVectR* v = ::new (VectorAt(j)) TVectR(samples_, row);
  At()[j] = ::new (DeformerAt(j)) Tf_ddp_VectDeMuestras(v, ordered);
}

void DeformerRow::Adopt(int j, std::unique_ptr<Tf_ddp_VectDeMuestras> deformer) {
  if (j < 0 || j >= steps_) throw RangeError();
  Unmake(j);
  At()[j] = deformer.release();
  ++adopted_;
}

int Tf_ddp_VectDeMuestras::LocateSample(double x) const {
  const TVectR& s = *Samples;
  if (std::isgreater(s.Element(1), x)) return 0;
  const int k = UpperBoundIndex(1, s.N, x, s.Values());
  int j = k;
  while (j > 2 && s.Element(j - 1) == x) --j;
  if (j == k) return k - 1;
  return static_cast<int>((static_cast<long long>(j) + k - 1) / 2);
}

double Tf_ddp_VectDeMuestras::Density(double x) const {
  const TVectR& s = *Samples;
  const int a = LocateSample(x);
  if (a >= s.N || a <= 0) return 0.0;
  const double d = s.Element(a + 1) - s.Element(a);
  if (d > MachineEpsilon) return 1.0 / d / (s.N - 1);
  return 1e6;  // a point mass between equal samples
}

double Tf_ddp_VectDeMuestras::DirectDistribution(double x) const {
  const TVectR& s = *Samples;
  const int a = LocateSample(x);
  if (a >= s.N) return 1.0;
  if (a < 1) return 0.0;
  const double d = s.Element(a + 1) - s.Element(a);
  if (d > MachineEpsilon) return ((x - s.Element(a)) / d + a) / s.N;
  return static_cast<double>(a) / s.N;
}

double Tf_ddp_VectDeMuestras::Quantile(double p) {
  const TVectR& s = *Samples;
  const double t = (s.N - 1) * p;
  if (std::isnan(t)) throw RangeError();
  // Beyond the samples either way the index would not matter (nor, for a
  // huge t, fit an integer): clamp first.
  if (t >= s.N - 1) return s.Element(s.N);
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

TMadreUniforme::TMadreUniforme(int seed) : Tf_ddp(seed, 0.0, 0.0, 1.0, 1.0) { SetSeed(seed); }

double TMadreUniforme::Density(double x) const {
  return std::isless(x, 0.0) || std::isgreaterequal(x, 1.0) ? 0.0 : 1.0;
}

double TMadreUniforme::Distribution(double x) { return UniformDistribution(x); }

double TMadreUniforme::DirectDistribution(double x) const { return UniformDistribution(x); }

double TMadreUniforme::IncrementalDistribution(double x) { return UniformDistribution(x); }

double TMadreUniforme::Quantile(double p) { return UniformDistribution(p); }

void TMadreUniforme::SetSeed(int s) {
  Seed = s > 0 ? -s : s;
  restart_ = true;
}

double TMadreUniforme::Draw() {
  if (Seed < 0 || (Seed == 0 && restart_)) {
    if (Seed == INT_MIN) throw IntOverflowError();
    int mj = Seed + kSeedConstant;
    while (mj < 0) mj += kModulus;
    State[55] = mj;
    int mk = 1;
    for (int i = 1; i <= 54; ++i) {
      const int ii = (21 * i) % 55;
      State[static_cast<std::size_t>(ii)] = mk;
      mk = mj - mk;
      if (mk < 0) mk += kModulus;
      mj = State[static_cast<std::size_t>(ii)];
    }
    for (int pass = 0; pass < 4; ++pass) {
      for (std::size_t i = 1; i <= 55; ++i) {
        State[i] -= State[1 + (i + 30) % 55];
        if (State[i] < 0) State[i] += kModulus;
      }
    }
    NextIndex = 0;
    LagIndex = 31;
    Seed = -Seed;
    restart_ = false;
  }
  if (NextIndex < 0 || NextIndex > 55 || LagIndex < 0 || LagIndex > 55) throw RangeError();
  if (++NextIndex == 56) NextIndex = 1;
  if (++LagIndex == 56) LagIndex = 1;
  int mj = State[static_cast<std::size_t>(NextIndex)] - State[static_cast<std::size_t>(LagIndex)];
  if (mj < 0) mj += kModulus;
  State[static_cast<std::size_t>(NextIndex)] = mj;
  return mj / 1e9;
}

}  // namespace borx
