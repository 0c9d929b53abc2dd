/*
 * Opens a path once, takes the file's identity, size and times from the descriptor, and reads
 * through that descriptor, in sequence or at given offsets. Both read loops look at the stop flag
 * before each try and go round again after EINTR or EAGAIN. The state kept from the opening is
 * what later checks compare with the file the path names now.
 */
#include "platform/filereader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/errors.hpp"
#include "platform/safefile.hpp"

namespace borx {

namespace {
constexpr const char* kCannotOpen = N_("Cannot open file \"%1$s\": %2$s");
constexpr const char* kReadError = N_("Read error on file \"%1$s\": %2$s");
}  // namespace

namespace {

std::atomic<PathLookupHook> g_lookup{nullptr};

FileState StateFrom(const struct stat& st) {
  // st_size is signed: a negative one would become a huge size_t, so it counts as 0.
  return {{st.st_dev, st.st_ino}, st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0,
          st.st_mtim.tv_sec,      st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec,      st.st_ctim.tv_nsec};
}

}  // namespace

FileReader::FileReader(const std::string& path, const std::atomic<bool>* stop)
    : path_(path), stop_(stop) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, and nothing could
  // stop that wait. A regular file ignores the flag.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw FileError(kCannotOpen, path, errno);
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
    // Taken before close, which may change errno. For a folder fstat has succeeded and errno says
    // nothing, hence EISDIR. The destructor does not run when a constructor throws, so the
    // descriptor is closed here.
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd_);
    throw FileError(kCannotOpen, path, err);
  }
  regular_ = S_ISREG(st.st_mode);
  state_ = StateFrom(st);
  if (!regular_) state_.Size = 0;
}

FileReader::~FileReader() { ::close(fd_); }

std::size_t FileReader::Read(void* data, std::size_t size) {
  for (;;) {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) throw ReadStopped();
    // A FIFO that no writer has opened yet reads as its end: wait for one.
    if (!regular_ && !Ready()) continue;
    const ssize_t n = ::read(fd_, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    // EAGAIN can follow a successful Ready when another reader took the bytes first; the loop then
    // waits again.
    if (errno != EINTR && errno != EAGAIN) throw FileError(kReadError, path_, errno);
  }
}

std::size_t FileReader::ReadAt(void* data, std::size_t size, std::size_t offset) const {
  std::size_t got = 0;
  // A short read goes on from where it ended: 4096 bytes wanted at offset 1000, with 1000 got,
  // next asks for 3096 at 2000.
  while (got < size) {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) throw ReadStopped();
    if (const int err = InjectedFileFault("read at")) throw FileError(kReadError, path_, err);
    const ssize_t n =
        ::pread(fd_, static_cast<char*>(data) + got, size - got, static_cast<off_t>(offset + got));
    if (n == 0) break;
    if (n > 0)
      got += static_cast<std::size_t>(n);
    else if (errno != EINTR && errno != EAGAIN)
      throw FileError(kReadError, path_, errno);
  }
  return got;
}

bool FileReader::Ready() const {
  pollfd p{fd_, POLLIN, 0};
  const int n = ::poll(&p, 1, kStopLatencyMs);
  if (n < 0 && errno != EINTR) throw FileError(kReadError, path_, errno);
  // A hang-up or an error also counts as ready, so that the read itself reports the end or the
  // failure; a signal or a timeout counts as not ready.
  return n > 0;
}

bool FileReader::IsSameFile(const std::string& path) const {
  // A path that names nothing gives an empty optional, which equals no identity.
  return IdentityOf(path) == state_.Identity;
}

void SetPathLookupHook(PathLookupHook hook) noexcept { g_lookup.store(hook); }

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  const PathLookupHook lookup = g_lookup.load(std::memory_order_relaxed);
  struct stat st {};
  // stat follows symbolic links, so a link and its target have one identity.
  if (::stat((lookup != nullptr ? lookup(path) : path).c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// Unlike IdentityOf, this does not ask the lookup hook.
std::optional<FileState> StateOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return StateFrom(st);
}

bool FileReader::ChangedSinceOpened(FileState& now) const {
  // Set before the first return, so that now is filled in whatever the answer.
  now = state_;
  if (!regular_) return false;
  struct stat st {};
  // A file removed since (its path names nothing) is still the one open.
  if (::stat(path_.c_str(), &st) != 0 && ::fstat(fd_, &st) != 0) return false;
  now = StateFrom(st);
  // The identity is compared too: another file under the same name is a change even with equal
  // size and times.
  return now != state_;
}

int ReadAccessError(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  // Must come before access, which grants R_OK on a readable folder.
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (::access(path.c_str(), R_OK) != 0) return errno;
  return 0;
}

}  // namespace borx
