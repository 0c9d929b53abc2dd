#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <cstdio>
#include <vector>

namespace borx {
namespace {

// What the process may still open follows its soft limit and the files it
// holds (#29: the report bounds its open files by it).
TEST(Process, OpenableFilesAreTheLimitLessTheFilesOpen) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int before = OpenableFiles();
  ASSERT_GT(before, 20);
  const long long open =
      saved.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long long>(saved.rlim_cur) - before;
  std::vector<std::FILE*> files;
  for (int i = 0; i < 5; ++i) files.push_back(std::fopen("/dev/null", "r"));
  EXPECT_EQ(OpenableFiles(), before == INT_MAX ? INT_MAX : before - 5);
  if (open >= 0) {
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(open + 5 + 10);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(OpenableFiles(), 10);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  }
  for (std::FILE* f : files) std::fclose(f);
  EXPECT_EQ(OpenableFiles(), before);
}

}  // namespace
}  // namespace borx
