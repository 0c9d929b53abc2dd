#include "platform/filereader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/errors.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

TEST(FileReader, OpenFailuresNameTheFileAndKeepTheirErrno) {
  test::TempDir dir;
  const std::string missing = dir.File("missing.txt");
  const std::string folder = dir.Path().string();
  const struct {
    std::string path;
    int err;
  } cases[] = {{missing, ENOENT}, {folder, EISDIR}};
  for (const auto& c : cases) {
    try {
      FileReader f(c.path);
      ADD_FAILURE() << "opened " << c.path;
    } catch (const InOutError& e) {
      // The reason in the user's language, as the C library says it.
      EXPECT_EQ(std::string(e.what()),
                "Cannot open file \"" + c.path + "\": " + SystemErrorText(c.err));
      EXPECT_EQ(e.Errno(), c.err);
    }
    EXPECT_EQ(ReadAccessError(c.path), c.err) << c.path;
  }
}

TEST(FileReader, ReadsAFileToItsEndAndKnowsWhatItIs) {
  test::TempDir dir;
  const std::string p = dir.File("f.txt");
  test::WriteFile(p, "0123456789");
  std::filesystem::create_symlink(p, dir.File("link"));
  test::WriteFile(dir.File("other"), "0123456789");
  FileReader f(p);
  EXPECT_TRUE(f.IsRegular());
  EXPECT_EQ(f.Size(), 10u);
  EXPECT_EQ(f.Path(), p);
  EXPECT_TRUE(f.IsSameFile(dir.File("link")));
  EXPECT_FALSE(f.IsSameFile(dir.File("other")));
  EXPECT_FALSE(f.IsSameFile(dir.File("missing")));
  char buf[4];
  std::string got;
  while (const std::size_t n = f.Read(buf, sizeof buf)) got.append(buf, n);
  EXPECT_EQ(got, "0123456789");
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
  EXPECT_EQ(ReadAccessError(p), 0);
}

void Ignore(int) {}

TEST(FileReader, AReadThatASignalInterruptsIsRetried) {
  // A handler installed without SA_RESTART makes a blocked read fail with
  // EINTR; the reader must go on reading instead of failing.
  struct sigaction action {
  }, old{};
  action.sa_handler = Ignore;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string path = "/proc/self/fd/" + std::to_string(fds[0]);
  FileReader f(path);
  EXPECT_FALSE(f.IsRegular());
  EXPECT_EQ(f.Size(), 0u);
  const pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(::write(fds[1], "abc", 3), 3);
    ::close(fds[1]);
  });
  char buf[8];
  std::size_t n = 0;
  EXPECT_NO_THROW(n = f.Read(buf, sizeof buf));
  writer.join();
  EXPECT_EQ(std::string(buf, n), "abc");
  ::close(fds[0]);
  ::sigaction(SIGUSR1, &old, nullptr);
}

// Opens the FIFO for writing after a pause, writes text (when not empty)
// and closes it.
std::thread WriteLater(const std::string& fifo, std::chrono::milliseconds pause,
                       const std::string& text) {
  return std::thread([=] {
    std::this_thread::sleep_for(pause);
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (!text.empty()) {
      EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    }
    ::close(fd);
  });
}

TEST(FileReader, AFifoIsOpenedAtOnceItsReadWaitsForTheWriterAndAStopEndsTheWait) {
  test::TempDir dir;
  const std::string fifo = dir.File("model.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> stop{false};
  {
    FileReader f(fifo, &stop);  // no writer yet: opening must not wait for one
    std::thread writer = WriteLater(fifo, std::chrono::milliseconds(150), "xyz");
    char buf[8];
    const std::size_t n = f.Read(buf, sizeof buf);
    writer.join();
    EXPECT_EQ(std::string(buf, n), "xyz");
    EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
  }
  {
    FileReader f(fifo, &stop);
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      stop = true;
    });
    // Should the stop go unheard, a writer that comes much later ends the
    // read without the error, and the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
      for (int i = 0; i < 1000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!done) ::close(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
    });
    char buf[8];
    EXPECT_THROW(f.Read(buf, sizeof buf), ReadStopped);
    done = true;
    stopper.join();
    watchdog.join();
  }
}

}  // namespace
}  // namespace borx
