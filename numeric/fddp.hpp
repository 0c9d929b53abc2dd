// One-dimensional continuous probability distributions on a bounded
// support: the generic base with numerical fallbacks, the empirical
// distribution of a sample vector (the model's deformers), the standard
// normal distribution, and the uniform distribution that is also the random
// number generator.
#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <cstddef>
#include <memory>

#include "numeric/matreal.hpp"
#include "numeric/spareblocks.hpp"
#include "platform/errors.hpp"

namespace borx {

class TMadreUniforme;

// The base distribution. A subclass that supplies only a density gets its
// distribution function by Romberg integration and its quantile by
// bisection; draws feed a uniform number of Source into Quantile.
//
// The generic operations (DirectDistribution, IncrementalDistribution and
// the base Quantile) work through the module-level CurrentDistribution and
// are not reentrant on one thread.
class Tf_ddp {
 public:
  // Seed form (the uniform source's own): no Source.
  Tf_ddp(int seed, double xMin, double areaAtMin, double xMax, double areaAtMax);
  // Source form: draws from the given source, which stays the caller's; with
  // none, from a source of its own seeded with seed. That source is created
  // at the first draw (or reseeding) that needs it, which behaves exactly as
  // creating it here: the model holds one distribution per series and step
  // and never draws from them. Seed is left at 0.
  Tf_ddp(TMadreUniforme* source, double xMin, double areaAtMin, double xMax, double areaAtMax,
         int seed);
  Tf_ddp(const Tf_ddp&) = delete;
  Tf_ddp& operator=(const Tf_ddp&) = delete;
  virtual ~Tf_ddp();

  // 0.0 in the base.
  virtual double Density(double x) const;
  // IncrementalDistribution(x) in the base.
  virtual double Distribution(double x);
  // AreaAtMin + the integral of Density from XMin to x, with tolerance
  // MachineEpsilon. Such a tight integration usually ends without
  // converging; then its last (finest) estimate is used.
  virtual double DirectDistribution(double x) const;
  // Integrates Density from the cached point CachedX to x in steps of Step
  // (tolerance 0.0001 each, last estimates used as above), so calls at
  // nearby abscissae cost little. With Step not > 0 (the empirical class
  // has Step 0) the steps could never reach x: the answer is then
  // DirectDistribution(x) and the cache is left alone; so it is for a NaN
  // or infinite x. A positive step too
  // small to move CachedX ends the stepping; the final integral from CachedX
  // to x covers the rest.
  virtual double IncrementalDistribution(double x);
  // XMin when p <= AreaAtMin, XMax when p >= AreaAtMax, else bisection of
  // DirectDistribution - p on [XMin, XMax] (limit 1000, tolerance 0.0001);
  // no convergence is an error " Problema de convergencia , area: " + p.
  virtual double Quantile(double p);
  // Quantile of the next number of Source; a distribution without a Source
  // (seed form) cannot draw: a general error.
  virtual double Draw();
  // Seed := -s when s > 0, else s. A distribution that owns its source also
  // reseeds it, so its draws restart the sequence of seed s; a source passed
  // in by the caller is the caller's to seed and is left alone.
  virtual void SetSeed(int s);

  // The uniform source draws come from: the caller's, the owned one
  // (created here if it does not exist yet), or nullptr (seed form).
  TMadreUniforme* Source() const;
  // Whether the source is owned (and freed with the distribution).
  bool OwnsSource() const noexcept;

  int Seed = 0;

 private:
  // The seed of an owned source not created yet; kNoPendingSource when there
  // is none to create. (A pending seed of INT_MIN cannot be stored: such a
  // source is created at once.) Kept beside Seed so the two share 8 bytes.
  static constexpr int kNoPendingSource = INT_MIN;
  mutable int pendingSeed_ = kNoPendingSource;

  friend class DeformerRow;
  // Sources created at a draw or reseeding so far, by any distribution: a
  // row that sees the count unchanged since it was made knows that none of
  // its deformers holds one.
  static unsigned long long SourcesCreatedLate() noexcept;

 public:
  double Step = 0.0;
  double AreaAtMin = 0.0;
  double XMin = 0.0;
  double AreaAtMax = 0.0;
  double XMax = 0.0;
  double CachedArea = 0.0;
  double CachedX = 0.0;
  double TargetArea = 0.0;

 private:
  TMadreUniforme* borrowed_ = nullptr;
  mutable std::unique_ptr<TMadreUniforme> owned_;
};

// The distribution whose density and distribution function the numerical
// procedures are evaluating: set by DirectDistribution,
// IncrementalDistribution and the base Quantile before they integrate or
// search; cleared when that distribution is destroyed. One per thread:
// distributions on different threads are evaluated at once.
extern thread_local const Tf_ddp* CurrentDistribution;

// The standard normal distribution on [-5, 5], by the normal table: its
// distribution, quantile and draws never leave [-3.69, 3.69].
class Tf_ddp_GaussianaNormal final : public Tf_ddp {
 public:
  Tf_ddp_GaussianaNormal(TMadreUniforme* source, int seed);

