#include "platform/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace borx {

namespace {
bool g_stdoutClosed = false;
}  // namespace

void OpenNullOverClosedStandardDescriptors() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is fd: those below it are open. Reading the
    // standard input and writing the standard output fail then; what is
    // said on the standard error is dropped.
    const int opened = ::open("/dev/null", (fd == 1 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened >= 0 && opened != fd) ::close(opened);
    if (fd == 1) g_stdoutClosed = true;
  }
}

bool StandardOutputWasClosed() noexcept { return g_stdoutClosed; }

bool StderrIsTerminal() noexcept { return ::isatty(2) != 0; }

void RaiseOpenFileLimit() noexcept {
  struct rlimit rl {};
  if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
    rl.rlim_cur = rl.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &rl);
  }
}

int OpenableFiles() noexcept {
  struct rlimit rl {};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return INT_MAX;
  const long long limit = static_cast<long long>(std::min<rlim_t>(rl.rlim_cur, INT_MAX));
  // Without /proc, the standard streams are all that is known to be open.
  long long open = 3;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    open = -1;  // the folder's own descriptor
    while (const dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') ++open;
    ::closedir(dir);
  }
  return static_cast<int>(std::max(0LL, limit - open));
}

bool AddressSpaceLimited() noexcept {
  rlimit limit{};
  return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

std::size_t PhysicalMemoryBytes() noexcept {
  const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(size)
                               : 0;
}

void AdviseHugePages(void* block, std::size_t bytes) noexcept {
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (begin + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePageBytes - 1);
  if (first >= last) return;
#ifdef MADV_HUGEPAGE
  // Advice only: a kernel without huge pages refuses it, and the pages stay small.
  static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
#endif
}

}  // namespace borx
