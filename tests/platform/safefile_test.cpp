#include "platform/safefile.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/errors.hpp"
#include "tests/testutil.hpp"

// The safe writer's test-only write policy: this executable defines it (the
// program and the Python module never do), off but for the test of it.
extern "C" {
bool borx_test_unsynced_writes = false;
}

namespace borx {
namespace {

namespace fs = std::filesystem;

int FilesIn(const fs::path& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

const char* g_failStep = nullptr;
int FailAt(const char* step) { return std::strcmp(step, g_failStep) == 0 ? ENOSPC : 0; }

TEST(SafeFile, WritesAndReplaces) {
  test::TempDir dir;
  const std::string p = dir.File("out.bin");
  WriteFileSafely(p, "first");
  EXPECT_EQ(test::ReadFile(p), "first");
  SafeFileWriter w(p);
  w.Write(std::string(3 << 20, 'x'));  // larger than the buffer
  w.Write("tail");
  EXPECT_EQ(test::ReadFile(p), "first");  // untouched until the commit
  w.Commit();
  EXPECT_EQ(test::ReadFile(p).size(), (3u << 20) + 4);
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

// Small blocks are buffered and large ones written as they come: the file
// holds them in the order they were given, whatever the mix.
TEST(SafeFile, BufferedAndDirectBlocksKeepTheirOrder) {
  test::TempDir dir;
  const std::string p = dir.File("mix.bin");
  const std::vector<std::vector<std::size_t>> mixes = {
      {3, 100 << 10, 5},              // small, large, small
      {64 << 10, 1, (64 << 10) - 1},  // at and just below the direct size
      {700 << 10, 700 << 10, 7},      // the buffer overflows between small blocks
      {},                             // nothing
  };
  for (const auto& mix : mixes) {
    std::string expected;
    SafeFileWriter w(p);
    char letter = 'a';
    for (std::size_t size : mix) {
      const std::string block(size, letter++);
      w.Write(block);
      expected += block;
    }
    // Many small blocks past the buffer's size.
    for (int i = 0; i < 3000; ++i) {
      const std::string block(500, static_cast<char>('A' + i % 26));
      w.Write(block);
      expected += block;
    }
    w.Commit();
    EXPECT_TRUE(test::ReadFile(p) == expected) << mix.size() << " blocks";
  }
}

// The file a commit replaced stays open only as long as its writer: a run
// that replaces many files keeps no descriptor of them.
TEST(SafeFile, TheReplacedFileIsReleasedWithTheWriter) {
  test::TempDir dir;
  const auto openFiles = [] { return FilesIn("/proc/self/fd"); };
  const std::string p = dir.File("out.bin");
  WriteFileSafely(p, "first");
  const int before = openFiles();
  {
    SafeFileWriter w(p);
    w.Write("second");
    w.Commit();
    EXPECT_EQ(openFiles(), before + 1);  // the replaced file
    w.ReleaseReplaced();
    EXPECT_EQ(openFiles(), before);
    SafeFileWriter again(p);
    again.Write("third");
    again.Commit();
  }
  EXPECT_EQ(openFiles(), before);
  {
    SafeFileWriter fresh(dir.File("new.bin"));  // nothing to replace
    fresh.Write("x");
    fresh.Commit();
    EXPECT_EQ(openFiles(), before);
  }
  EXPECT_EQ(test::ReadFile(p), "third");
  EXPECT_EQ(FilesIn(dir.Path()), 2);
}

TEST(SafeFile, AFailureAtAnyStepKeepsThePreviousFileAndLeavesNoTemporary) {
  test::TempDir dir;
  const std::string p = dir.File("out.bin");
  const std::vector<std::string> steps = test::SafeWriteSteps(dir.Path().string());
  ASSERT_EQ(steps.size(), 5u);
  for (const std::string& s : steps) {
    const char* step = s.c_str();
    WriteFileSafely(p, "previous");
    g_failStep = step;
    SetFileFaultHook(FailAt);
    try {
      WriteFileSafely(p, "new contents");
      ADD_FAILURE() << "no error at " << step;
    } catch (const InOutError& e) {
      EXPECT_EQ(e.FileName(), p) << step;
      EXPECT_NE(std::string(e.what()).find(p), std::string::npos) << step;
    }
    SetFileFaultHook(nullptr);
    EXPECT_EQ(test::ReadFile(p), "previous") << step;
    EXPECT_EQ(FilesIn(dir.Path()), 1) << step;
  }
}

// The fuzz targets' policy leaves out the sync and nothing else; without
// it every file is synced.
TEST(SafeFile, TheUnsyncedTestPolicyLeavesOutOnlyTheSync) {
  test::TempDir dir;
  const std::vector<std::string> synced = test::SafeWriteSteps(dir.Path().string());
  struct Unsynced {
    Unsynced() { borx_test_unsynced_writes = true; }
    ~Unsynced() { borx_test_unsynced_writes = false; }
  };
  std::vector<std::string> unsynced;
  {
    const Unsynced policy;
    unsynced = test::SafeWriteSteps(dir.Path().string());
    WriteFileSafely(dir.File("f.bin"), "first");
    WriteFileSafely(dir.File("f.bin"), "second");
  }
  std::vector<std::string> expected = synced;
  std::erase(expected, std::string("sync"));
  EXPECT_EQ(expected.size(), synced.size() - 1);
  EXPECT_EQ(unsynced, expected);
  EXPECT_EQ(test::ReadFile(dir.File("f.bin")), "second");
  EXPECT_EQ(FilesIn(dir.Path()), 1);
  EXPECT_EQ(test::SafeWriteSteps(dir.Path().string()), synced);
}

TEST(SafeFile, AnAbandonedWriterLeavesNothing) {
  test::TempDir dir;
  {
    SafeFileWriter w(dir.File("never.bin"));
    w.Write("x");
  }
  EXPECT_EQ(FilesIn(dir.Path()), 0);
}

// The umask as the kernel reports it, without changing it.
std::string ProcessUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return line;
  return "";
}

TEST(SafeFile, FilesWrittenAtOnceGetTheUmasksModeAndLeaveTheUmaskAlone) {
  test::TempDir dir;
  const mode_t saved = ::umask(027);
  const std::string before = ProcessUmask();
  ASSERT_FALSE(before.empty());
  std::atomic<bool> writing{true};
  std::atomic<int> changed{0};
  std::thread watcher([&] {
    while (writing)
      if (ProcessUmask() != before) ++changed;
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t)
    writers.emplace_back([&dir, t] {
      for (int i = 0; i < 100; ++i)
        WriteFileSafely(dir.File(std::to_string(t) + "-" + std::to_string(i)), "x");
    });
  for (auto& w : writers) w.join();
  writing = false;
  watcher.join();
  ::umask(saved);
  EXPECT_EQ(changed, 0);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.Path())) {
    ++files;
    EXPECT_EQ(fs::status(e.path()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << e.path();
  }
  EXPECT_EQ(files, 800);
}

TEST(SafeFile, ANameOfTheLongestLengthIsWritten) {
  // The temporary name never outgrows the longest file name.
  test::TempDir dir;
  for (const std::size_t length : {std::size_t{NAME_MAX} - 11, std::size_t{NAME_MAX}}) {
    const std::string p = dir.File(std::string(length, 'n'));
    WriteFileSafely(p, "long");
    EXPECT_EQ(test::ReadFile(p), "long") << length;
  }
  EXPECT_EQ(FilesIn(dir.Path()), 2);
}

TEST(SafeFile, AWriterKilledBeforeItsCommitLeavesNoTemporaryWhereFilesCanBeUnnamed) {
  test::TempDir dir;
  const std::vector<std::string> steps = test::SafeWriteSteps(dir.Path().string());
  if (std::find(steps.begin(), steps.end(), "link") == steps.end())
    GTEST_SKIP() << "this file system has no unnamed files";
  const pid_t pid = ::fork();
  if (pid == 0) {
    SafeFileWriter w(dir.File("killed.bin"));
    w.Write("x");
    w.Prepare();
    ::_exit(0);  // as a kill would: no destructor
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(FilesIn(dir.Path()), 0);
}

TEST(SafeFile, TemporariesMoreThanADayOldAreRemovedFromTheFolderWrittenInto) {
  test::TempDir dir;
  const std::string stale = dir.File("a.jpg.tmp-Ab3xYz");
  const std::string fresh = dir.File("b.jpg.tmp-Ab3xYz");
  const std::string other = dir.File("c.jpg.tmp-notours");
  for (const std::string& f : {stale, fresh, other}) test::WriteFile(f, "left");
  for (const std::string& f : {stale, other})
    fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::hours(25));
  WriteFileSafely(dir.File("new.jpg"), "x");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(IsTemporaryFileName("x.tmp-012345"));
  EXPECT_FALSE(IsTemporaryFileName(".tmp-012345"));
  EXPECT_FALSE(IsTemporaryFileName("x.tmp-01234"));
  EXPECT_FALSE(IsTemporaryFileName("x.tmp-0123_5"));
}

TEST(SafeFile, AMissingFolderIsAnInputOutputError) {
  test::TempDir dir;
  EXPECT_THROW(WriteFileSafely(dir.File("no/such/folder.bin"), "x"), InOutError);
}

}  // namespace
}  // namespace borx
