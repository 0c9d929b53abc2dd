// Text files read line by line, and the file facts the model loader needs
// (existence, last-modification time as a local date-time).
#pragma once

#include <compare>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace borx {

// A text file open for reading. It reads in large blocks and hands out each
// physical line without its line end (LF, CR or CR LF); the last line is
// returned even without a line end.
class TextFile {
 public:
  // Opens the file; the input/output error when it cannot be opened.
  explicit TextFile(const std::string& path);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Reads the next physical line into line; the view stays valid until the
  // next read. At end of file the line is empty and the result false.
  // A read failure raises the input/output error.
  bool ReadLine(std::string_view& line);
  std::string ReadLine();
  // True when no character is left to read.
  bool Eof();
  // The number of the line last read, counting the empty lines read past
  // the end of the file.
  int LineNumber() const noexcept { return lineNumber_; }
  const std::string& Path() const noexcept { return path_; }
  // Bytes of the file consumed so far and the file's size at opening.
  std::size_t BytesRead() const noexcept { return consumed_; }
  std::size_t FileSize() const noexcept { return fileSize_; }

 private:
  bool Fill();  // reads more bytes; false at end of file

  std::string path_;
  int fd_ = -1;
  std::unique_ptr<char[]> buf_;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  int lineNumber_ = 0;
  std::size_t consumed_ = 0;
  std::size_t fileSize_ = 0;
};

// A local wall-clock date-time with nanoseconds: the file system's full
// resolution, compared as local date and time.
struct LocalDateTime {
  long long Seconds = 0;  // local seconds since 1970-01-01 00:00 local
  int Nanoseconds = 0;
  auto operator<=>(const LocalDateTime&) const = default;
};

bool FileExists(const std::string& path);
// The file's last-modification time; false when the file does not exist.
bool FileModifiedTime(const std::string& path, LocalDateTime& time);
// 00:00 local time of the given day.
LocalDateTime LocalDate(int year, int month, int day);

}  // namespace borx
