/*
 * Two threads and the caller pass each model along through its slot. LoadAll loads and accepts
 * model i and counts it in loaded_; KeepAll takes it out, keeps it and calls Finish; Wait, on the
 * calling thread, returns once the slot is Ready. After writing a model the caller calls Done,
 * which moves writing_ on and lets LoadAll go further. mutex_ guards the slots and counters, and
 * changed_ wakes whoever waits on them.
 */
#include "report/loadahead.hpp"

#include <utility>

#include "platform/process.hpp"

namespace borx {

LoadAhead::LoadAhead(int models, ReportModels& caller, Hooks hooks)
    : caller_(caller), hooks_(std::move(hooks)), slots_(static_cast<std::size_t>(models)) {}

LoadAhead::~LoadAhead() {
  // Taking the mutex once after setting stop_ keeps the wake-up from being lost: a loader that has
  // just read false is already waiting by the time the lock is had.
  stop_ = true;
  { const std::lock_guard lock(mutex_); }
  changed_.notify_all();
  // The loading thread is joined first: its end clears loading_, without which KeepAll would wait
  // for ever.
  if (thread_.joinable()) thread_.join();
  // The models loaded are kept still, in order.
  if (keeper_.joinable()) keeper_.join();
}

std::string LoadAhead::Start() {
  // Without a keeping thread each model is kept where it loads.
  if (!StartThread(keeper_, [this] { KeepAll(); }).empty()) keeper_ = std::thread();
  // keeper_ is settled before this thread starts, since Load reads it there without the lock.
  std::string reason = StartThread(thread_, [this] { LoadAll(); });
  if (!reason.empty()) {
    {
      // With no loading thread this lets KeepAll return; Wait then loads each model itself.
      const std::lock_guard lock(mutex_);
      loading_ = false;
    }
    changed_.notify_all();
  }
  return reason;
}

void LoadAhead::KeepAll() {
  for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
    Result r;
    {
      std::unique_lock lock(mutex_);
      // Models already loaded are still taken after loading ends: with loaded_ at 3, i = 2 goes on
      // and i = 3 returns.
      changed_.wait(lock, [&] { return loaded_ > i || !loading_; });
      if (loaded_ <= i) return;
      r = std::move(slots_[static_cast<std::size_t>(i)].Loaded);
    }
    Keep(i, r);
    Finish(i, std::move(r));
  }
}

void LoadAhead::Keep(int i, Result& r) {
  if (!r.Model || r.Failure) return;
  try {
    caller_.Keep(i, *r.Model);
  } catch (...) {
    r.Failure = std::current_exception();
  }
}

void LoadAhead::Finish(int i, Result r) {
  {
    const std::lock_guard lock(mutex_);
    Slot& slot = slots_[static_cast<std::size_t>(i)];
    slot.Loaded = std::move(r);
    slot.Ready = true;
  }
  changed_.notify_all();
  if (hooks_.Ready) hooks_.Ready(i);
}

void LoadAhead::LoadAll() {
  for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
    {
      std::unique_lock lock(mutex_);
      // With writing_ at 0, models 0 to kModelsAhead may load; each Done admits one more.
      changed_.wait(lock, [&] { return stop_ || i <= writing_ + kModelsAhead; });
      if (stop_) break;
    }
    Load(i, false);
  }
  {
    const std::lock_guard lock(mutex_);
    loading_ = false;
  }
  changed_.notify_all();
}

// Loads model i, here on the loading thread or, inline, on the calling
// thread, which then tells the progress itself.
void LoadAhead::Load(int i, bool isInline) {
  Slot& slot = slots_[static_cast<std::size_t>(i)];
  Result r;
  LoadOptions report;
  report.Progress = [&](int percent) {
    if (isInline) return caller_.Loading(i, percent);
    {
      const std::lock_guard lock(mutex_);
      slot.Percent = percent;
    }
    changed_.notify_all();
  };
  report.Stop = &stop_;
  if (hooks_.SeriesRead)
    report.SeriesRead = [&](int series, int count, const std::string& name,
                            const DeformerRow& deformers) {
      hooks_.SeriesRead(i, series, count, name, deformers);
    };
  if (hooks_.Abandoned) report.Abandoned = [&] { hooks_.Abandoned(i); };
  try {
    // The model is stored before Accept runs, so one refused by an exception stays in the result
    // beside its failure.
    r.Model = caller_.Load(i, report);
    caller_.Accept(i, *r.Model);
  } catch (...) {
    r.Failure = std::current_exception();
  }
  // The keeping thread keeps it while the next model loads.
  if (!isInline && keeper_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      slot.Loaded = std::move(r);
      ++loaded_;
    }
    changed_.notify_all();
    return;
  }
  Keep(i, r);
  Finish(i, std::move(r));
}

const LoadAhead::Result* LoadAhead::Ready(int i) {
  const std::lock_guard lock(mutex_);
  const Slot& slot = slots_[static_cast<std::size_t>(i)];
  return slot.Ready ? &slot.Loaded : nullptr;
}

const LoadAhead::Result& LoadAhead::Wait(int i) {
  Slot& slot = slots_[static_cast<std::size_t>(i)];
  std::unique_lock lock(mutex_);
  if (!slot.Ready && !thread_.joinable()) {
    lock.unlock();
    Load(i, true);
    lock.lock();
  }
  // Percentages can be skipped: if the loader passes 11 and 12 while Loading hears 10, 12 is told
  // next. The lock is dropped for that call so that loading goes on.
  for (int told = -1; !slot.Ready;) {
    changed_.wait(lock, [&] { return slot.Ready || slot.Percent != told; });
    if (slot.Ready) continue;
    told = slot.Percent;
    lock.unlock();
    caller_.Loading(i, told);
    lock.lock();
  }
  return slot.Loaded;
}

// Only the model leaves: Ready(i) still gives a result afterwards, with a null Model.
std::unique_ptr<TModeloSintetizadorBORX> LoadAhead::Take(int i) {
  const std::lock_guard lock(mutex_);
  return std::move(slots_[static_cast<std::size_t>(i)].Loaded.Model);
}

void LoadAhead::Done() {
  {
    const std::lock_guard lock(mutex_);
    ++writing_;
  }
  changed_.notify_all();
}

}  // namespace borx
