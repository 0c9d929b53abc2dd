// Files open for reading, with the operating system behind them: the one
// place that opens, sizes and reads a file for the readers (text files, the
// model cache), retrying a read that a signal interrupted and turning a
// failed call into the input/output error that names the file and keeps its
// errno.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace borx {

// A read given up because its reader was asked to stop. Not an Error, so
// that no fallback takes it for a fault of the file.
class ReadStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "the read was stopped"; }
};

// What tells one file from another whatever its path or link: its device
// and inode. None when path names no file. Two names are the same file
// when the file system says so, whatever their bytes: on a folder that
// ignores case, Site and site are one.
struct FileIdentity {
  unsigned long long Device = 0;
  unsigned long long Inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path);

// For tests, which have no folder that ignores case: the path whose file
// the file system finds for path (nullptr, the default: path itself).
// IdentityOf asks it first.
using PathLookupHook = std::string (*)(const std::string& path);
void SetPathLookupHook(PathLookupHook hook) noexcept;

// A file and what it holds, as far as the file system tells without a
// read: the same file with the same size, modification time and change
// time. The change time is the clock's at every change of the file,
// also one that sets its modification time back (cp -p, tar x) or puts
// it in place of another (mv).
struct FileState {
  FileIdentity Identity;
  std::size_t Size = 0;
  long long MtimeSeconds = 0;
  long long MtimeNanoseconds = 0;
  long long CtimeSeconds = 0;
  long long CtimeNanoseconds = 0;
  bool operator==(const FileState&) const = default;
};
// None when path names no file.
std::optional<FileState> StateOf(const std::string& path);

class FileReader {
 public:
  // Opens path for reading: `Cannot open file "PATH": reason` when it
  // cannot be opened or is a folder. A FIFO is opened without waiting for
  // its writer: the reads wait for it. Once *stop is true (stop may be
  // nullptr), every read raises ReadStopped, and one that waits for a pipe
  // or a device gives up within kStopLatencyMs.
  explicit FileReader(const std::string& path, const std::atomic<bool>* stop = nullptr);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // One read of up to size bytes into data: the bytes read, fewer than size
  // when no more are there yet (a pipe), 0 at the end of the file.
  // `Read error on file "PATH": reason` when the read fails.
  std::size_t Read(void* data, std::size_t size);
  static constexpr int kStopLatencyMs = 100;
  // Reads up to size bytes of a regular file from offset on into data,
  // without moving the position Read reads from, and may be called from
  // several threads at once: the bytes read, fewer than size only where the
  // file ends. The same errors and stop as Read.
  std::size_t ReadAt(void* data, std::size_t size, std::size_t offset) const;

  const std::string& Path() const noexcept { return path_; }
  // False for a pipe, a FIFO or a device, which has no stable size or time.
  bool IsRegular() const noexcept { return regular_; }
  // The size of a regular file when it was opened; 0 for any other input.
  std::size_t Size() const noexcept { return state_.Size; }
  // Whether path names this open file (the same device and inode).
  bool IsSameFile(const std::string& path) const;
  // Whether the regular file its path names now is another one, or has
  // another size, modification or change time, than when it was opened: what was
  // read of it may be part old, part new. now gets its state now. False
  // for any other input, which was not read in pieces.
  bool ChangedSinceOpened(FileState& now) const;
  // The file as it was opened (FileState).
  FileState State() const noexcept { return state_; }

 private:
  // Waits at most kStopLatencyMs for input on a pipe or a device: whether
  // a read would not wait now.
  bool Ready() const;

  std::string path_;
  const std::atomic<bool>* stop_;
  int fd_ = -1;
  bool regular_ = true;
  FileState state_;  // as opened; Size 0 for any input but a regular file
};

// 0 when path names a file (not a folder) that this process may read;
// otherwise the errno with which reading it would fail (EISDIR for a
// folder), for a caller that tells such errors before it reads.
int ReadAccessError(const std::string& path);

// Bytes about to be filled by a read: growing the buffer leaves the new
// bytes unset instead of zeroing memory that is written right after.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {
  }  // NOLINT: converts as std::allocator does
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
};
using ByteBuffer = std::vector<unsigned char, UninitialisedAllocator<unsigned char>>;

}  // namespace borx
