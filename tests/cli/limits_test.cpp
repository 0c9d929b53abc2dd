// The command line where the system says no: threads that cannot be
// started, and a cache given where the model text belongs (#29).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "cli/cli.hpp"
#include "platform/workqueue.hpp"
#include "tests/cli/cliresult.hpp"
#include "tests/model/fixtures.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

using test::Cli;
using test::CliResult;

std::atomic<int> g_startsAllowed{0};
int FailAfterAllowed() { return g_startsAllowed.fetch_sub(1) > 0 ? 0 : EAGAIN; }

// One warning for each pool short of threads, in the order they are made:
// the drawing threads, the load's, the report's; the files are all written.
TEST(CommandLineLimits, ThreadsThatCannotBeStartedAreOneWarningPerPool) {
  test::TempDir dir;
  const std::string model = dir.File("m.txt");
  test::WriteFile(model, test::YearModelText({"KTM_a", "TMP_b"}, 2));
  const std::string kWarning = "borx-explorer: warning: only ";
  const std::string kReason =
      " threads could be started (" + std::string(std::strerror(EAGAIN)) + ")\n";
  const struct {
    int allowed;
    std::string err;
  } cases[] = {
      {0, kWarning + "0 of 3" + kReason + kWarning + "0 of 3" + kReason + kWarning + "0 of 2" +
              kReason},
      // The drawers take 3, the cache read 1 of 3, the report none.
      {4, kWarning + "1 of 3" + kReason + kWarning + "0 of 2" + kReason},
  };
  SetThreadStartHook(FailAfterAllowed);
  for (const auto& c : cases) {
    const std::string out = dir.File("out" + std::to_string(c.allowed));
    fs::remove(dir.File("m.bin"));
    if (c.allowed > 0) Cli({"info", model});
    g_startsAllowed = c.allowed;
    const CliResult r = Cli({"report", "-q", "--jobs", "3", "-o", out, model});
    EXPECT_EQ(r.status, 0) << c.allowed;
    EXPECT_EQ(r.err, c.err) << c.allowed;
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++files;
    EXPECT_EQ(files, 4) << c.allowed;
  }
  SetThreadStartHook(nullptr);
}

TEST(CommandLineLimits, ACacheGivenAsTheModelIsSaidToBeOne) {
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  test::WriteFile(text, test::SmallModel().Text());
  ASSERT_EQ(Cli({"info", text}).status, 0);
  const std::string cache = dir.File("m.bin");
  const CliResult r = Cli({"info", cache});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "borx-explorer: " + cache +
                       ": this is a binary model cache, not a model text; give the text it was "
                       "made from\n");
}

}  // namespace
}  // namespace borx
