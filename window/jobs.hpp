// The window's background jobs: one at a time, each run off the
// user-interface thread, its result handed back to that thread, and
// dropped once the runner is stopped (the window closed).
#pragma once

#include <QObject>
#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <thread>

namespace borx {

class JobRunner {
 public:
  // Results arrive on the thread that makes the runner. noThread is told
  // why a job had to run on the calling thread (UTF-8), before it runs.
  explicit JobRunner(std::function<void(const std::string&)> noThread);
  // Stops and waits for the job still running.
  ~JobRunner();
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // Runs work on a thread of its own, under this thread's format settings,
  // after the job before it has ended; then done, on this thread, with what
  // work threw (or nothing). Without a thread work runs here, in Start;
  // done still comes later, from the event loop.
  void Start(std::function<void()> work, std::function<void(std::exception_ptr)> done);
  // Runs fn on this thread, from any thread, unless stopped by then.
  void Post(std::function<void()> fn);

  // From now on nothing more is posted or run: a result still to come is
  // dropped. The job is not waited for.
  void Stop() noexcept { stop_ = true; }
  bool Stopped() const noexcept { return stop_; }
  // For the job's own checks: true once stopped.
  const std::atomic<bool>* StopFlag() const noexcept { return &stop_; }

 private:
  std::function<void(const std::string&)> noThread_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // What the results are posted to; events still queued go with it.
  QObject receiver_;
};

}  // namespace borx
