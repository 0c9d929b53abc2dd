#include "platform/workqueue.hpp"

#include <sched.h>

#include <algorithm>
#include <utility>

#include "platform/formatsettings.hpp"

namespace borx {

int WorkQueue::Cores() noexcept {
  // The cores this process may run on (taskset, a container's CPU set), not
  // all the machine has.
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

WorkQueue::WorkQueue(int threads) {
  if (threads < 2) return;
  limit_ = 2 * static_cast<std::size_t>(threads);
  workers_.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

WorkQueue::~WorkQueue() {
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& w : workers_) w.join();
}

void WorkQueue::Submit(std::function<void()> task) {
  if (workers_.empty()) {
    task();
    return;
  }
  // The worker reads and writes numbers as the submitting thread does.
  auto underFormat = [format = CurrentFormat(), task = std::move(task)] {
    FormatSettings& current = CurrentFormat();
    const FormatSettings saved = std::exchange(current, format);
    task();
    current = saved;
  };
  {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return tasks_.size() < limit_; });
    tasks_.push_back(std::move(underFormat));
  }
  // One task wakes one worker; waking them all at every change only makes
  // them fight for the lock.
  ready_.notify_one();
}

void WorkQueue::Wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
}

void WorkQueue::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    ++running_;
    lock.unlock();
    room_.notify_one();
    task();
    task = nullptr;  // the task's captures go before the queue counts it done
    lock.lock();
    --running_;
    if (running_ == 0 && tasks_.empty()) idle_.notify_all();
  }
}

}  // namespace borx
