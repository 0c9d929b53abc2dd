/*
 * Runs the command line inside the test process and checks its exit status and the exact text it
 * sends to its two streams. Cli hands the arguments to RunCommandLine with string streams in place
 * of the real ones, and the tests build their model files in a temporary folder of their own. A
 * load of m.txt leaves a cache m.bin beside it, and file times decide whether it serves, so the
 * tests about it set both times by hand. Status 0 is success, 1 a model that failed and 2 a usage
 * error.
 */
#include "app/cli.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "app/report.hpp"
#include "tests/app/helpers.hpp"
#include "tests/model/fixtures.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

struct CliResult {
  int status;
  std::string out, err;
};

// Leaves out RunCommandLine's fourth argument, which the terminal test passes as true. The exact
// comparisons of err below rely on its default adding no loading percentage.
CliResult Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = RunCommandLine(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(CommandLine, UsageAndExitCodes) {
  EXPECT_EQ(Cli({"--version"}).status, 0);
  EXPECT_NE(Cli({"--version"}).out.find("borx-explorer "), std::string::npos);
  EXPECT_EQ(Cli({"--help"}).status, 0);
  EXPECT_NE(Cli({"--help"}).out.find("report MODEL..."), std::string::npos);
  // Unknown command, no model, zero jobs, -o without its value, unknown option, and info with no
  // model or two: each must give 2 and the usage text, not the 1 of a failed model.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"nope"}, {"report"}, {"report", "m.txt", "--jobs", "0"}, {"report", "m.txt", "-o"},
           {"report", "m.txt", "--bogus"}, {"info"}, {"info", "a", "b"}}) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("Usage:"), std::string::npos);
  }
}

