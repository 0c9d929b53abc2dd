// A small pool of worker threads for the loaders and the report: tasks are
// submitted in order and run on the workers; Submit blocks while too many
// are waiting, so a producer cannot run arbitrarily far ahead.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace borx {

class WorkQueue {
 public:
  // threads < 2 runs every task inline, in Submit.
  explicit WorkQueue(int threads);
  // Waits for the tasks still pending.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Tasks must not throw: they keep their own failures. A task runs under
  // the format settings the submitting thread had at Submit.
  void Submit(std::function<void()> task);
  // Returns once every submitted task has finished.
  void Wait();
  bool Inline() const noexcept { return workers_.empty(); }

  // The number of cores, at least 1.
  static int Cores() noexcept;

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable ready_;  // a task is queued, or the queue stops
  std::condition_variable room_;   // the queue has room for another task
  std::condition_variable idle_;   // no task is queued or running
  std::deque<std::function<void()>> tasks_;
  int running_ = 0;
  std::size_t limit_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace borx