  // 0.3989422804·exp(-x²/2).
  double Density(double x) const override;
  double Distribution(double x) override;
  double DirectDistribution(double x) const override;
  double IncrementalDistribution(double x) override;
  double Quantile(double p) override;
};

// The empirical distribution of a sample vector: each of the N - 1 gaps
// between consecutive sorted samples carries probability 1/(N - 1).
// Distribution and IncrementalDistribution are the base ones; with Step 0
// they give DirectDistribution.
class Tf_ddp_VectDeMuestras final : public Tf_ddp {
 public:
  // Takes the samples (no samples, or N = 0, is the range error), sorts them
  // ascending in place and spans XMin..XMax = S[1]..S[N].
  Tf_ddp_VectDeMuestras(std::unique_ptr<TVectR> samples, TMadreUniforme* source, int seed);

  // Frees the samples the distribution owns; a view of a model's row is the
  // row's block's to free, with the block.
  struct SamplesDeleter {
    void operator()(const TVectR* v) const noexcept {
      if (!v->IsView()) std::default_delete<const TVectR>()(v);
    }
  };

  // The sorted samples; never changed after construction.
  const std::unique_ptr<const TVectR, SamplesDeleter> Samples;

  // The index of x among the samples, 0..N: 0 below S[1]; otherwise the last
  // index whose sample is <= x, or, when samples equal x, the middle of
  // their run (the lower middle for an even run; the run is never taken
  // below index 2).
  int LocateSample(double x) const;
  // 1 / gap / (N - 1) inside the samples, 1e6 in a gap of equal samples, 0
  // outside S[1]..S[N).
  double Density(double x) const override;
  // 0 below S[1], 1/N at S[1] rising linearly to (k+1)/N at S[k+1], 1 from
  // S[N] on.
  double DirectDistribution(double x) const override;
  // Interpolated order statistics: t = (N - 1)·p, S[t + 1] interpolated
  // (extrapolated below S[1] for -1 < t < 0); S[1] for t <= -1 and S[N] for
  // t >= N - 1 (infinite p included). A NaN p is the range error.
  double Quantile(double p) override;

 private:
  friend class DeformerRow;
  // Over a view of a model's row: no source of its own until a draw needs
  // one, seed 0, as the model's readers create their deformers. An ordered
  // row (see DeformerRow::Make) is not sorted again.
  Tf_ddp_VectDeMuestras(TVectR* row, bool ordered);
};

// The deformers of one series: the samples of all its steps in one block of
// Length() rows of SampleCount() + 1 doubles each (element 0, then elements
// 1..N, ascending once the step is made), with a sample vector per step, a
// view of its row, in the same block. So a series costs one allocation and
// one free, whatever its steps. Moving a row moves the block's ownership;
// nothing in the block moves. A deformer made on its own, with its own
// samples, may be adopted into a step instead.
//
// A step's deformer object is made only when something asks for it (a
// draw, a distribution function): reading the samples needs none. The
// objects of a row live in a second block, made at the first request; a
// request from several threads at once makes each object once.
//
// What lets the row free its blocks without running the destructors of the
// deformers it made: a made deformer owns nothing unless a draw created a
// source. Its samples and their vector are views of the block, and its
// source is only pending until something asks for it (a draw, a reseeding
// with INT_MIN, Source()); the base destructor would otherwise just clear
// this thread's CurrentDistribution, which the row does itself. Every
// source created that late counts in Tf_ddp::SourcesCreatedLate, so a row
// without adopted deformers that finds the count unchanged since it was
// made knows none of its deformers holds one; the count is process-wide,
// so a source created for any other distribution only sends the row the
// long way, step by step. The friend declarations give the row that count
// and the constructor over a row.
class DeformerRow {
 public:
  // What a read-only row gives for a step: its samples, read from the
  // block, and its deformer, made when it is asked for. row[j]->Samples is
  // the step's ascending sample vector (nullptr while the step is not
  // made); *row[j], or row[j] taken as a deformer pointer, is its deformer
  // (nullptr while not made).
  class Step {
   public:
    const TVectR* const Samples;
    const Step* operator->() const noexcept { return this; }
    operator const Tf_ddp_VectDeMuestras*() const { return row_->Deformer(j_); }
    const Tf_ddp_VectDeMuestras& operator*() const { return *row_->Deformer(j_); }

   private:
    friend class DeformerRow;
    Step(const TVectR* samples, const DeformerRow* row, int j) noexcept
        : Samples(samples), row_(row), j_(j) {}
    const DeformerRow* row_;
    int j_;
  };

  DeformerRow() noexcept;
  // Room for steps rows of samples samples; no step is made yet, and the
  // rows hold nothing defined until written. Negative sizes are the range
  // error; a block beyond the address space, the integer-overflow error.
  DeformerRow(int steps, int samples);
  DeformerRow(DeformerRow&& other) noexcept;
  DeformerRow& operator=(DeformerRow&& other) noexcept;
  ~DeformerRow();

