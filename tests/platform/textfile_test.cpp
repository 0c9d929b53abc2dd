#include "platform/textfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "platform/errors.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

std::vector<std::string> AllLines(const std::string& path) {
  TextFile f(path);
  std::vector<std::string> lines;
  std::string_view line;
  while (f.ReadLine(line)) lines.emplace_back(line);
  EXPECT_TRUE(f.Eof());
  return lines;
}

TEST(TextFile, LineEndsOfEveryKind) {
  test::TempDir dir;
  using V = std::vector<std::string>;
  const struct {
    const char* bytes;
    V lines;
  } cases[] = {
      {"a\nb\n", V{"a", "b"}},
      {"a\r\nb\r\n", V{"a", "b"}},
      {"a\rb\r", V{"a", "b"}},
      {"a\nb", V{"a", "b"}},
      {"a\n\n\nb", V{"a", "", "", "b"}},
      {"a\r\n\r\nb\r", V{"a", "", "b"}},
      {"", V{}},
      {"\n", V{""}},
  };
  for (const auto& c : cases) {
    const std::string p = dir.File("f.txt");
    test::WriteFile(p, c.bytes);
    EXPECT_EQ(AllLines(p), c.lines) << c.bytes;
  }
}

TEST(TextFile, LinesAcrossBlockBoundaries) {
  test::TempDir dir;
  // A CR LF split by the 1 MiB block boundary, and a line longer than a block.
  std::string bytes(1 << 20, 'x');
  bytes[(1 << 20) - 1] = '\r';
  bytes += "\nshort\n";
  bytes += std::string(3 << 20, 'y');
  bytes += "\r\nend";
  const std::string p = dir.File("big.txt");
  test::WriteFile(p, bytes);
  const auto lines = AllLines(p);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), (1u << 20) - 1);
  EXPECT_EQ(lines[1], "short");
  EXPECT_EQ(lines[2].size(), 3u << 20);
  EXPECT_EQ(lines[3], "end");
}

// A small file is read in a block of about its own size; one that grew
// after it was opened is still read to its end, across the blocks' seams.
TEST(TextFile, AFileThatGrewSinceItWasOpenedIsReadWhole) {
  test::TempDir dir;
  const std::string p = dir.File("growing.txt");
  test::WriteFile(p, "first\n");
  TextFile f(p);
  EXPECT_EQ(f.FileSize(), 6u);
  // A CR LF split by the 64 KiB seam, and a line longer than 64 KiB.
  std::string more(64 << 10, 'x');
  more.replace(0, 6, "first\n");
  more[(64 << 10) - 1] = '\r';
  more += "\nshort\n" + std::string(200 << 10, 'y') + "\r\nend";
  test::WriteFile(p, more);
  std::vector<std::string> lines;
  std::string_view line;
  while (f.ReadLine(line)) lines.emplace_back(line);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "first");
  EXPECT_EQ(lines[1], std::string((64 << 10) - 7, 'x'));
  EXPECT_EQ(lines[2], "short");
  EXPECT_EQ(lines[3].size(), 200u << 10);
  EXPECT_EQ(lines[4], "end");
}

TEST(TextFile, LineNumbersAndEof) {
  test::TempDir dir;
  const std::string p = dir.File("f.txt");
  test::WriteFile(p, "one\ntwo\n");
  TextFile f(p);
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(f.ReadLine(), "one");
  EXPECT_EQ(f.LineNumber(), 1);
  EXPECT_EQ(f.ReadLine(), "two");
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.ReadLine(), "");  // reading past the end yields empty lines
  EXPECT_EQ(f.LineNumber(), 3);
}

TEST(TextFile, OpenAndReadFailuresAreInputOutputErrors) {
  test::TempDir dir;
  EXPECT_THROW(TextFile(dir.File("missing.txt")), InOutError);
  EXPECT_THROW(TextFile(dir.Path().string()), InOutError);
}

