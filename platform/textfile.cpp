#include "platform/textfile.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/errors.hpp"

namespace borx {

namespace {

constexpr std::size_t kBlock = 1 << 20;
// The smallest buffer: a small file is read in one block of its own size
// (plus the byte that finds its end), not of kBlock, which costs more to
// allocate and free than such a file takes to read. A file that grew since
// it was opened is still read, in blocks of this size at least.
constexpr std::size_t kSmallBlock = 64 << 10;

}  // namespace

TextFile::TextFile(const std::string& path, const std::atomic<bool>* stop) : file_(path, stop) {
  const bool regular = file_.IsRegular();
  if (regular) fileSize_ = file_.Size();
  capacity_ = regular ? std::clamp(fileSize_ + 1, kSmallBlock, kBlock) : kBlock;
  buf_ = std::make_unique_for_overwrite<char[]>(capacity_);
  if (!regular) ReadWhole();
}

void TextFile::ReadWhole() {
  // Stops early at a line longer than the limit, which ReadLine refuses
  // when it gets there: /dev/zero is not read for a gigabyte.
  std::size_t lineStart = 0;  // just after the last line end read
  for (;;) {
    if (end_ == capacity_) {
      if (capacity_ >= kMaxStreamBytes) {
        char probe;
        if (file_.Read(&probe, 1) == 0) break;
        throw FileError(N_("Cannot read \"%1$s\": %2$s"), file_.Path(),
                        MessageValue::Words(N_("it is not a regular file and holds more than "
                                               "%1$s MiB; read it from a file"),
                                            {std::to_string(kMaxStreamBytes >> 20)}),
                        EFBIG);
      }
      auto bigger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
      std::memcpy(bigger.get(), buf_.get(), end_);
      buf_ = std::move(bigger);
      capacity_ *= 2;
    }
    const std::size_t n = file_.Read(buf_.get() + end_, capacity_ - end_);
    if (n == 0) break;
    for (std::size_t i = end_ + n; i > end_; --i)
      if (buf_[i - 1] == '\n' || buf_[i - 1] == '\r') {
        lineStart = i;
        break;
      }
    end_ += n;
    if (end_ - lineStart > kMaxLineBytes) break;
  }
  atEnd_ = true;
  fileSize_ = end_;
}

void TextFile::LineTooLong() const {
  Error e(N_("Line longer than %1$s MiB"), {std::to_string(kMaxLineBytes >> 20)});
  e.SetLocation(file_.Path(), lineNumber_ + 1);
  throw e;
}

bool TextFile::Fill() {
  if (atEnd_) return false;
  if (pos_ > 0) {
    std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == capacity_) {
    // A line longer than the buffer: grow it.
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
    std::memcpy(bigger.get(), buf_.get(), end_);
    buf_ = std::move(bigger);
    capacity_ *= 2;
  }
  const std::size_t n = file_.Read(buf_.get() + end_, capacity_ - end_);
  end_ += n;
  atEnd_ = n == 0;
  return !atEnd_;
}

namespace {

// The index of the first LF or CR in base[from..avail), or avail: two
// memchr passes (the CR one only up to the LF) instead of a byte loop.
std::size_t LineEnd(const char* base, std::size_t from, std::size_t avail) noexcept {
  const char* start = base + from;
  const std::size_t rest = avail - from;
  const auto* lf = static_cast<const char*>(std::memchr(start, '\n', rest));
  const std::size_t upTo = lf != nullptr ? static_cast<std::size_t>(lf - start) : rest;
  const auto* cr = static_cast<const char*>(std::memchr(start, '\r', upTo));
  return from + (cr != nullptr ? static_cast<std::size_t>(cr - start) : upTo);
}

}  // namespace

bool TextFile::ReadLine(std::string_view& line) {
  // Offsets are relative to pos_, so they survive Fill() moving the data.
  std::size_t scanned = 0;
  for (;;) {
    const char* base = buf_.get() + pos_;
    const std::size_t avail = end_ - pos_;
    const std::size_t i = LineEnd(base, scanned, avail);
    if (i < avail) {
      const char c = base[i];
      if (c == '\r' && i + 1 == avail && !atEnd_) {
        // A CR at the end of the block may be the first half of CR LF.
        Fill();
        scanned = i;
        continue;
      }
      if (i > kMaxLineBytes) LineTooLong();
      std::size_t next = i + 1;
      if (c == '\r' && next < avail && base[next] == '\n') ++next;
      line = std::string_view(base, i);
      consumed_ += next;
      pos_ += next;
      ++lineNumber_;
      return true;
    }
    if (avail > kMaxLineBytes) LineTooLong();
    scanned = avail;
    if (!Fill()) {
      if (avail == 0) {
        // Reading past the end yields empty lines; they are counted so that
        // an error there names the line the reader was after.
        line = std::string_view();
        ++lineNumber_;
        return false;
      }
      line = std::string_view(buf_.get() + pos_, avail);
      consumed_ += avail;
      pos_ = end_;
      ++lineNumber_;
      return true;
    }
  }
}

std::string TextFile::ReadLine() {
  std::string_view v;
  ReadLine(v);
  return std::string(v);
}

bool TextFile::Eof() {
  if (pos_ < end_) return false;
  return !Fill();
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileModifiedTime(const std::string& path, FileTime& time) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  time.Seconds = static_cast<long long>(st.st_mtim.tv_sec);
  time.Nanoseconds = static_cast<int>(st.st_mtim.tv_nsec);
  return true;
}

namespace {

FileTime TimeOf(const struct timespec& t) {
  return FileTime{static_cast<long long>(t.tv_sec), static_cast<int>(t.tv_nsec)};
}

// The time of a file or link that counts: its modification time, or the
// later of that and its change time.
FileTime TimeOf(const struct stat& st, bool changes) {
  const FileTime modified = TimeOf(st.st_mtim);
  return changes ? std::max(modified, TimeOf(st.st_ctim)) : modified;
}

// Pushes the components of path onto stack, the first on top ("" and "."
// left out).
void PushComponents(std::string_view path, std::vector<std::string>& stack) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i <= path.size();) {
    const std::size_t end = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, end - i);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    i = end + 1;
  }
  stack.insert(stack.end(), parts.rbegin(), parts.rend());
}