TEST(CommandLine, ReportWritesImagesAndCsvAndGoesOnAfterAFailedModel) {
  test::TempDir dir;
  const std::string good = dir.File("bueno.txt");
  test::WriteFile(good, test::YearModelText({"KTM_a", "TMP_b"}, 4));
  const std::string bad = dir.File("malo.txt");
  test::ModelText t = test::SmallModel();
  t.lines[3] = "NPasos tres";
  test::WriteFile(bad, t.Text());
  const std::string out = dir.File("sub/salida");
  // The bad model goes first, so the files of the good one prove that the loop went on; the status
  // is 1 all the same. Neither sub nor salida exists yet: the command has to create both.
  const CliResult r = Cli({"report", bad, good, "-o", out, "--csv", "-q", "--jobs", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "borx-explorer: " + bad + ":4: \"tres\" is an invalid integer\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++files;
  // 2 series x 2 charts x 2 formats (image and CSV) = 8 files, while the message below counts the
  // 4 charts. It also ends the folder with a separator that -o did not have.
  EXPECT_EQ(files, 8);
  EXPECT_TRUE(fs::exists(out + "/PerfilAnual_TMP_b.csv"));
  EXPECT_NE(r.out.find("4 charts written to " + out + "/"), std::string::npos);
}

TEST(CommandLine, ProgressGoesToStderrUnlessQuiet) {
  test::TempDir dir;
  const std::string good = dir.File("m.txt");
  test::WriteFile(good, test::YearModelText({"KTM_a"}, 2));
  const CliResult r = Cli({"report", good, "-o", dir.File("o")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("[1/1] KTM_a"), std::string::npos);
}

TEST(CommandLine, OnATerminalTheLoadShowsAPercentage) {
  test::TempDir dir;
  const std::string good = dir.File("m.txt");
  test::WriteFile(good, test::YearModelText({"KTM_a"}, 2));
  // Called directly to pass true as the fourth argument. The percentage starts with \r, to
  // overwrite itself on one terminal line, and gets its newline only at 100%.
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine({"report", good, "-o", dir.File("o")}, out, err, true), 0);
  EXPECT_NE(err.str().find("\rborx-explorer: loading " + good + " 0%"), std::string::npos);
  EXPECT_NE(err.str().find(" 100%\n"), std::string::npos);
}

TEST(CommandLine, InfoSummarisesTheModelAndTellsWhetherTheCacheServed) {
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  test::WriteFile(text, test::SmallModel().Text());
  // No cache exists yet, so the text is read. This run also writes the m.bin that the second half
  // needs.
  CliResult r = Cli({"info", text});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("read from: text"), std::string::npos);
  EXPECT_NE(r.out.find("series: 2, steps: 3"), std::string::npos);
  EXPECT_NE(r.out.find("1. KTM_1: 3 steps, 4 samples"), std::string::npos);
  EXPECT_NE(r.out.find("A 2 x 4, B 2 x 2"), std::string::npos);
  EXPECT_NE(r.out.find("1. nivel: 3 points: 0.1 0.5 0.9"), std::string::npos);
  EXPECT_NE(r.out.find("auxiliary reducer: 1 x 4"), std::string::npos);
  // Both times set: the cache is newer than the text whatever the clock says.
  struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, text.c_str(), times, 0), 0);
  times[0].tv_sec = times[1].tv_sec = 1700000000;
  // Fails when m.bin is missing, so it also proves that the first run wrote the cache.
  ASSERT_EQ(utimensat(AT_FDCWD, (dir.File("m.bin")).c_str(), times, 0), 0);
  r = Cli({"info", text});
  EXPECT_NE(r.out.find("read from: cache " + dir.File("m.bin")), std::string::npos);
  r = Cli({"info", dir.File("nada.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "borx-explorer: Datos sintetizador, NO Encuentro el archivo:" +
                       dir.File("nada.txt") + "\n");
}

TEST(CommandLine, ADamagedCacheIsAWarningAndNoCacheLeavesItAlone) {
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  const std::string cache = dir.File("m.bin");
  test::WriteFile(text, test::YearModelText({"KTM_a"}, 2));
  // The damaged cache must be newer than the text: an outdated one would be passed over and its
  // damage never met. An ASSERT_EQ that fails here leaves the lambda, not the test.
  auto damage = [&] {
    test::WriteFile(cache, "damaged");
    struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, text.c_str(), times, 0), 0);
    times[0].tv_sec = times[1].tv_sec = 1700000000;
    ASSERT_EQ(utimensat(AT_FDCWD, cache.c_str(), times, 0), 0);
  };
  damage();
  // The option stands once before the model and once after it. One damaged file serves both runs,
  // since neither may change it.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"info", "--no-cache", text},
           {"report", text, "--no-cache", "-q", "-o", dir.File("o")}}) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_EQ(test::ReadFile(cache), "damaged") << args[0];
  }
  EXPECT_NE(Cli({"info", "--no-cache", text}).out.find("read from: text"), std::string::npos);
  // Without the option the text is read, the cache rewritten, and the user told.
  const CliResult r = Cli({"info", text});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("read from: text"), std::string::npos);
  // "damaged" has 7 bytes. The count of steps starts at byte 4, which leaves 7 - 4 = 3 bytes, too
  // few for it.
  EXPECT_EQ(r.err, "borx-explorer: warning: " + cache +
                       ": cache not used: Caché de modelo dañada o incompleta, byte 4: número de "
                       "pasos: faltan datos (quedan 3 bytes)\n");
  EXPECT_NE(test::ReadFile(cache), "damaged");
  EXPECT_EQ(Cli({"info", "--bogus", text}).status, 2);
}

TEST(CommandLine, AModelTheReportCannotDrawNamesTheModelAndTheSeries) {
  // An infinite sample: the model loads (without a cache), the statistics fail.
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  std::string model = test::YearModelText({"KTM_a", "TMP_b"}, 2);
  // Searching from the header of TMP_b leaves the samples of KTM_a alone. If either text were not
  // found, replace would throw instead of letting an unchanged model through.
  const std::size_t step = model.find("p x", model.find("serie TMP_b"));
  model.replace(step, model.find('\n', step) - step, "p x 1E9999 1");
  test::WriteFile(text, model);
  const CliResult r = Cli({"report", text, "-q", "--jobs", "1", "-o", dir.File("o")});
  EXPECT_EQ(r.status, 1);
  // -q silences the progress but not warnings: the cache warning comes first, then the error with
  // the model and its second series.
  EXPECT_EQ(r.err, "borx-explorer: warning: " + dir.File("m.bin") +
                       ": cache not written: a sample does not fit its 16-bit code (Floating point "
                       "overflow)\nborx-explorer: " +
                       text + ": series TMP_b: Range check error\n");
}

}  // namespace
}  // namespace borx
