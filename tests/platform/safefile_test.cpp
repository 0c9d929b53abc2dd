#include "platform/safefile.hpp"

#include <cstring>
#include <filesystem>

#include "platform/errors.hpp"
#include "tests/testutil.hpp"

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

TEST(SafeFile, AFailureAtAnyStepKeepsThePreviousFileAndLeavesNoTemporary) {
  test::TempDir dir;
  const std::string p = dir.File("out.bin");
  for (const char* step : {"create", "write", "sync", "close", "rename"}) {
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

TEST(SafeFile, AnAbandonedWriterLeavesNothing) {
  test::TempDir dir;
  {
    SafeFileWriter w(dir.File("never.bin"));
    w.Write("x");
  }
  EXPECT_EQ(FilesIn(dir.Path()), 0);
}

TEST(SafeFile, AMissingFolderIsAnInputOutputError) {
  test::TempDir dir;
  EXPECT_THROW(WriteFileSafely(dir.File("no/such/folder.bin"), "x"), InOutError);
}

}  // namespace
}  // namespace borx