TEST(TextFile, ALineBeyondTheLimitIsRefusedWithItsNumber) {
  test::TempDir dir;
  const std::string p = dir.File("long.txt");
  test::WriteFile(p, "short\n" + std::string(kMaxLineBytes + 1, 'x') + "\nafter\n");
  TextFile f(p);
  EXPECT_EQ(f.ReadLine(), "short");
  EXPECT_TRUE(f.IsRegular());
  try {
    f.ReadLine();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Line longer than 64 MiB");
    EXPECT_EQ(e.FileName(), p);
    EXPECT_EQ(e.Line(), 2);
  }
}

TEST(FileFacts, ExistenceAndModificationTime) {
  test::TempDir dir;
  const std::string p = dir.File("f.txt");
  EXPECT_FALSE(FileExists(p));
  FileTime t;
  EXPECT_FALSE(FileModifiedTime(p, t));
  test::WriteFile(p, "x");
  EXPECT_TRUE(FileExists(p));
  EXPECT_FALSE(FileExists(dir.Path().string()));

  // Set the time explicitly: 2013-10-14 00:00 local, then 1 ns later.
  const FileTime day = LocalDate(2013, 10, 14);
  std::tm tm{};
  tm.tm_year = 113;
  tm.tm_mon = 9;
  tm.tm_mday = 14;
  tm.tm_isdst = -1;
  const std::time_t utc = mktime(&tm);
  for (long ns : {0L, 1L, 999999999L}) {
    struct timespec times[2] = {{utc, ns}, {utc, ns}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    ASSERT_TRUE(FileModifiedTime(p, t));
    EXPECT_EQ(t.Seconds, static_cast<long long>(utc));
    EXPECT_EQ(t.Seconds, day.Seconds);
    EXPECT_EQ(t.Nanoseconds, ns);
    EXPECT_EQ(t > day, ns > 0);
  }
}

TEST(FileFacts, TheLatestTimeAlongAPathCountsEveryLinkPassed) {
  // from/link -> ../sub/up/../f.txt, where sub/up -> . : each link's own
  // time counts, whichever is latest, also for a path relative to the
  // current folder (#29).
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "from");
  std::filesystem::create_directories(dir.Path() / "sub");
  test::WriteFile(dir.File("f.txt"), "x");
  std::filesystem::create_symlink(".", dir.File("sub/up"));
  std::filesystem::create_symlink("../sub/up/../f.txt", dir.File("from/link"));
  const auto set = [&](const char* name, long long seconds) {
    const struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File(name).c_str(), t, AT_SYMLINK_NOFOLLOW), 0);
  };
  const struct {
    long long file, link, up;
    long long latest;
  } cases[] = {{300, 100, 200, 300}, {100, 300, 200, 300}, {100, 200, 300, 300}};
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  for (const auto& c : cases) {
    set("f.txt", c.file);
    set("from/link", c.link);
    set("sub/up", c.up);
    for (const std::string& path : {dir.File("from/link"), std::string("from/link")}) {
      FileTime t;
      ASSERT_TRUE(LatestModifiedTime(path, t)) << path;
      EXPECT_EQ(t.Seconds, c.latest) << path << " " << c.file << c.link << c.up;
      ASSERT_TRUE(FileModifiedTime(path, t)) << path;
      EXPECT_EQ(t.Seconds, c.file) << path;
    }
  }
  std::filesystem::current_path(cwd);
  FileTime t;
  EXPECT_FALSE(LatestModifiedTime(dir.File("missing"), t));
}

TEST(FileFacts, DescriptorAndDevicePathsAreToldByTheirFolder) {
  const struct {
    const char* path;
    bool device;
  } cases[] = {
      {"/dev/stdin", true},
      {"/dev/fd/3", true},
      {"/proc/self/fd/0", true},
      {"/proc/123/fd/4", true},
      {"/dev//stdin", true},
      {"/dev/fd/../stdin", true},
      {"/dev/shm/m.txt", false},
      {"/proc/self/fdinfo/0", false},
      {"/proc/self/task/1/fd/0", false},
      {"/devices/x", false},
      {"m.txt", false},
      {"/dev", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDescriptorOrDevicePath(c.path), c.device) << c.path;
}

}  // namespace
}  // namespace borx
