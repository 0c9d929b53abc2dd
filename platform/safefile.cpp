#include "platform/safefile.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include "platform/errors.hpp"

namespace borx {

namespace {
constexpr const char* kCannotCreate = N_("Cannot create file \"%1$s\": %2$s");
constexpr const char* kCannotReplace = N_("Cannot replace file \"%1$s\": %2$s");
constexpr const char* kCannotWrite = N_("Cannot write file \"%1$s\": %2$s");
}  // namespace

namespace {

constexpr std::size_t kBuffer = 1 << 20;
// Blocks of this size or more are written as they come.
constexpr std::size_t kDirect = 64 << 10;
// The buffer starts at this size and doubles up to kBuffer as the file
// grows: a small file does not pay for the allocation of the whole buffer.
// It is flushed only when kBuffer is full, so the writes the file gets are
// the same.
constexpr std::size_t kFirstBuffer = kDirect;
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempLetters = 6;
constexpr long long kStaleSeconds = 24 * 60 * 60;

std::atomic<FileFaultHook> g_hook{nullptr};

// The test-only policy (safefile.hpp): false wherever it is not defined.
bool UnsyncedForTests() noexcept {
  return &borx_test_unsynced_writes != nullptr && borx_test_unsynced_writes;
}

std::size_t NameStart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string FolderOf(const std::string& path) {
  const std::size_t start = NameStart(path);
  if (start == 0) return ".";
  return start == 1 ? "/" : path.substr(0, start - 1);
}

// A new temporary name beside target: its own name, cut where needed so
// that the whole stays a valid file name, then ".tmp-" and six letters.
std::string TemporaryName(const std::string& target) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  const std::size_t start = NameStart(target);
  const std::size_t keep =
      std::min(target.size() - start, std::size_t{NAME_MAX} - kTempMark.size() - kTempLetters);
  std::string name = target.substr(0, start + keep);
  name += kTempMark;
  for (std::size_t i = 0; i < kTempLetters; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// Removes the temporary files more than a day old that a killed run left in
// folder, once per folder and process.
void RemoveStaleTemporaries(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> done;
  {
    const std::lock_guard lock(mutex);
    if (!done.insert(folder).second) return;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const long long cutoff = static_cast<long long>(std::time(nullptr)) - kStaleSeconds;
  while (const dirent* e = ::readdir(dir)) {
    if (!IsTemporaryFileName(e->d_name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        static_cast<long long>(st.st_mtim.tv_sec) < cutoff)
      ::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

// An unnamed file gets its name through its /proc/self/fd link.
bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// The stop signals (FinishRenamesOnStop), and the commits whose temporary
// file has a name: the stop waits for them.
constexpr int kStopSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,
                                SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ};
std::atomic<int> g_named{0};
std::atomic<bool> g_stopping{false};

void StopWhenRenamed(int signal) {
  g_stopping = true;
  while (g_named.load() > 0) ::poll(nullptr, 0, 1);
  // The handler was reset as it was entered and the signal is not held
  // back inside it: the program stops as it would have.
  ::raise(signal);
}

// While a temporary file has a name: the stop signals wait on this thread,
// and a stop under way, which waits for the names, gets no new one.
class NamedWindow {
 public:
  NamedWindow() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int s : kStopSignals) sigaddset(&stops, s);
    ::pthread_sigmask(SIG_BLOCK, &stops, &saved_);
    ++g_named;
    if (g_stopping) {
      --g_named;
      // The program stops as soon as the names it waits for are gone.
      for (;;) ::pause();
    }
  }
  ~NamedWindow() {
    --g_named;
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  NamedWindow(const NamedWindow&) = delete;
  NamedWindow& operator=(const NamedWindow&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

void FinishRenamesOnStop() noexcept {
  for (const int s : kStopSignals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = StopWhenRenamed;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    ::sigaction(s, &action, nullptr);
  }
}

void SetFileFaultHook(FileFaultHook hook) noexcept { g_hook.store(hook); }

int InjectedFileFault(const char* step) noexcept {
  const FileFaultHook hook = g_hook.load(std::memory_order_relaxed);
  return hook != nullptr ? hook(step) : 0;
}

bool IsTemporaryFileName(std::string_view name) noexcept {
  const std::size_t tail = kTempMark.size() + kTempLetters;
  if (name.size() <= tail || name.substr(name.size() - tail, kTempMark.size()) != kTempMark)
    return false;
  return std::all_of(name.end() - kTempLetters, name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

SafeFileWriter::SafeFileWriter(std::string target) : target_(std::move(target)) {
  if (const int err = InjectedFileFault("create")) Fail(kCannotCreate, err);
  const std::string folder = FolderOf(target_);
  RemoveStaleTemporaries(folder);
  // The mode is 0666 under the umask, applied by the kernel.
  const bool tryUnnamed = CanNameUnnamedFiles();
  fd_ = tryUnnamed ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
  if (fd_ >= 0) {
    unnamed_ = true;
  } else if (!tryUnnamed || errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL) {
    // No unnamed files here: this kernel or file system.
    CreateNamed();
  } else {
    Fail(kCannotCreate, errno);
  }
}

void SafeFileWriter::CreateNamed() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(target_);
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_ = std::move(name);
      return;
    }
    if (errno != EEXIST) Fail(kCannotCreate, errno);
  }
  Fail(kCannotCreate, EEXIST);
}

void SafeFileWriter::NameUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(target_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_ = std::move(name);
      return;
    }
    if (errno != EEXIST) Fail(kCannotReplace, errno);
  }
  Fail(kCannotReplace, EEXIST);
}

SafeFileWriter::SafeFileWriter(SafeFileWriter&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      replaced_(std::exchange(other.replaced_, -1)),
      unnamed_(other.unnamed_),
      buf_(std::move(other.buf_)),
      capacity_(std::exchange(other.capacity_, 0)),
      used_(other.used_),
      prepared_(other.prepared_),
      committed_(std::exchange(other.committed_, true)) {
  other.temp_.clear();
}

SafeFileWriter::~SafeFileWriter() {
  if (!committed_) Discard();
  ReleaseReplaced();
}

void SafeFileWriter::ReleaseReplaced() noexcept {
  if (replaced_ >= 0) {
    ::close(replaced_);
    replaced_ = -1;
  }
}

void SafeFileWriter::Discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);  // an unnamed file vanishes with it
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

void SafeFileWriter::Fail(const char* key, int err) {
  Discard();
  InOutError e = FileError(key, target_, err);
  e.SetLocation(target_, 0);
  throw e;
}

void SafeFileWriter::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    if (const int err = InjectedFileFault("write")) Fail(kCannotWrite, err);
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(kCannotWrite, errno);
    }
    if (n == 0) Fail(kCannotWrite, EIO);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void SafeFileWriter::Flush() {
  if (used_ == 0) return;
  WriteAll(buf_.get(), used_);
  used_ = 0;
}

void SafeFileWriter::Grow(std::size_t need) {
  std::size_t grown = capacity_ == 0 ? kFirstBuffer : capacity_;
  while (grown < need && grown < kBuffer) grown *= 2;
  grown = std::min(grown, kBuffer);
  auto bigger = std::make_unique_for_overwrite<char[]>(grown);
  if (used_ > 0) std::memcpy(bigger.get(), buf_.get(), used_);
  buf_ = std::move(bigger);
  capacity_ = grown;
}

void SafeFileWriter::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  if (size >= kDirect) {
    // A whole image, say: no copy, and no buffer for a file written at once.
    Flush();
    WriteAll(p, size);
    return;
  }
  if (used_ + size > capacity_) {
    if (capacity_ < kBuffer) Grow(used_ + size);
    if (used_ + size > capacity_) Flush();
  }
  std::memcpy(buf_.get() + used_, p, size);
  used_ += size;
}

void SafeFileWriter::Prepare() {
  if (prepared_) return;
  Flush();
  if (!UnsyncedForTests()) {
    if (const int err = InjectedFileFault("sync")) Fail(kCannotWrite, err);
    if (::fsync(fd_) != 0) Fail(kCannotWrite, errno);
  }
  if (!unnamed_) {
    // An unnamed file stays open until it has a name.
    const int fd = fd_;
    fd_ = -1;
    if (const int err = InjectedFileFault("close")) {
      ::close(fd);
      Fail(kCannotWrite, err);
    }
    if (::close(fd) != 0) Fail(kCannotWrite, errno);
  }
  buf_.reset();
  capacity_ = 0;
  prepared_ = true;
}

void SafeFileWriter::Commit() { CommitIf(nullptr); }

bool SafeFileWriter::CommitIf(const std::function<bool()>& keep) {
  Prepare();
  // An unnamed file's name lives from its link to its rename (or its
  // removal), which a stop waits for.
  std::optional<NamedWindow> named;
  if (unnamed_) {
    named.emplace();
    // The name lives only until the rename below.
    if (const int err = InjectedFileFault("link")) Fail(kCannotReplace, err);
    NameUnnamed();
  }
  if (const int err = InjectedFileFault("rename")) Fail(kCannotReplace, err);
  if (keep && !keep()) {
    Discard();
    return false;
  }
  // Held open, the file the rename replaces is not freed inside it. Only
  // a speed-up: when it cannot be opened (there is none), nothing is held.
  replaced_ = ::open(target_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ReleaseReplaced();
    Fail(kCannotReplace, err);
  }
  temp_.clear();
  if (fd_ >= 0) {
    // Synced and in place: closing it can lose nothing.
    ::close(fd_);
    fd_ = -1;
  }
  committed_ = true;
  return true;
}

void WriteFileSafely(const std::string& target, std::string_view bytes) {
  SafeFileWriter w(target);
  w.Write(bytes);
  w.Commit();
}

}  // namespace borx
