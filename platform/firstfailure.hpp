// The failure to report from work spread over several threads: the one met
// first in the input's order (its line, its byte offset), as a reading one
// item after the other would have met it.
#pragma once

#include <climits>
#include <exception>
#include <mutex>

namespace borx {

class FirstFailure {
 public:
  // Keeps the exception being handled if it lies before the one kept;
  // called from a catch block.
  void Record(long long position) noexcept {
    std::lock_guard lock(mutex_);
    if (position < position_) {
      position_ = position;
      failure_ = std::current_exception();
    }
  }
  // Raises the kept failure, if any. Call once the work has finished.
  void Rethrow() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::mutex mutex_;
  long long position_ = LLONG_MAX;
  std::exception_ptr failure_;
};

}  // namespace borx
