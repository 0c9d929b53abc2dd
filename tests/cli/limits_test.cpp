// The command line where the system says no: threads that cannot be
// started, and a cache given where the model text belongs (#29).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "model/umodelosintborx.hpp"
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

// One warning a run, the first pool's that falls short, in the order they
// are made: the drawing threads, the load's, the report's (#50: one for
// each pool, and of every model's load, repeated for every model); the
// files are all written.
TEST(CommandLineLimits, ThreadsThatCannotBeStartedAreOneWarningARun) {
  test::TempDir dir;
  const std::vector<std::string> models = {dir.File("m.txt"), dir.File("n.txt"), dir.File("o.txt")};
  test::WriteFile(models[0], test::YearModelText({"KTM_a", "TMP_b"}, 2));
  test::WriteFile(models[1], test::YearModelText({"KTM_c", "TMP_d"}, 2));
  test::WriteFile(models[2], test::YearModelText({"KTM_e", "TMP_f"}, 2));
  const std::string kWarning = "borx-explorer: warning: only ";
  const std::string kReason =
      " threads could be started (" + std::string(std::strerror(EAGAIN)) + ")\n";
  const std::string kRun = "borx-explorer: 3 models: 3 reported, none failed\n";
  const struct {
    int allowed;
    int models;
    std::string err;
  } cases[] = {
      // The first drawing thread (the report adds none for 4 charts, #53).
      {0, 1, kWarning + "0 of 1" + kReason},
      // The drawer takes 1, the cache read 1 of 3.
      {2, 1, kWarning + "1 of 3" + kReason},
      // The drawer 1, the cache read 3, the report's workers none.
      {4, 1, kWarning + "0 of 2" + kReason},
      // Nor the loading thread, nor each model's load.
      {0, 3, kWarning + "0 of 1" + kReason + kRun},
      {1, 3, kWarning + "0 of 1" + kReason + kRun},
  };
  SetThreadStartHook(FailAfterAllowed);
  for (const auto& c : cases) {
    const std::string where = std::to_string(c.allowed) + " " + std::to_string(c.models);
    const std::string out = dir.File("out" + where);
    std::vector<std::string> args = {"report", "-q", "--jobs", "3", "-o", out};
    for (int m = 0; m < c.models; ++m) {
      const std::string& model = models[static_cast<std::size_t>(m)];
      fs::remove(TModeloSintetizadorBORX::CacheFileName(model));
      if (c.allowed > 0 && c.models == 1) Cli({"info", model});
      args.push_back(model);
    }
    g_startsAllowed = c.allowed;
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << where;
    EXPECT_EQ(r.err, c.err) << where;
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++files;
    EXPECT_EQ(files, 4 * c.models) << where;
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
