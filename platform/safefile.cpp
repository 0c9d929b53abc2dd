#include "platform/safefile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/cp1252.hpp"
#include "platform/errors.hpp"

namespace borx {

namespace {

constexpr std::size_t kBuffer = 1 << 20;

std::atomic<FileFaultHook> g_hook{nullptr};

// errno of an injected fault at this step, or 0.
int Injected(const char* step) {
  const FileFaultHook hook = g_hook.load(std::memory_order_relaxed);
  return hook != nullptr ? hook(step) : 0;
}

mode_t FileMode() {
  // New files get the usual mode under the process umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) noexcept { g_hook.store(hook); }

SafeFileWriter::SafeFileWriter(std::string target) : target_(std::move(target)) {
  std::string tmpl = target_ + ".tmp-XXXXXX";
  if (const int err = Injected("create")) Fail("Cannot create file", err);
  fd_ = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd_ < 0) Fail("Cannot create file", errno);
  temp_ = tmpl;
  ::fchmod(fd_, FileMode());
  buf_ = std::make_unique_for_overwrite<char[]>(kBuffer);
}

SafeFileWriter::SafeFileWriter(SafeFileWriter&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      buf_(std::move(other.buf_)),
      used_(other.used_),
      prepared_(other.prepared_),
      committed_(std::exchange(other.committed_, true)) {
  other.temp_.clear();
}

SafeFileWriter::~SafeFileWriter() {
  if (!committed_) Discard();
}

void SafeFileWriter::Discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

void SafeFileWriter::Fail(const char* what, int err) {
  Discard();
  std::string msg = what;
  msg += " \"";
  msg += Utf8ToCp1252(target_);
  msg += "\": ";
  msg += Utf8ToCp1252(std::strerror(err));
  InOutError e(std::move(msg));
  e.SetLocation(target_, 0);
  throw e;
}

void SafeFileWriter::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    if (const int err = Injected("write")) Fail("Cannot write file", err);
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write file", errno);
    }
    if (n == 0) Fail("Cannot write file", EIO);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void SafeFileWriter::Flush() {
  WriteAll(buf_.get(), used_);
  used_ = 0;
}

void SafeFileWriter::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  if (used_ + size <= kBuffer) {
    std::memcpy(buf_.get() + used_, p, size);
    used_ += size;
    return;
  }
  Flush();
  if (size >= kBuffer) {
    WriteAll(p, size);
  } else {
    std::memcpy(buf_.get(), p, size);
    used_ = size;
  }
}

void SafeFileWriter::Prepare() {
  if (prepared_) return;
  Flush();
  if (const int err = Injected("sync")) Fail("Cannot write file", err);
  if (::fsync(fd_) != 0) Fail("Cannot write file", errno);
  const int fd = fd_;
  fd_ = -1;
  if (const int err = Injected("close")) {
    ::close(fd);
    Fail("Cannot write file", err);
  }
  if (::close(fd) != 0) Fail("Cannot write file", errno);
  buf_.reset();
  prepared_ = true;
}

void SafeFileWriter::Commit() {
  Prepare();
  if (const int err = Injected("rename")) Fail("Cannot replace file", err);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail("Cannot replace file", errno);
  temp_.clear();
  committed_ = true;
}

void WriteFileSafely(const std::string& target, std::string_view bytes) {
  SafeFileWriter w(target);
  w.Write(bytes);
  w.Commit();
}

}  // namespace borx