// The folder above folder, a path without links ("" is the current one).
std::string ParentOf(const std::string& folder) {
  if (folder == "/") return folder;
  if (folder.empty() || folder == ".." || folder.ends_with("/.."))
    return folder + (folder.empty() ? ".." : "/..");
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : folder.substr(0, slash);
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + '/' + name;
}

bool ReadLink(const std::string& link, std::string& target) {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buf.size()) {
      target.assign(buf.data(), static_cast<std::size_t>(n));
      return true;
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

namespace {

// The latest time (TimeOf) of the file path ends at and of every link on
// the way there.
bool LatestTimeAlong(const std::string& path, bool changes, FileTime& time) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  time = TimeOf(st, changes);
  // The path resolved a component at a time, as the system resolves it, to
  // meet every link on the way. A path that changes meanwhile keeps what
  // was met.
  constexpr int kMaxLinks = 40;
  std::string folder = path.starts_with('/') ? "/" : "";
  std::vector<std::string> stack;
  PushComponents(path, stack);
  for (int links = 0; !stack.empty() && links <= kMaxLinks;) {
    const std::string part = std::move(stack.back());
    stack.pop_back();
    if (part == "..") {
      folder = ParentOf(folder);
      continue;
    }
    std::string next = Joined(folder, part);
    struct stat link {};
    if (::lstat(next.c_str(), &link) != 0) break;
    if (!S_ISLNK(link.st_mode)) {
      folder = std::move(next);
      continue;
    }
    ++links;
    time = std::max(time, TimeOf(link, changes));
    std::string target;
    if (!ReadLink(next, target)) break;
    if (target.starts_with('/')) folder = "/";
    PushComponents(target, stack);
  }
  return true;
}

// The folder a path without links names, or empty when it names none.
std::string Resolved(const std::string& folder) {
  char* resolved = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string s(resolved);
  std::free(resolved);  // NOLINT: realpath's own allocation
  return s;
}

}  // namespace

bool LatestModifiedTime(const std::string& path, FileTime& time) {
  return LatestTimeAlong(path, false, time);
}

bool LatestFileTime(const std::string& path, FileTime& time) {
  return LatestTimeAlong(path, true, time);
}

FileTime CurrentTime() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return TimeOf(now);
}

bool IsDeviceFolder(const std::string& folder) {
  const std::filesystem::path f(folder);
  if (f == "/dev" || f == "/dev/fd") return true;
  std::vector<std::string> parts;
  for (const auto& part : f) parts.push_back(part.string());
  return parts.size() == 4 && parts[0] == "/" && parts[1] == "proc" && parts[3] == "fd";
}

bool NamedInFolder(const std::string& path, const std::function<bool(const std::string&)>& folder) {
  // The folder of each name met, its links resolved, and the name in it: a
  // link there leads on to the name it holds.
  constexpr int kMaxLinks = 40;
  std::string p = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    const std::size_t slash = p.rfind('/');
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    // A path that ends in a folder's own name names no file in a folder.
    if (name.empty() || name == "." || name == "..") return false;
    const std::string in = Resolved(slash == std::string::npos ? ""
                                    : slash == 0               ? "/"
                                                               : p.substr(0, slash));
    if (in.empty()) return false;
    if (folder(in)) return true;
    const std::string named = Joined(in, name);
    std::string target;
    struct stat st {};
    if (::lstat(named.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !ReadLink(named, target))
      return false;
    p = target.starts_with('/') ? target : Joined(in, target);
  }
  return false;
}

bool IsDescriptorOrDevicePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec).lexically_normal();
  if (!ec && IsDeviceFolder(p.parent_path().string())) return true;
  return NamedInFolder(path, IsDeviceFolder);
}

FileTime LocalDate(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  return FileTime{static_cast<long long>(std::mktime(&tm)), 0};
}

}  // namespace borx
