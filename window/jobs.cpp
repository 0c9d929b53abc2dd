#include "window/jobs.hpp"

#include <QMetaObject>
#include <utility>

#include "platform/formatsettings.hpp"
#include "platform/workqueue.hpp"

namespace borx {

JobRunner::JobRunner(std::function<void(const std::string&)> noThread)
    : noThread_(std::move(noThread)) {}

JobRunner::~JobRunner() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void JobRunner::Post(std::function<void()> fn) {
  if (stop_) return;
  // Checked again where it runs: the stop may come while it waits.
  QMetaObject::invokeMethod(
      &receiver_,
      [this, fn = std::move(fn)] {
        if (!stop_) fn();
      },
      Qt::QueuedConnection);
}

void JobRunner::Start(std::function<void()> work, std::function<void(std::exception_ptr)> done) {
  if (thread_.joinable()) thread_.join();
  auto job = [this, work = std::move(work), done = std::move(done)] {
    std::exception_ptr failure;
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    Post([done, failure] { done(failure); });
  };
  // The worker formats numbers as this thread does.
  const std::string failed = StartThread(thread_, [job, format = CurrentFormat()] {
    CurrentFormat() = format;
    job();
  });
  if (failed.empty()) return;
  // Without a thread the job runs here, the caller waiting for it.
  if (noThread_) noThread_(failed);
  job();
}

}  // namespace borx