  int Length() const noexcept { return steps_; }
  int SampleCount() const noexcept { return samples_; }

  // The SampleCount() + 1 doubles of step j, element 0 first: elements
  // 1..N are to be written before Make(j). Unchecked.
  double* Row(int j) noexcept { return Samples() + static_cast<std::size_t>(j) * Stride(); }
  // Makes step j over its row: element 0 := 0.0, the samples sorted
  // ascending in place, its sample vector a view of the row. Once per step;
  // different steps may be made on different threads at once. A caller that
  // knows the samples ascending, with equal samples equal in every bit, says
  // so (ordered): the sort would leave such a row exactly as it is, and is
  // skipped. A row of no samples makes no step: the range error.
  void Make(int j, bool ordered = false);

  // Puts a deformer made on its own into step j, in place of the step's
  // own; the row frees it. j outside 0..Length()-1 is the range error.
  void Adopt(int j, std::unique_ptr<Tf_ddp_VectDeMuestras> deformer);

  // Step j's deformer, made now if it was not; nullptr while the step is
  // not made. j outside 0..Length()-1 is the range error.
  Tf_ddp_VectDeMuestras* operator[](int j) {
    if (j < 0 || j >= steps_) throw RangeError();
    return Deformer(j);
  }
  // Step j's samples and, when asked for, its deformer (Step). j outside
  // 0..Length()-1 is the range error.
  Step operator[](int j) const {
    if (j < 0 || j >= steps_) throw RangeError();
    return Step(StepSamples(j), this, j);
  }

  // The block of samples: step j's row starts at SampleData() + j *
  // (SampleCount() + 1).
  const double* SampleData() const noexcept { return Samples(); }
  // Whether step j's deformer object exists (made or adopted), unchecked.
  bool HasDeformerObject(int j) const noexcept;

 private:
  struct Objects;

  std::size_t Stride() const noexcept { return static_cast<std::size_t>(samples_) + 1; }
  std::size_t Steps() const noexcept { return static_cast<std::size_t>(steps_); }
  double* Samples() const noexcept { return reinterpret_cast<double*>(storage_.get()); }
  std::byte* VectorAt(int j) const noexcept {
    return storage_.get() + Steps() * Stride() * sizeof(double) +
           static_cast<std::size_t>(j) * sizeof(TVectR);
  }
  // Per step: 1 once made.
  unsigned char* MadeFlags() const noexcept {
    return reinterpret_cast<unsigned char*>(VectorAt(steps_));
  }
  const TVectR* StepSamples(int j) const noexcept;
  Tf_ddp_VectDeMuestras* Deformer(int j) const;
  Objects& TheObjects() const;
  void Unmake(Objects& o, int j) noexcept;
  void Release() noexcept;

  // Samples, their vectors, then a made flag per step; a spare block of a
  // freed row where one fits.
  SpareBlock storage_;
  int steps_ = 0;
  int samples_ = 0;
  int adopted_ = 0;
  unsigned long long sourcesAtStart_ = 0;
  // The deformer objects, made at the first request (under one lock of
  // the process: requests are rare, and the objects are read lock-free).
  mutable std::atomic<Objects*> objects_{nullptr};
};

// The uniform distribution on [0, 1) and the random number generator:
// Knuth's subtractive method with a lag table of 55 integers, modulus
// 1000000000 and seed constant 161803398.
//
// A negative Seed makes the next draw initialise the table from it; the
// generator then stores the seed's absolute value and continues. Seed 0
// (from Create or SetSeed) starts the sequence that the same initialisation
// gives for the seed value 0 (its first table value is 161803398) at the
// next draw, instead of drawing 0.0 forever from an empty table. So for
// every seed s, SetSeed(s) restarts the sequence of Create(s) at the next
// draw.
class TMadreUniforme final : public Tf_ddp {
 public:
  explicit TMadreUniforme(int seed);

  // 1.0 on [0, 1) (and for a NaN x), else 0.0.
  double Density(double x) const override;
  // 0 below 0, 1 from 1 on, x between.
  double Distribution(double x) override;
  double DirectDistribution(double x) const override;
  double IncrementalDistribution(double x) override;
  // 0 below 0, 1 from 1 on, p between.
  double Quantile(double p) override;
  // The next number: a multiple of 1e-9 in 0..0.999999999 (the integer
  // state value divided by 1e9, correctly rounded). A Seed of INT_MIN
  // cannot be negated: the integer-overflow error.
  double Draw() override;
  void SetSeed(int s) override;

  int NextIndex = 0;
  int LagIndex = 0;
  // Indices 1..55 (0 unused).
  std::array<int, 56> State{};

 private:
  // Set by SetSeed: a Seed of 0 starts its sequence at the next draw.
  bool restart_ = false;
};

}  // namespace borx
