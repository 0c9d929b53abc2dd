// Text files read line by line, and the file facts the model loader needs
// (existence, last-modification time).
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/filereader.hpp"

namespace borx {

// A line longer than this is refused (valid models need about 1 MiB for a
// line of 149,000 samples): a file without line ends must not grow the
// buffer until memory runs out.
inline constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;
// An input that is not a regular file (a pipe, a FIFO, a device) is read
// whole at opening, up to this many bytes.
inline constexpr std::size_t kMaxStreamBytes = std::size_t{1} << 30;

// A text file open for reading. It reads in large blocks and hands out each
// physical line without its line end (LF, CR or CR LF); the last line is
// returned even without a line end.
class TextFile {
 public:
  // Opens the file; the input/output error when it cannot be opened, or
  // when an input that is not a regular file holds more than
  // kMaxStreamBytes. Once *stop is true (stop may be nullptr), a read of
  // the file raises ReadStopped (FileReader).
  explicit TextFile(const std::string& path, const std::atomic<bool>* stop = nullptr);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Reads the next physical line into line; the view stays valid until the
  // next read or Eof(). At end of file the line is empty and the result
  // false. A read failure raises the input/output error; a line longer than
  // kMaxLineBytes the general error, with the file and the line.
  bool ReadLine(std::string_view& line);
  std::string ReadLine();
  // True when no character is left to read. It may read the next block:
  // views of earlier lines do not survive it.
  bool Eof();
  // The number of the line last read, counting the empty lines read past
  // the end of the file.
  int LineNumber() const noexcept { return lineNumber_; }
  const std::string& Path() const noexcept { return file_.Path(); }
  // Bytes of the file consumed so far and the file's size at opening (for
  // an input that is not a regular file: all it held).
  std::size_t BytesRead() const noexcept { return consumed_; }
  std::size_t FileSize() const noexcept { return fileSize_; }
  // False for a pipe, a FIFO or a device, which has no stable time.
  bool IsRegular() const noexcept { return file_.IsRegular(); }
  // Whether path names the open file itself (the same device and inode).
  bool IsSameFile(const std::string& path) const { return file_.IsSameFile(path); }
  // FileReader::ChangedSinceOpened.
  bool ChangedSinceOpened(FileState& now) const { return file_.ChangedSinceOpened(now); }
  FileState State() const noexcept { return file_.State(); }

 private:
  bool Fill();       // reads more bytes; false at end of file
  void ReadWhole();  // an input that is not a regular file
  [[noreturn]] void LineTooLong() const;

  FileReader file_;
  std::unique_ptr<char[]> buf_;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  int lineNumber_ = 0;
  std::size_t consumed_ = 0;
  std::size_t fileSize_ = 0;
};

// An instant with nanoseconds, the file system's full resolution: two file
// times compare as instants, whatever the local clock did between them (the
// hour that repeats when daylight saving ends).
struct FileTime {
  long long Seconds = 0;  // since 1970-01-01 00:00 UTC
  int Nanoseconds = 0;
  auto operator<=>(const FileTime&) const = default;
};

bool FileExists(const std::string& path);
// True for an existing regular file (after links).
bool IsRegularFile(const std::string& path);
// The file's last-modification time; false when the file does not exist.
bool FileModifiedTime(const std::string& path, FileTime& time);
// The latest modification time along path: of the file it ends at and of
// every symbolic link passed on the way there, its folders' included (a
// link switched to an older file makes the path newer); false when the
// file does not exist.
bool LatestModifiedTime(const std::string& path, FileTime& time);
// The same with the change times too: the latest of the modification and
// change times of the file and of every link on the way. A file put in
// place with an older modification time (mv, cp -p, tar x) is as new as
// the moment it was put there.
bool LatestFileTime(const std::string& path, FileTime& time);
// The clock's time now, as file times count it.
FileTime CurrentTime();
// True for a path that names a device or an open descriptor, which names
// another file from run to run: one that lies directly in /dev/, /dev/fd/
// or a /proc/*/fd/ folder (/dev/stdin, /dev/fd/3, /proc/self/fd/0), as
// given or once the links on its way are resolved (a link to /dev in
// front of it, a link to /dev/stdin).
bool IsDescriptorOrDevicePath(const std::string& path);
// Whether folder, a path without links, is /dev, /dev/fd or a /proc/*/fd
// folder.
bool IsDeviceFolder(const std::string& folder);
// Whether path, or a link met on the way to its file, names a file that
// lies directly in a folder for which folder (given the folder with its
// links resolved) is true.
bool NamedInFolder(const std::string& path, const std::function<bool(const std::string&)>& folder);
// The instant of 00:00 local time of the given day.
FileTime LocalDate(int year, int month, int day);

}  // namespace borx
