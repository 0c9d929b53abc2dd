// Replacing a file safely: the bytes go to a temporary file in the target's
// folder, which is flushed, synced and renamed over the target only after
// every write succeeded. On any failure the temporary file is removed, an
// existing target is left as it was, and an input/output error naming the
// target is raised.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace borx {

class SafeFileWriter {
 public:
  // Creates the temporary file beside target.
  explicit SafeFileWriter(std::string target);
  // Without Commit the temporary file is removed and the target untouched.
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;
  SafeFileWriter(SafeFileWriter&& other) noexcept;

  // Buffered; large blocks go straight through.
  void Write(const void* data, std::size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Flushes, syncs and closes the temporary file: all that can fail but the
  // rename. Writers that prepare on several threads commit in order.
  void Prepare();
  // Prepares (unless done) and renames over the target.
  void Commit();

  const std::string& Target() const noexcept { return target_; }

 private:
  void Flush();
  void WriteAll(const char* data, std::size_t size);
  [[noreturn]] void Fail(const char* what, int err);
  void Discard() noexcept;

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
  bool prepared_ = false;
  bool committed_ = false;
};

// Writes a whole file safely in one call.
void WriteFileSafely(const std::string& target, std::string_view bytes);

// Fault injection for tests: called before each step ("create", "write",
// "sync", "close", "rename"); a nonzero errno value makes that step fail
// with it. nullptr (the default) injects nothing.
using FileFaultHook = int (*)(const char* step);
void SetFileFaultHook(FileFaultHook hook) noexcept;

}  // namespace borx
