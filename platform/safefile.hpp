// Replacing a file safely: the bytes go to a temporary file in the target's
// folder, which is flushed, synced and renamed over the target only after
// every write succeeded. On any failure the temporary file is removed, an
// existing target is left as it was, and an input/output error naming the
// target is raised.
//
// Where the file system allows it the temporary file has no name until its
// commit (O_TMPFILE): a process killed while writing leaves nothing behind.
// Elsewhere it is named NAME.tmp-XXXXXX, never longer than a file name may
// be; such files more than a day old, left by a killed run, are removed
// from each folder the first time the process writes into it. New files
// get the mode 0666 under the process umask, which is never changed.
#pragma once

#include <cstddef>
#include <functional>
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
  // Flushes and syncs the temporary file (and closes it, when it is
  // named): all that can fail but putting it in place. Writers that prepare
  // on several threads commit in order.
  void Prepare();
  // Prepares (unless done) and puts the file in place of the target. The
  // file it replaces is freed only when the writer is destroyed or
  // ReleaseReplaced is called: freeing a large file costs more than the
  // rename, and a caller may pay for it on another thread.
  void Commit();
  // The same, but only when keep, asked once the file is all there and just
  // before it is put in place, says true; otherwise the temporary file is
  // removed and the target left as it was. Whether it was put in place.
  bool CommitIf(const std::function<bool()>& keep);
  // Frees the file the commit replaced, if any.
  void ReleaseReplaced() noexcept;

  const std::string& Target() const noexcept { return target_; }

 private:
  void Flush();
  void Grow(std::size_t need);
  void WriteAll(const char* data, std::size_t size);
  void CreateNamed();
  void NameUnnamed();
  [[noreturn]] void Fail(const char* key, int err);
  void Discard() noexcept;

  std::string target_;
  std::string temp_;  // the temporary file's name; empty while it has none
  int fd_ = -1;
  int replaced_ = -1;  // the target the commit replaced, held open
  bool unnamed_ = false;
  std::unique_ptr<char[]> buf_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  bool prepared_ = false;
  bool committed_ = false;
};

// The signals that stop a program (a hang-up, an interrupt, a quit, a
// termination, a broken pipe, an alarm, a CPU or file-size limit) wait, in
// the program, for each temporary file that has a name to be renamed,
// then stop it as before: an unnamed temporary file never outlives the
// process under its temporary name. A signal ignored or handled already
// is left as it is. For a program's main, first thing; the writer blocks
// these signals on its thread while a temporary file has a name.
void FinishRenamesOnStop() noexcept;

// Writes a whole file safely in one call.
void WriteFileSafely(const std::string& target, std::string_view bytes);

// Whether name has the form of a temporary file of the writer
// (anything followed by ".tmp-" and six letters or digits).
bool IsTemporaryFileName(std::string_view name) noexcept;

// Fault injection for tests: called before each step ("create", "write",
// "sync", then "close" for a named temporary file or "link" for an unnamed
// one, then "rename"), and before each positioned read of a file being
// read ("read at"); a nonzero errno value makes that step fail with it.
// The hook may also act at the step, as another process would meanwhile:
// change the file a cache is made from just before the cache's rename, or
// overwrite a file between two of its reads. nullptr (the default) injects
// nothing.
using FileFaultHook = int (*)(const char* step);
void SetFileFaultHook(FileFaultHook hook) noexcept;
// The errno the hook injects at step, or 0.
int InjectedFileFault(const char* step) noexcept;

}  // namespace borx

// The test-only write policy: while this is true the writer leaves out the
// "sync" step, for the fuzz targets that put thousands of throwaway files in
// place a second. Only an executable that links a definition can select it:
// the fuzz targets do (fuzz/unsynced_writes.cpp), and the test of the
// policy. The reference is weak and hidden: without a definition in the
// same binary it is null (nothing loaded beside it can supply one), and
// every file is synced. The program and the Python module hold none, which
// ctest checks.
extern "C" {
[[gnu::weak, gnu::visibility("hidden")]] extern bool borx_test_unsynced_writes;
}
