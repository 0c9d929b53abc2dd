/*
 * Tests reading text line by line and the questions asked about files: their times, and whether a
 * path leads into a device folder. The reading tests write exact bytes into a temporary folder and
 * compare the lines, with line ends and long lines laid across the seams between blocks. The time
 * tests set times by hand on files and on links themselves, then compare the function that looks
 * at the target alone with those that count the links on the way. The path tests run tables of
 * paths against the expected verdict.
 */
#include "platform/textfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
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
  // A line end closes a line and does not open another: "a\nb\n" is two lines, "\n" is one empty
  // line and an empty file has none. CR LF counts once, so "a\r\n\r\nb\r" has a single empty line
  // in the middle.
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
  // Index 1048575 is the last byte of the first block, so the LF opens the second one. A reader
  // that forgot the CR at the seam would report an extra empty line, five in all instead of four.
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
  // The new contents begin with the same six bytes, so the first line comes out alike whether the
  // reader fetched it before or after the rewrite.
  more.replace(0, 6, "first\n");
  more[(64 << 10) - 1] = '\r';
  more += "\nshort\n" + std::string(200 << 10, 'y') + "\r\nend";
  // The reader sees the growth because the same file is rewritten; a new file put in its place
  // would leave f on the old six bytes.
  test::WriteFile(p, more);
  std::vector<std::string> lines;
  std::string_view line;
  while (f.ReadLine(line)) lines.emplace_back(line);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "first");
  // 65536 bytes less the six of "first\n" and the CR at the end: 65529.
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
  // The empty read past the end is counted too, so the number can exceed the lines in the file.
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
  // tm_year counts from 1900 and tm_mon from 0, so 113 and 9 are October 2013; -1 lets mktime find
  // out whether daylight saving applies.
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
    // The whole seconds are equal in all three rounds, so the nanoseconds alone decide the
    // comparison.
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
  // AT_SYMLINK_NOFOLLOW stamps a link itself; without it the call would change what the link leads
  // to.
  const auto set = [&](const char* name, long long seconds) {
    const struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File(name).c_str(), t, AT_SYMLINK_NOFOLLOW), 0);
  };
  // Each row makes a different one of the three the latest. The folders were made just now, so
  // their own times are far beyond 300 and must not count.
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
      // This function follows the link and reports the target alone: in the second row 100, where
      // the latest is 300.
      EXPECT_EQ(t.Seconds, c.file) << path;
    }
  }
  std::filesystem::current_path(cwd);
  FileTime t;
  EXPECT_FALSE(LatestModifiedTime(dir.File("missing"), t));
}

TEST(FileFacts, TheFileTimeIsTheLaterOfTheModificationAndTheChangeTime) {
  // A file put in place with an older modification time (mv, cp -p, tar x)
  // is as new as the moment it was put there, and so is a link (#47).
  test::TempDir dir;
  test::WriteFile(dir.File("f.txt"), "x");
  std::filesystem::create_symlink("f.txt", dir.File("link"));
  // utimensat can set the modification time back, but the kernel stamps the change time with the
  // present moment, which is what makes the file count as new below.
  const struct timespec old[2] = {{100, 0}, {100, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.File("f.txt").c_str(), old, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, dir.File("link").c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
  struct stat file {
  }, link{};
  ASSERT_EQ(::stat(dir.File("f.txt").c_str(), &file), 0);
  ASSERT_EQ(::lstat(dir.File("link").c_str(), &link), 0);
  const auto ctime = [](const struct stat& st) {
    return FileTime{st.st_ctim.tv_sec, static_cast<int>(st.st_ctim.tv_nsec)};
  };
  for (const char* name : {"f.txt", "link"}) {
    FileTime modified, latest;
    ASSERT_TRUE(LatestModifiedTime(dir.File(name), modified));
    ASSERT_TRUE(LatestFileTime(dir.File(name), latest));
    EXPECT_EQ(modified.Seconds, 100) << name;
    EXPECT_EQ(latest, std::max(ctime(file), ctime(link))) << name;
    EXPECT_GT(latest.Seconds, 100) << name;
  }
  FileTime t;
  EXPECT_FALSE(LatestFileTime(dir.File("missing"), t));
}

TEST(FileFacts, DeviceFoldersAreToldByTheirPath) {
  // The folder must match as a whole: /dev counts but not /dev/shm below it, and /devices shows
  // that a common beginning is not enough. Under /proc the fd folder has to stand right after the
  // process.
  const struct {
    const char* folder;
    bool device;
  } cases[] = {
      {"/dev", true},
      {"/dev/fd", true},
      {"/proc/123/fd", true},
      {"/proc/self/fd", true},
      {"/dev/shm", false},
      {"/dev/pts", false},
      {"/proc/1/fdinfo", false},
      {"/proc/1/task/2/fd", false},
      {"/devices", false},
      {"/", false},
      {"/home/dev", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDeviceFolder(c.folder), c.device) << c.folder;
}

TEST(FileFacts, ANameIsJudgedInTheFolderItsLinksLeadTo) {
  // The test's own folder dev/ stands in for /dev (#47): a folder link to
  // it, a link to a file in it, a chain of links, links back up the tree.
  test::TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.Path() / "dev" / "inner");
  fs::create_directories(dir.Path() / "sub");
  test::WriteFile(dir.File("dev/x"), "x");
  test::WriteFile(dir.File("plain.txt"), "x");
  fs::create_directory_symlink("dev", dir.File("devlink"));
  fs::create_symlink("dev/x", dir.File("file"));
  fs::create_symlink("file", dir.File("chain"));
  fs::create_symlink(dir.File("dev/x"), dir.File("absolute"));
  fs::create_directory_symlink("..", dir.File("sub/up"));
  fs::create_symlink("devlink/../plain.txt", dir.File("back"));
  fs::create_symlink("sub/up/devlink/x", dir.File("around"));
  // Resolved to its real path, so that the comparison also holds when the temporary folder is
  // itself reached through a link.
  const std::string dev = fs::canonical(dir.Path() / "dev").string();
  const auto isDev = [&dev](const std::string& folder) { return folder == dev; };
  // The folder holding the final target decides, not the target: devlink leads to dev, which lies
  // in the temporary folder, so it is false. devlink/missing is true although no such file exists,
  // and dev/inner/x is one level too deep.
  const struct {
    const char* path;
    bool inDev;
  } cases[] = {
      {"dev/x", true},      {"devlink/x", true}, {"devlink/missing", true},  {"file", true},
      {"chain", true},      {"absolute", true},  {"sub/up/devlink/x", true}, {"around", true},
      {"plain.txt", false}, {"back", false},     {"dev/inner/x", false},     {"devlink", false},
      {"devlink/", false},  {"missing", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamedInFolder(dir.File(c.path), isDev), c.inDev) << c.path;
}

TEST(FileFacts, DescriptorAndDevicePathsAreToldByTheirFolder) {
  // A doubled slash or a .. does not hide the folder: /dev/fd/../stdin has to count like
  // /dev/stdin. /dev itself is false because the folder it lies in is the root.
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
