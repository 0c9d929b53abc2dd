// A small pool of worker threads for the loaders and the report: tasks are
// submitted in order and run on the workers; Submit blocks while too many
// are waiting, so a producer cannot run arbitrarily far ahead. A thread
// that cannot be started (a limit of memory or of processes) means fewer
// workers, down to none: then Submit runs every task itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace borx {

// Starts thread running fn: empty, or, when the system cannot start one,
// why not (UTF-8), thread left without one.
std::string StartThread(std::thread& thread, std::function<void()> fn);
// The same for a thread that first runs setUp (which must not throw),
// needing setUpRoom bytes of address space for it beyond its stack: the
// thread starts only while that room is there besides the room of the
// threads running and of every set-up not yet done, which holds it until
// setUp returns.
std::string StartThread(std::thread& thread, std::function<void()> setUp, std::size_t setUpRoom,
                        std::function<void()> fn);

// Fewer threads started than asked for: how many, and why no more (the
// system's own text, UTF-8).
struct ThreadShortfall {
  int Started = 0;
  int Wanted = 0;
  std::string Reason;
};

// Fault injection for tests: called before each thread start; a nonzero
// errno value makes that start fail with it. nullptr (the default)
// injects nothing.
using ThreadStartHook = int (*)();
void SetThreadStartHook(ThreadStartHook hook) noexcept;

class WorkQueue {
 public:
  // threads < 2 runs every task inline, in Submit.
  explicit WorkQueue(int threads);
  // At least one worker (if one can be started), each of which runs
  // onStart (which must not throw) before its first task: threads that set
  // up what their tasks need, in onStartRoom bytes each (StartThread).
  WorkQueue(int threads, std::function<void()> onStart, std::size_t onStartRoom = 0);
  // Waits for the tasks still pending.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Tasks must not throw: they keep their own failures. A task runs under
  // the format settings the submitting thread had at Submit.
  void Submit(std::function<void()> task);
  // Returns once every submitted task has finished.
  void Wait();
  bool Inline() const noexcept { return Threads() == 0; }
  // The workers started (0 when every task runs inline).
  int Threads() const noexcept { return started_.load(std::memory_order_acquire); }
  // More workers, up to threads in all, each set up as the first ones
  // (within the room of each); a queue that runs its tasks inline stays
  // so. Called by the queue's owner, while other threads may submit.
  void Grow(int threads);
  // Fewer threads started than asked for, or nothing when every one was.
  std::optional<ThreadShortfall> Shortfall() const {
    if (reason_.empty()) return std::nullopt;
    return ThreadShortfall{Threads(), wanted_, reason_};
  }

  // The number of cores, at least 1.
  static int Cores() noexcept;

 private:
  void Work();
  void Start(int threads);

  std::mutex mutex_;
  std::condition_variable ready_;  // a task is queued, or the queue stops
  std::condition_variable room_;   // the queue has room for another task
  std::condition_variable idle_;   // no task is queued or running
  std::deque<std::function<void()>> tasks_;
  int running_ = 0;
  std::size_t limit_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::atomic<int> started_{0};  // workers_.size(), read by the submitting threads
  std::function<void()> onStart_;
  std::size_t onStartRoom_ = 0;
  int wanted_ = 0;
  std::string reason_;
};

}  // namespace borx
