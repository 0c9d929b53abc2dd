/*
 * Asks the system about stderr and lifts the soft open-file limit, ignoring failure, so callers
 * simply carry on.
 */
#include "platform/process.hpp"

#include <sys/resource.h>
#include <unistd.h>

namespace borx {

bool StderrIsTerminal() noexcept { return ::isatty(2) != 0; }

void RaiseOpenFileLimit() noexcept {
  struct rlimit rl {};
  if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
    rl.rlim_cur = rl.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &rl);
  }
}

}  // namespace borx
