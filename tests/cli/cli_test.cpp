/*
 * Runs whole command lines inside the test process and compares the exit status, both output
 * streams and the files left on disk. A test typically writes small model texts into a temporary
 * folder, runs the command through Cli or RunCommandLine, and lists or reads what was written.
 * Several tests change state that the whole process shares, such as the current folder, HOME,
 * descriptor 0, the SIGPIPE handler or the file hooks, and put it back before they end, since
 * later tests run in the same process. Caches written beside the models carry over between runs of
 * one test, so the order of runs matters unless --no-cache is given.
 */
#include "cli/cli.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <thread>

#include "cli/output.hpp"
#include "platform/cp1252.hpp"
#include "platform/filereader.hpp"
#include "platform/safefile.hpp"
#include "report/report.hpp"
#include "tests/cli/cliresult.hpp"
#include "tests/model/fixtures.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

using test::Cli;
using test::CliResult;

// Names a row in the failure messages. The tests after the namespaces are closed and opened again
// still see it, because the unnamed namespace inside borx is one and the same throughout a source
// file.
std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

// Each row is one full line with its status and texts. Asking for help or the version ends with 0
// and writes to the standard output; bad usage ends with 2, writes only to the error stream and
// closes with a hint that depends on the command that was recognised.
TEST(CommandLine, HelpAndUsageErrorsFollowTheConventions) {
  // The hint names the command's own --help (#51), the program's without one.
  const std::string kTry = "\nTry 'borx-explorer --help'.\n";
  const std::string kTryReport = "\nTry 'borx-explorer report --help'.\n";
  const std::string kTryInfo = "\nTry 'borx-explorer info --help'.\n";
  // The standard output is given by its start, so that the long usage texts need not be repeated
  // here, while the error text is given whole and an extra line in it fails the row.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // the start of stdout
    std::string err;  // all of stderr
  } rows[] = {
      {{"--version"}, 0, "borx-explorer 0.1.0\n", ""},
      {{"--help"}, 0, "Usage:\n", ""},
      {{"report", "--help"}, 0, "Usage: borx-explorer report [options] MODEL...\n", ""},
      {{"report", "-h", "m.txt"}, 0, "Usage: borx-explorer report", ""},
      // The first of --help, -h and --version is answered, whatever else the line holds.
      {{"--version", "extra"}, 0, "borx-explorer 0.1.0\n", ""},
      {{"--help", "--version"}, 0, "Usage:\n", ""},
      {{"info", "--version", "a", "b"}, 0, "borx-explorer 0.1.0\n", ""},
      {{"report", "--bogus", "--help", "--version"}, 0, "Usage: borx-explorer report", ""},
      {{"info", "--", "--help"},
       1,
       "",
       "borx-explorer: --help: Synthesizer data, file NOT found:--help\n"},
      {{"info", "--help"}, 0, "Usage: borx-explorer info [options] MODEL\n", ""},
      {{"nope", "m.txt"}, 2, "", "borx-explorer: unknown command 'nope'" + kTry},
      {{"reprot"}, 2, "", "borx-explorer: unknown command or missing model 'reprot'" + kTry},
      {{"report", "-", "a.txt", "-"},
       2,
       "",
       "borx-explorer: the standard input '-' can be read only once (a file named - is ./-)" +
           kTryReport},
      {{"report"}, 2, "", "borx-explorer: report needs at least one model file" + kTryReport},
      {{"report", "m.txt", "--bogus"},
       2,
       "",
       "borx-explorer: unknown option '--bogus'" + kTryReport},
      {{"report", "-qx", "m.txt"}, 2, "", "borx-explorer: unknown option '-x'" + kTryReport},
      {{"report", "m.txt", "-o"}, 2, "", "borx-explorer: missing value after '-o'" + kTryReport},
      {{"report", "m.txt", "--format", "jpg,gif"},
       2,
       "",
       "borx-explorer: --format 'jpg,gif': unknown format 'gif' (use jpg, png, svg, pdf or csv)" +
           kTryReport},
      {{"report", "m.txt", "--format=png,,pdf"},
       2,
       "",
       "borx-explorer: --format 'png,,pdf': an empty format (use jpg, png, svg, pdf or csv)" +
           kTryReport},
      {{"report", "m.txt", "--format", ""},
       2,
       "",
       "borx-explorer: --format '': an empty format (use jpg, png, svg, pdf or csv)" + kTryReport},
      {{"report", "m.txt", "--csv=yes"},
       2,
       "",
       "borx-explorer: unexpected value after '--csv'" + kTryReport},
      {{"report", "m.txt", "--jobs", "0"},
       2,
       "",
       "borx-explorer: --jobs needs a number of 1 or more, not '0'" + kTryReport},
      {{"report", "m.txt", "--jobs=tres"},
       2,
       "",
       "borx-explorer: --jobs needs a number of 1 or more, not 'tres'" + kTryReport},
      {{"report", "m.txt", "--jobs", "99999999999"},
       2,
       "",
       "borx-explorer: --jobs '99999999999' is too large (at most 2147483647)" + kTryReport},
      {{"report", "m.txt", "--output="},
       2,
       "",
       "borx-explorer: the output folder '' is empty" + kTryReport},
      {{"info"}, 2, "", "borx-explorer: info needs a model file" + kTryInfo},
      {{"info", "a", "b"},
       2,
       "",
       "borx-explorer: info takes one model file, not also 'b'" + kTryInfo},
      {{"info", "--no-cache=1", "a"},
       2,
       "",
       "borx-explorer: unexpected value after '--no-cache'" + kTryInfo},
  };
  for (const auto& row : rows) {
    const CliResult r = Cli(row.args);
    EXPECT_EQ(r.status, row.status) << Joined(row.args);
    // substr cuts the output to the length of the expected start. When the output is shorter, it
    // returns what there is and the comparison fails without an exception.
    EXPECT_EQ(r.out.substr(0, row.out.size()), row.out) << Joined(row.args);
    // An empty start would match any output, so a row that expects none needs this check of its
    // own.
    if (row.out.empty()) {
      EXPECT_EQ(r.out, "") << Joined(row.args);
    }
    EXPECT_EQ(r.err, row.err) << Joined(row.args);
  }
}

// OpensWindow only decides from the arguments, and nothing is opened here. The rows separate a
// document to show from a command, an option or a mistyped command; a word with a dot or a slash
// counts as a path even when no such file exists.
TEST(CommandLine, OneArgumentThatIsNeitherACommandNorAnOptionOpensTheWindow) {
  const struct {
    std::vector<std::string> args;
    bool window;
  } cases[] = {
      {{"modelo.txt"}, true},
      {{"/x/report"}, true},
      {{"report"}, false},
      {{"info"}, false},
      {{"--help"}, false},
      {{"-h"}, false},
      {{"--version"}, false},
      {{"-q"}, false},
      {{"a.txt", "b.txt"}, true},  // the second opened to compare (#59)
      {{"a.txt", "-q"}, false},
      {{"nope", "m.txt"}, false},  // a mistyped command before a model
      {{"report", "m.txt"}, false},
      {{}, false},
      {{""}, false},
      // One word that names no file is a mistyped command; a path opens the
      // window, which says that the file is missing.
      {{"reprot"}, false},
      {{"nada.txt"}, true},
      {{"x/reprot"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(OpensWindow(c.args), c.window) << Joined(c.args);
  // The same bare word that was refused in the table is accepted once a file of that name stands
  // in the current folder. That is why the test moves into a temporary folder, and it moves back
  // before dir goes out of scope.
  test::TempDir dir;
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.Path());
  test::WriteFile("reprot", "");
  EXPECT_TRUE(OpensWindow({"reprot"}));
  fs::current_path(cwd);
}

// One model is reported with several sets of options, and each run is checked three ways: the
// exact files, whether the values cut by the axis are warned of, and the line that counts what was
// written.
TEST(CommandLine, FormatsListTheFilesOfEachChartAndFitAxesHidesNoValue) {
  test::TempDir dir;
  const std::string model = dir.File("m.txt");
  // Values 1 .. 26: the wind series' charts cut them at 12.
  test::WriteFile(model, test::YearModelText({"VEL_a", "TMP_b"}, 3, 1));
  // The warning belongs to an image with a fixed axis: a run that writes only CSV files, or one
  // that fits the axes, has nothing cut and must stay silent. Adding png to csv brings the warning
  // back.
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> extensions;  // of each chart's files
    bool warned;
    const char* written;  // what the count counts: a chart once, whatever its files
  } cases[] = {
      {{}, {".jpg"}, true, "charts"},
      {{"--format", "jpg,png,svg,pdf"}, {".jpg", ".pdf", ".png", ".svg"}, true, "charts"},
      {{"--format=pdf,PNG,pdf", "--csv"}, {".csv", ".pdf", ".png"}, true, "charts"},
      {{"--format", "svg", "--fit-axes"}, {".svg"}, false, "charts"},
      {{"--fit-axes", "-q"}, {".jpg"}, false, "charts"},
      {{"--format", "csv"}, {".csv"}, false, "CSV files"},
      {{"--format", "csv", "--csv"}, {".csv"}, false, "CSV files"},
      {{"--format", "csv,png"}, {".csv", ".png"}, true, "charts"},
  };
  int run = 0;
  for (const auto& c : cases) {
    // Each run gets a folder of its own, as the file list is compared whole and leftovers of the
    // run before would spoil it. The counter is raised here, so from this line on it is 1 during
    // the first run.
    const std::string out = dir.File("out" + std::to_string(run++));
    std::vector<std::string> args{"report", "-o", out, model, "--jobs", "2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << Joined(args) << ": " << r.err;
    std::vector<std::string> files, expected;
    for (const auto& e : fs::directory_iterator(out)) files.push_back(e.path().filename());
    // Two charts for each of two series, times the extensions: four formats give 16 files and one
    // gives 4.
    for (const char* chart : {"PerfilAnual_", "PerfilDiarioEstacional_"})
      for (const char* series : {"TMP_b", "VEL_a"})
        for (const std::string& ext : c.extensions)
          expected.push_back(chart + std::string(series) + ext);
    // A directory iterator gives its entries in no set order, and the expected names are built by
    // chart rather than alphabetically, so both lists are sorted before they are compared.
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected) << Joined(args);
    const std::string warning = "borx-explorer: warning: " + model +
                                ": series VEL_a: seasonal chart: values up to 25 lie above its "
                                "y axis (-12 to 12)\n";
    // The search result is compared with the flag, so the one line checks both that the warning is
    // there when expected and that it is absent otherwise.
    EXPECT_EQ(r.err.find(warning) != std::string::npos, c.warned) << Joined(args) << ": " << r.err;
    // The other series holds the same range of values but has a wider axis, 0 to 35, so it must
    // not be warned of in any run.
    EXPECT_EQ(r.err.find("series TMP_b"), std::string::npos) << Joined(args) << ": " << r.err;
    // The first run reads the text; the later ones say that the cache
    // served them, and what that means (#51).
    const std::string from = run == 1 ? ""
                                      : " (from its cache " + dir.File("m.bin") +
                                            ", each sample to 1/65,000 of its step's range)";
    // The count stays 4 whatever the number of formats, being two series times two charts, even
    // when 16 files were written.
    EXPECT_EQ(r.out, model + from + ": 4 " + c.written + " written to " + out + "/\n")
        << Joined(args);
  }
}

// The broken model comes first on the line, so the good one is reported only if the run goes on
// after the failure. The run still ends with 1, and the summary names the model that failed even
// with -q.
TEST(CommandLine, ReportWritesImagesAndCsvAndGoesOnAfterAFailedModel) {
  test::TempDir dir;
  const std::string good = dir.File("bueno.txt");
  test::WriteFile(good, test::YearModelText({"KTM_a", "TMP_b"}, 4));
  const std::string bad = dir.File("malo.txt");
  test::ModelText t = test::SmallModel();
  t.lines[3] = "NPasos tres";
  test::WriteFile(bad, t.Text());
  // Neither sub nor salida exists yet; the report has to make both.
  const std::string out = dir.File("sub/salida");
  const CliResult r = Cli({"report", bad, good, "-o", out, "--csv", "-q", "--jobs", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "borx-explorer: " + bad +
                       ":4: \"tres\" is an invalid integer\nborx-explorer: 2 "
                       "models: 1 reported, 1 failed (" +
                       bad + ")\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++files;
  // Two series times two charts, each as a JPEG and a CSV file, make 8. The failed model adds
  // none.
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

// RunCommandLine is called directly because its last argument says that the error stream is a
// terminal, which a string stream could not show by itself.
TEST(CommandLine, OnATerminalTheLoadShowsAPercentage) {
  test::TempDir dir;
  const std::string good = dir.File("m.txt");
  test::WriteFile(good, test::YearModelText({"KTM_a"}, 2));
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine({"report", good, "-o", dir.File("o")}, out, err, true), 0);
  // The carriage return puts the cursor back at the start so that each percentage overwrites the
  // one before. The line is ended only at 100%, which is what the second search looks for.
  EXPECT_NE(err.str().find("\rborx-explorer: loading " + good + " 0%"), std::string::npos);
  EXPECT_NE(err.str().find(" 100%\n"), std::string::npos);
}

// The runs build on each other. The first finds no cache, reads the text and leaves a cache beside
// it; the second is served by that cache; the last names a model that does not exist and must end
// with 1.
TEST(CommandLine, InfoSummarisesTheModelAndTellsWhetherTheCacheServed) {
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  test::WriteFile(text, test::SmallModel().Text());
  CliResult r = Cli({"info", text});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("read from: text"), std::string::npos);
  EXPECT_NE(r.out.find("series: 2, steps: 3"), std::string::npos);
  EXPECT_NE(r.out.find("1. KTM_1: 3 steps, 4 samples"), std::string::npos);
  EXPECT_NE(r.out.find("A 2 x 4, B 2 x 2"), std::string::npos);
  EXPECT_NE(r.out.find("1. nivel: 3 points: 0.1 0.5 0.9"), std::string::npos);
  EXPECT_NE(r.out.find("auxiliary reducer: 1 x 4"), std::string::npos);
  // The cache newer than the text, however close their writes.
  test::MakeCacheNewer(text, dir.File("m.bin"));
  r = Cli({"info", text});
  EXPECT_NE(r.out.find("read from: cache " + dir.File("m.bin")), std::string::npos);
  r = Cli({"info", dir.File("nada.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "borx-explorer: " + dir.File("nada.txt") +
                       ": Synthesizer data, file NOT found:" + dir.File("nada.txt") + "\n");
}

// First the two commands run with --no-cache over a damaged cache, then one runs without it. The
// order matters: the last run replaces the damaged file, after which there would be nothing left
// to show that the option leaves it alone.
TEST(CommandLine, ADamagedCacheIsAWarningAndNoCacheLeavesItAlone) {
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  const std::string cache = dir.File("m.bin");
  test::WriteFile(text, test::YearModelText({"KTM_a"}, 2));
  // The damaged file must also be newer than the text, since an older cache would be passed over
  // without being read and no warning could come from it.
  auto damage = [&] {
    test::WriteFile(cache, "damaged");
    test::MakeCacheNewer(text, cache);
  };
  damage();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"info", "--no-cache", text},
           {"report", text, "--no-cache", "-q", "-o", dir.File("o")}}) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << args[0];
    // The bytes are compared as well as the messages: a cache that was rewritten in silence would
    // otherwise go unnoticed.
    EXPECT_EQ(test::ReadFile(cache), "damaged") << args[0];
  }
  EXPECT_NE(Cli({"info", "--no-cache", text}).out.find("read from: text"), std::string::npos);
  // Without the option the text is read, the cache rewritten, and the user told.
  const CliResult r = Cli({"info", text});
  // A cache that cannot be used costs a warning and not the run, since the text is still there to
  // be read. The numbers follow from the seven bytes of "damaged": reading stops at byte 4, which
  // leaves 3.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("read from: text"), std::string::npos);
  EXPECT_EQ(r.err, "borx-explorer: warning: " + cache +
                       ": cache not used: Damaged or incomplete model cache, byte 4: step "
                       "count: data missing (3 bytes left)\n");
  EXPECT_NE(test::ReadFile(cache), "damaged");
  EXPECT_EQ(Cli({"info", "--bogus", text}).status, 2);
}

TEST(CommandLine, AModelTheReportCannotDrawNamesTheModelAndTheSeries) {
  // An infinite sample: the model loads (without a cache), the statistics fail.
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  std::string model = test::YearModelText({"KTM_a", "TMP_b"}, 2);
  // The search for the step starts at the heading of the second series, so the first series stays
  // good and the message has to name the right one of the two.
  const std::size_t step = model.find("p x", model.find("serie TMP_b"));
  // The replacement runs up to the newline and leaves it in place, so the number of lines in the
  // model does not change.
  model.replace(step, model.find('\n', step) - step, "p x 1E9999 1");
  test::WriteFile(text, model);
  const CliResult r = Cli({"report", text, "-q", "--jobs", "1", "-o", dir.File("o")});
  EXPECT_EQ(r.status, 1);
  // Two messages in this order: the cache is refused with a warning, as the value has no 16-bit
  // code, and the run goes on until the statistics of the series fail and end it with an error.
  EXPECT_EQ(r.err, "borx-explorer: warning: " + dir.File("m.bin") +
                       ": cache not written: a sample does not fit its 16-bit code (Floating point "
                       "overflow)\nborx-explorer: " +
                       text + ": series TMP_b: Range check error\n");
}

// An allocation that failed is said as one, of the model, with what was
// being done where that is known (#50: it was "borx-explorer: std::bad_alloc").
TEST(CommandLine, AnAllocationThatFailedIsSaidAsOne) {
  // The printing function is called directly with a made-up exception, so no allocation has to
  // fail. The flag says whether the model had been loaded by then, and only a failure before that
  // point is told as one of the loading.
  const ModelInput in{"m.txt", "m.txt"};
  const struct {
    bool loaded;
    const char* line;
  } cases[] = {{false, "borx-explorer: m.txt: out of memory while loading the model\n"},
               {true, "borx-explorer: m.txt: out of memory\n"}};
  for (const auto& c : cases) {
    std::bad_alloc failure;
    std::ostringstream err;
    PrintModelFailure(err, in, c.loaded, failure);
    EXPECT_EQ(err.str(), c.line) << c.loaded;
  }
  // The same failure described in both languages; without the second argument the text is English.
  EXPECT_EQ(Describe(std::bad_alloc()).Message, "out of memory");
  EXPECT_EQ(Describe(std::bad_alloc(), Language::Spanish).Message, "sin memoria");
}

}  // namespace
}  // namespace borx

namespace borx {
namespace {

// The names of one folder level, files and folders alike, sorted because the iterator has no set
// order. A missing folder makes the iterator throw, so a test that calls this also proves that the
// folder exists.
std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Four spellings of the same request: short options apart, long ones with an equals sign, a
// cluster whose last letter takes the next word as its value, and a long option with its value in
// a separate word.
TEST(CommandLine, OptionsInEveryGnuFormWriteTheSameReport) {
  test::TempDir dir;
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.Path());
  // The model must be given by a relative name for the dash to be the first character, hence the
  // change of the current folder. Only the "--" in each line keeps the name from being read as
  // options.
  test::WriteFile("-m.txt", test::YearModelText({"KTM_a"}, 2));  // a name like an option
  const std::vector<std::vector<std::string>> forms = {
      {"report", "-q", "-o", "a", "--", "-m.txt"},
      {"report", "--quiet", "--output=b", "--", "-m.txt"},
      {"report", "-qo", "c", "--csv", "--", "-m.txt"},
      {"report", "--output", "d", "--jobs=1", "-q", "--", "-m.txt"},
  };
  for (const auto& args : forms) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << Joined(args) << ": " << r.err;
    EXPECT_EQ(r.err, "") << Joined(args);
  }
  EXPECT_EQ(FileNames("a"), (std::vector<std::string>{"PerfilAnual_KTM_a.jpg",
                                                      "PerfilDiarioEstacional_KTM_a.jpg"}));
  EXPECT_EQ(FileNames("b"), FileNames("a"));
  EXPECT_EQ(FileNames("c").size(), 4u);  // and the CSV files
  // One run sets --jobs=1 and the other leaves the default, so equal bytes also show that the
  // number of threads does not alter the image.
  EXPECT_EQ(test::ReadFile("d/PerfilAnual_KTM_a.jpg"), test::ReadFile("a/PerfilAnual_KTM_a.jpg"));
  fs::current_path(cwd);
}

// The system's text of an error number, as the messages carry it (through
// their code page): it follows the locale.
std::string SystemText(int err) { return Cp1252ToUtf8(Utf8ToCp1252(SystemErrorText(err))); }

// Each broken input is a small model with one line changed, and each row expects the complete
// message, with the file, the line where there is one, and the reason. The files are all prepared
// first, so that the table can refer to them by path.
TEST(CommandLine, MessagesNameTheCulprit) {
  test::TempDir dir;
  const std::string good = dir.File("bueno.txt");
  test::WriteFile(good, test::YearModelText({"VEL_z"}, 2));
  const std::string folder = dir.File("carpeta");
  fs::create_directory(folder);
  const std::string file = dir.File("archivo");
  test::WriteFile(file, "x");
  const std::string link = dir.File("enlace");
  fs::create_symlink(dir.File("no-hay"), link);
  const std::string utf16 = dir.File("utf16.txt");
  // The length is given because the text holds zero bytes: built from the pointer alone, the
  // string would end at the first of them. The first two bytes are the mark of little-endian
  // UTF-16, followed by two letters of two bytes each.
  test::WriteFile(utf16, std::string("\xFF\xFEN\0S\0", 6));
  const std::string longToken = dir.File("largo.txt");
  test::ModelText t = test::SmallModel();
  t.lines[9] = "p1 x " + std::string(70000, '1') + " 2 3 4";
  test::WriteFile(longToken, t.Text());
  const std::string badExpression = dir.File("expresion.txt");
  t = test::SmallModel();
  // Fields are separated by spaces, so the bracket opened in "(7" is never closed within its
  // field. The closing one is expected right after those two characters, at character 3.
  t.lines[26] = "f 2 x 5 6 (7 8 | -1 1/3";
  test::WriteFile(badExpression, t.Text());
  const std::string escape = dir.File("escape.txt");
  t = test::SmallModel();
  t.lines[7] = "serie: KTM_\x1b[31m";
  test::WriteFile(escape, t.Text());
  const std::string c1 = dir.File("c1.txt");
  // Only the name of the series is changed again, and the rest of the model from the step before
  // is used as it is. These bytes lie above ASCII and are control characters all the same, so they
  // must be refused and shown escaped like the escape character.
  t.lines[7] = "serie: KTM_\x81\x9D";
  test::WriteFile(c1, t.Text());
  // A name too long for a file is told by its start alone (#50: the whole
  // name came before it).
  const std::string longName = dir.File("nombre.txt");
  // "KTM_" and 225 letters make 229 bytes, one over the limit. The limit fits a file name of 255
  // bytes: 23 for "PerfilDiarioEstacional_", 228 for the series and 4 for ".jpg". The message
  // shows the first 40 characters, which are "KTM_" and 36 letters.
  t.lines[7] = "serie: KTM_" + std::string(225, 'n');
  test::WriteFile(longName, t.Text());
  const std::string big = dir.File("grande.txt");  // a clearness index of 1e8 loads
  std::string model = test::YearModelText({"TMP_b", "KTM_a"}, 2);
  // The search starts at the heading of KTM_a, which is the second series here, so TMP_b before it
  // is left unchanged.
  const std::size_t step = model.find("p x", model.find("serie KTM_a"));
  model.replace(step, model.find('\n', step) - step, "p x 1 1E8");
  test::WriteFile(big, model);

  // The row with two good-looking models asks for --axis-warnings=each, because a run of several
  // models would otherwise sum its warnings up by series instead of naming the model and the
  // chart.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } rows[] = {
      {{"info", folder},
       1,
       "borx-explorer: " + folder + ": Cannot open file \"" + folder + "\": " + SystemText(EISDIR) +
           "\n"},
      {{"info", dir.File("nada.txt")},
       1,
       "borx-explorer: " + dir.File("nada.txt") +
           ": Synthesizer data, file NOT found:" + dir.File("nada.txt") + "\n"},
      {{"report", "-q", "-o", file, good}, 1, "borx-explorer: " + file + ": Not a directory\n"},
      {{"report", "-q", "-o", link + "/", good},
       1,
       "borx-explorer: " + link + ": is a link to a missing folder: " + dir.File("no-hay") + "\n"},
      {{"info", utf16},
       1,
       "borx-explorer: " + utf16 +
           ":1: The file is encoded in UTF-16 (it starts with a byte order mark): that encoding "
           "is not supported\n"},
      {{"info", badExpression},
       1,
       "borx-explorer: " + badExpression +
           ":27: Error: cannot evaluate \"(7\" to a real number (')' expected at character "
           "3)\n"},
      {{"info", longToken},
       1,
       "borx-explorer: " + longToken +
           ":10: Range check error (the field is longer than 65,534 characters)\n"},
      {{"report", "-q", "--jobs", "1", "--axis-warnings=each", "-o", dir.File("o1"), good, big},
       1,
       // Its seasonal chart is written, cut at 1; the annual one cannot be drawn.
       "borx-explorer: warning: " + big +
           ": series KTM_a: seasonal chart: values up to 1.0989e+06 lie above its y axis (0 to "
           "1)\nborx-explorer: " +
           big +
           ": series KTM_a: Range check error\nborx-explorer: 2 models: 1 reported, 1 failed (" +
           big + ")\n"},
      {{"report", "-q", "-o", dir.File("o2"), escape},
       1,
       "borx-explorer: " + escape +
           ": The series \"KTM_\\x1b[31m\" cannot name a file: it holds '/', '\\' or a control "
           "character\n"},
      {{"report", "-q", "-o", dir.File("o3"), c1},
       1,
       "borx-explorer: " + c1 +
           ": The series \"KTM_\\x81\\x9d\" cannot name a file: it holds '/', '\\' or a "
           "control character\n"},
      {{"report", "-q", "-o", dir.File("o4"), longName},
       1,
       "borx-explorer: " + longName + ": The series \"KTM_" + std::string(36, 'n') +
           "...\" cannot name a file: its name has 229 bytes and the most is 228\n"},
  };
  for (const auto& row : rows) {
    const CliResult r = Cli(row.args);
    EXPECT_EQ(r.status, row.status) << Joined(row.args);
    EXPECT_EQ(r.err, row.err) << Joined(row.args);
  }
  // A name with control characters is shown escaped, in the summary too.
  const CliResult info = Cli({"info", escape});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("1. KTM_\\x1b[31m: 3 steps"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find('\x1b'), std::string::npos);
  const CliResult c1Info = Cli({"info", c1});
  EXPECT_NE(c1Info.out.find("1. KTM_\\x81\\x9d: 3 steps"), std::string::npos) << c1Info.out;
}

// With neither HOME nor -o there is no place to write to, and the report must say so as bad usage
// instead of joining an empty home to the folder's name.
TEST(CommandLine, WithoutHomeAndWithoutAFolderTheReportRefuses) {
  test::TempDir dir;
  const std::string good = dir.File("m.txt");
  test::WriteFile(good, test::YearModelText({"KTM_a"}, 2));
  const char* home = std::getenv("HOME");
  // The value is copied before the variable is removed, because the pointer from getenv refers to
  // the environment itself and need not outlive a change to it.
  const std::string saved = home != nullptr ? home : "";
  // "/basura" is what an empty home would lead to. Its state is remembered and compared
  // afterwards, instead of demanding that it be absent, since the machine may have such a folder
  // already.
  const bool existed = fs::exists("/basura");
  ::unsetenv("HOME");
  const CliResult r = Cli({"report", "-q", good});
  // HOME is put back right after the run and before the checks, so the other tests find it
  // whatever happens here. If it was not set at the start, it stays unset.
  if (home != nullptr) ::setenv("HOME", saved.c_str(), 1);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("HOME is not set"), std::string::npos) << r.err;
  EXPECT_EQ(fs::exists("/basura"), existed);
}

// The clash is with the second series of the second model, while its first series is new. That
// nothing of the model is written shows that all its names are compared before the first chart
// goes out.
TEST(CommandLine, ALaterModelWithASeriesNameOfAnEarlierOneIsRefused) {
  test::TempDir dir;
  const std::string first = dir.File("a.txt");
  const std::string second = dir.File("b.txt");
  test::WriteFile(first, test::YearModelText({"KTM_a", "TMP_b"}, 2));
  test::WriteFile(second, test::YearModelText({"VEL_c", "KTM_a"}, 3));
  const std::string out = dir.File("o");
  const CliResult r = Cli({"report", "-q", "-o", out, first, second});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "borx-explorer: " + second +
                       ": series KTM_a: its charts would replace those "
                       "that " +
                       first +
                       " wrote (--per-model gives each model a folder of its own); nothing of this "
                       "model is written\nborx-explorer: 2 models: 1 reported, 1 failed (" +
                       second + ")\n");
  // Four files are the two series of the first model times two charts; a fifth would be a chart of
  // VEL_c from the refused model.
  EXPECT_EQ(FileNames(out).size(), 4u);  // the first model's, none of the second
  // The same model twice, and one model repeating a name, are no conflict.
  EXPECT_EQ(Cli({"report", "-q", "-o", dir.File("p"), first, first}).status, 0);
}

// File names are plain bytes on Linux and need not be valid text. The two models differ in one
// such byte only, so if the arguments were decoded and encoded again, both would become the same
// name and neither file would be found.
TEST(CommandLine, ArgumentsThatAreNotUtf8KeepTheirOwnBytes) {
  test::TempDir dir;
  // Latin-1 names: each invalid byte would decode to the same U+FFFD.
  const std::string first = dir.File("modelo_\xe1.txt");
  const std::string second = dir.File("modelo_\xe9.txt");
  test::WriteFile(first, test::YearModelText({"KTM_a"}, 2));
  test::WriteFile(second, test::YearModelText({"TMP_b"}, 2));
  const std::string out = dir.File("salida");
  CliResult r = Cli({"report", "-q", "-o", out, first, second});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FileNames(out),
            (std::vector<std::string>{"PerfilAnual_KTM_a.jpg", "PerfilAnual_TMP_b.jpg",
                                      "PerfilDiarioEstacional_KTM_a.jpg",
                                      "PerfilDiarioEstacional_TMP_b.jpg"}));
  // A folder and a model that differ in their invalid byte, in both forms of -o.
  const std::string model = dir.File("d\xe1");
  test::WriteFile(model, test::YearModelText({"VEL_c"}, 2));
  for (const std::string& folder : {std::string("d\xe9"), std::string("e\xe9")}) {
    // The first letter of the folder picks the form of the option, so the value is tried once as a
    // word of its own and once joined with an equals sign. In the first form, the folder and the
    // model also differ in just their last byte.
    const std::vector<std::string> args =
        folder[0] == 'd'
            ? std::vector<std::string>{"report", "-q", "-o", dir.File(folder), model}
            : std::vector<std::string>{"report", "-q", "--output=" + dir.File(folder), model};
    r = Cli(args);
    EXPECT_EQ(r.status, 0) << Joined(args) << ": " << r.err;
    EXPECT_EQ(
        FileNames(dir.File(folder)),
        (std::vector<std::string>{"PerfilAnual_VEL_c.jpg", "PerfilDiarioEstacional_VEL_c.jpg"}))
        << Joined(args);
  }
}

// Every write to /dev/full fails as on a full disk. Even the help and the version must then end
// with 1, since a caller that saves the output would otherwise take an empty file for a good one.
TEST(CommandLine, AFullOutputStreamIsAWriteError) {
  test::TempDir dir;
  const std::string model = dir.File("m.txt");
  test::WriteFile(model, test::YearModelText({"KTM_a", "TMP_b"}, 4));
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"--version"},
                                             {"info", model},
                                             {"report", "-q", "-o", dir.File("o"), model}}) {
    // The stream is opened anew for each command, because the error state of a failed stream would
    // stay and make the next command fail for the wrong reason. It is buffered, so short outputs
    // fail only when they are flushed.
    std::ofstream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    std::ostringstream err;
    EXPECT_EQ(RunCommandLine(args, full, err), 1) << Joined(args);
    EXPECT_EQ(err.str(), "borx-explorer: write error: " + SystemText(ENOSPC) + "\n")
        << Joined(args);
  }
  // A write that fails at once, before the report goes on reading and
  // writing files: its reason is the one told.
  std::ofstream full;
  // Without a buffer the first line of output fails at once. The buffer has to be taken away
  // before the file is opened, as the request may have no effect afterwards.
  full.rdbuf()->pubsetbuf(nullptr, 0);
  full.open("/dev/full");
  std::ostringstream err;
  const std::string other = dir.File("otro.txt");
  test::WriteFile(other, test::YearModelText({"VEL_c"}, 4));
  // After the failed write the run goes on to a second model and to one that does not exist, and
  // that later failure has a system error of its own. The message must still give the full disk as
  // the reason.
  EXPECT_EQ(RunCommandLine({"report", "-q", "-o", dir.File("p"), model, other, dir.File("nada")},
                           full, err),
            1);
  // The text is compared from the write error to the end, which lets other messages come before it
  // but none after it. If it is missing altogether, substr throws and the test fails.
  EXPECT_EQ(err.str().substr(err.str().find("borx-explorer: write error")),
            "borx-explorer: write error: " + SystemText(ENOSPC) + "\n");
}

// The command run with its standard input reading fd (closed here).
CliResult CliWithInput(int fd, std::vector<std::string> args) {
  // Descriptor 0 is kept as a copy, replaced by fd for the length of the run, and then put back.
  // Closing fd leaves descriptor 0 as its only holder, so restoring the old input also closes a
  // pipe's reading end and a writer still at work gets an error instead of waiting.
  const int saved = ::dup(0);
  ::dup2(fd, 0);
  ::close(fd);
  CliResult r = Cli(std::move(args));
  ::dup2(saved, 0);
  ::close(saved);
  return r;
}

// The descriptor opened here is handed over and closed by the function called, so there is nothing
// to close in this one.
CliResult CliWithInputFile(const std::string& file, std::vector<std::string> args) {
  return CliWithInput(::open(file.c_str(), O_RDONLY), std::move(args));
}

// The command run with its standard input a pipe that text is written into.
// A command that leaves the pipe unread fails its test instead of killing
// it: the writer then meets a closed pipe.
CliResult CliWithPipedInput(const std::string& text, std::vector<std::string> args) {
  int ends[2];
  // No command ends with -1, so a pipe that could not be made shows up as a failed check of the
  // status in the calling test.
  if (::pipe(ends) != 0) return {-1, "", "pipe failed"};
  // The previous handler is kept and put back only after the writer has been joined; restored any
  // earlier, a late write to the closed pipe could still raise the signal.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  // The text is written from a second thread because a pipe holds a limited amount: writing it all
  // before the command starts to read could block for ever. The text is held by reference, which
  // is sound because the thread is joined before this function returns.
  std::thread writer([&text, end = ends[1]] {
    for (std::size_t at = 0; at < text.size();) {
      // write may take only part of what it is offered, so the loop goes on from where it stopped.
      // A result of 0 or less ends it, and closing the end afterwards tells the reader that the
      // input is complete.
      const ssize_t n = ::write(end, text.data() + at, text.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(end);
  });
  CliResult r = CliWithInput(ends[0], std::move(args));
  writer.join();
  std::signal(SIGPIPE, previous);
  return r;
}

// The input is tried as a redirected file and as a pipe, for both commands. In each case the name
// shown is the dash, in the summary, in the report's line and in the error with its line number.
TEST(CommandLine, DashIsTheStandardInputNamedDashAndReadWithoutACache) {
  test::TempDir dir;
  const std::string text = test::YearModelText({"KTM_a"}, 2);
  const std::string model = dir.File("m.txt");
  test::WriteFile(model, text);
  CliResult r = CliWithInputFile(model, {"info", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no cache beside the standard input, not even a warning
  // rfind with position 0 can match only at the very start, so a result of 0 means that the output
  // begins with this text.
  EXPECT_EQ(r.out.rfind("model: -\nread from: text\n", 0), 0u) << r.out;
  // The redirected file has a path of its own, and read by that path it would get this cache. Read
  // as the standard input it must leave nothing beside it.
  EXPECT_FALSE(fs::exists(dir.File("m.bin")));
  r = CliWithPipedInput(text, {"report", "-q", "-o", dir.File("o"), "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("-: 2 charts written to ", 0), 0u) << r.out;
  EXPECT_EQ(FileNames(dir.File("o")).size(), 2u);
  test::ModelText bad = test::SmallModel();
  bad.lines[3] = "NPasos tres";
  r = CliWithPipedInput(bad.Text(), {"info", "-"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "borx-explorer: -:4: \"tres\" is an invalid integer\n");
  // A file named - is given as ./-.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.Path());
  test::WriteFile("-", text);
  // The prefix takes the special meaning away: the file is opened by its path and keeps the name
  // as typed.
  r = Cli({"info", "./-"});
  fs::current_path(cwd);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("model: ./-\nread from: text\n", 0), 0u) << r.out;
}

// The three names are written differently, one of them being a symbolic link, so the match has to
// be made on the file itself and not on the spelling. The first name is the one reported, and each
// later one costs a warning but not the exit status.
TEST(CommandLine, AFileGivenTwiceIsReportedOnce) {
  test::TempDir dir;
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.Path());
  test::WriteFile("m1.txt", test::YearModelText({"KTM_a"}, 2));
  fs::create_symlink("m1.txt", "enlace.txt");
  const CliResult r = Cli({"report", "-q", "-o", "o", "m1.txt", "./m1.txt", "enlace.txt"});
  // The standard input may be the same file too.
  const CliResult input = CliWithInputFile("m1.txt", {"report", "-q", "-o", "o", "m1.txt", "-"});
  fs::current_path(cwd);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "borx-explorer: warning: ./m1.txt: the same file as m1.txt, reported once\n"
            "borx-explorer: warning: enlace.txt: the same file as m1.txt, reported once\n");
  // Each reported model gives one line on the standard output, so a single newline means that the
  // file was reported once.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_EQ(input.status, 0) << input.err;
  EXPECT_EQ(input.err, "borx-explorer: warning: -: the same file as m1.txt, reported once\n");
}

// The default folder is basura inside HOME. It is made when only it is missing, but a home that
// does not exist is taken for a mistake in HOME and is not created.
TEST(CommandLine, TheDefaultFolderIsMadeInsideAnExistingHomeOnly) {
  test::TempDir dir;
  const std::string good = dir.File("m.txt");
  test::WriteFile(good, test::YearModelText({"KTM_a"}, 2));
  const char* home = std::getenv("HOME");
  const std::string saved = home != nullptr ? home : "";
  ::setenv("HOME", dir.File("no/deep").c_str(), 1);
  // Both runs finish and HOME is put back before anything is checked. If the variable was not set
  // at the start it is removed again, since an empty value would not be the same.
  const CliResult missing = Cli({"report", "-q", good});
  fs::create_directory(dir.File("casa"));
  ::setenv("HOME", dir.File("casa").c_str(), 1);
  const CliResult made = Cli({"report", "-q", good});
  if (home != nullptr)
    ::setenv("HOME", saved.c_str(), 1);
  else
    ::unsetenv("HOME");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "borx-explorer: " + dir.File("no/deep") +
                             ": the home folder (HOME) does not exist, so " +
                             dir.File("no/deep/basura") + " is not made\n");
  // The first of the two missing levels is looked for, which shows that not even part of the path
  // was made.
  EXPECT_FALSE(fs::exists(dir.File("no")));
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(FileNames(dir.File("casa/basura")).size(), 2u);
  // -o DIR makes the missing folders of its path.
  EXPECT_EQ(Cli({"report", "-q", "-o", dir.File("a/b/c"), good}).status, 0);
  EXPECT_EQ(FileNames(dir.File("a/b/c")).size(), 2u);
}

// A file that is not found fails before any percentage is shown, so there is no open line to end.
// A newline printed all the same would leave an empty line, which is what the searches for two
// newlines in a row look for.
TEST(CommandLine, OnATerminalOnlyALoadThatShowedItsPercentageEndsItsLine) {
  test::TempDir dir;
  const std::string missing = dir.File("nada.txt");
  const std::string good = dir.File("m.txt");
  test::WriteFile(good, test::YearModelText({"KTM_a"}, 2));
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine({"report", missing, good, "-o", dir.File("o")}, out, err, true), 1);
  // The expected text is the start of the output up to the second model's heading. What follows it
  // is the percentage of that load, which is left out because its steps are not fixed.
  EXPECT_EQ(err.str().rfind("borx-explorer: model 1 of 2: " + missing + "\nborx-explorer: " +
                                missing + ": Synthesizer data, file NOT found:" + missing +
                                "\nborx-explorer: model 2 of 2: " + good + "\n",
                            0),
            0u)
      << err.str();
  EXPECT_EQ(err.str().find("\n\n"), std::string::npos) << err.str();
  std::ostringstream out1, err1;
  // The same for a model that is alone, which has no heading line before its error.
  EXPECT_EQ(RunCommandLine({"report", missing, "-o", dir.File("o")}, out1, err1, true), 1);
  EXPECT_EQ(err1.str().find("\n\n"), std::string::npos) << err1.str();
}

// Every file under dir, by its path below dir, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& dir) {
  // The map orders the files by their relative path, so two folders with the same contents compare
  // equal in whatever order the system lists them. Folders are passed over, which means that an
  // empty one does not show.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      files[fs::relative(e.path(), dir).string()] = test::ReadFile(e.path().string());
  return files;
}

// Each model is first reported alone into a folder named after its stem, and then all are reported
// together with --per-model. Both trees must match file by file, which catches a chart put in the
// wrong folder as well as one drawn differently.
TEST(ManyModels, PerModelWritesTheBytesOfEachModelReportedAlone) {
  test::TempDir dir;
  // The same series names in every model, and names whose stem is not the
  // obvious one.
  const std::vector<std::string> names = {"site1.txt", "b.model.txt", "noext", ".txt"};
  std::vector<std::string> models;
  for (std::size_t i = 0; i < names.size(); ++i) {
    models.push_back(dir.File(names[i]));
    test::WriteFile(models.back(),
                    test::YearModelText({"KTM_a", "TMP_b", "VEL_c"}, 2 + static_cast<int>(i)));
  }
  std::map<std::string, std::string> alone;
  // Only the last extension goes: "b.model.txt" gives "b.model". A name without one stays, and
  // ".txt" is kept whole because nothing would be left of it.
  const std::vector<std::string> stems = {"site1", "b.model", "noext", ".txt"};
  for (std::size_t i = 0; i < models.size(); ++i) {
    const std::string out = dir.File("alone/" + stems[i]);
    // The cache is left out here and in the runs below, so that both sides draw from the text. A
    // cache holds each sample rounded to 1/65,000 of its step's range, which could alter the
    // output.
    ASSERT_EQ(Cli({"report", "-q", "--csv", "--no-cache", "-o", out, models[i]}).status, 0);
  }
  alone = FilesUnder(dir.File("alone"));
  // Three series times two charts, each as JPEG and CSV, make 12 files for each of the 4 models.
  EXPECT_EQ(alone.size(), 4u * 12u);
  for (const char* jobs : {"1", "4", "16"}) {
    const std::string out = dir.File(std::string("many") + jobs);
    std::vector<std::string> args = {"report", "-q", "--no-cache", "--csv", "--per-model",
                                     "--jobs", jobs, "-o",         out};
    args.insert(args.end(), models.begin(), models.end());
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The maps hold whole images. Comparing them inside EXPECT_TRUE keeps a failure to one short
    // line, where EXPECT_EQ would print all their bytes.
    EXPECT_TRUE(FilesUnder(out) == alone) << jobs;
    EXPECT_NE(r.out.find(models[1] + ": 6 charts written to " + out + "/b.model/\n"),
              std::string::npos)
        << r.out;
  }
}

// Both files have the stem m in different folders, so the second would write over the first. The
// cache is part of what must not be written: the first model gets its m.bin and the refused one
// gets none.
TEST(ManyModels, TheLaterOfTwoModelsOfOneStemIsRefusedBeforeItWritesAnything) {
  test::TempDir dir;
  fs::create_directories(dir.File("a"));
  fs::create_directories(dir.File("b"));
  const std::string first = dir.File("a/m.txt"), second = dir.File("b/m.txt");
  test::WriteFile(first, test::YearModelText({"KTM_a"}, 2));
  test::WriteFile(second, test::YearModelText({"KTM_a"}, 3));
  const std::string out = dir.File("o");
  const CliResult r = Cli({"report", "-q", "--per-model", "-o", out, first, second});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "borx-explorer: " + second + ": its files would go to the folder m/ of " +
                       first +
                       "; nothing of this model is written\nborx-explorer: 2 models: 1 "
                       "reported, 1 failed (" +
                       second + ")\n");
  EXPECT_EQ(FileNames(out), std::vector<std::string>{"m"});
  EXPECT_EQ(FileNames(out + "/m").size(), 2u);
  EXPECT_TRUE(fs::exists(dir.File("a/m.bin")));
  EXPECT_FALSE(fs::exists(dir.File("b/m.bin")));
}

// How a folder that ignores case (a FAT stick, an SMB share) finds a path
// below g_caseBlind: each name is its folder's entry that equals it but for
// the case of its ASCII letters (the entry itself when there is one).
std::string g_caseBlind;
std::string CaseBlindLookup(const std::string& path) {
  // Paths outside the folder are returned unchanged. The slash is part of the comparison, so a
  // neighbour whose name merely starts the same way is not taken for something inside it.
  if (g_caseBlind.empty() || path.rfind(g_caseBlind + "/", 0) != 0) return path;
  const auto sameButCase = [](const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal reads as many characters of the
    // second name as the first one has. The casts are needed since tolower is not defined for
    // negative values, which a plain char above ASCII can have.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  // The path is followed one name at a time, each looked up in the folder found so far. With an
  // entry "Site" in out, the path out/site ends as out/Site, and names below it are then searched
  // in Site.
  std::string found = g_caseBlind;
  std::stringstream rest(path.substr(g_caseBlind.size() + 1));
  for (std::string name; std::getline(rest, name, '/');) {
    if (name.empty()) continue;
    std::string next = found + "/" + name;
    std::error_code ec;
    // The folder is searched only when the exact name is missing, so an exact match wins. If
    // nothing matches, the name is kept as it was asked for, which is what a file about to be
    // created needs.
    if (!fs::exists(next, ec) && fs::is_directory(found, ec))
      for (const auto& e : fs::directory_iterator(found, ec))
        if (sameButCase(e.path().filename().string(), name)) {
          next = e.path().string();
          break;
        }
    found = next;
  }
  return found;
}

// Names whose bytes differ, which such a folder takes for one: the later
// model is refused as a later model of the same names is, before it writes
// anything, whatever was rendered ahead (#47). Where case counts, both are
// written.
TEST(ManyModels, NamesAFolderThatIgnoresCaseTakesForOneAreRefusedAsTheSameNamesAre) {
  // The table covers the two ways of clashing: two model folders, Site and site, and two series,
  // TMP_a and TMP_A, whose charts would share one folder. In the second case VEL_c is new and must
  // be held back together with the series that clashes.
  test::TempDir dir;
  fs::create_directories(dir.File("fat"));
  const std::string upper = dir.File("Site.txt"), lower = dir.File("site.txt");
  const std::string a = dir.File("a.txt"), c = dir.File("c.txt");
  test::WriteFile(upper, test::YearModelText({"KTM_a"}, 2));
  test::WriteFile(lower, test::YearModelText({"KTM_a"}, 3));
  test::WriteFile(a, test::YearModelText({"TMP_a"}, 2));
  test::WriteFile(c, test::YearModelText({"VEL_c", "TMP_A"}, 3));
  const std::string out = dir.File("fat/out");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> files;  // in out
    std::size_t written;             // in out, or in out/Site/
  } cases[] = {
      {"a folder of each model",
       {"--per-model", upper, lower},
       "borx-explorer: " + lower + ": its files would go to the folder Site/ of " + upper +
           "; nothing of this model is written\nborx-explorer: 2 models: 1 reported, 1 failed (" +
           lower + ")\n",
       {"Site"},
       2},
      {"one folder",
       {a, c},
       "borx-explorer: " + c + ": series TMP_A: its charts would replace those that " + a +
           " wrote (--per-model gives each model a folder of its own); nothing of this model is "
           "written\nborx-explorer: 2 models: 1 reported, 1 failed (" +
           c + ")\n",
       {"PerfilAnual_TMP_a.jpg", "PerfilDiarioEstacional_TMP_a.jpg"},
       2},
  };
  // The folder is set before the hook is installed, since the lookup compares each path with it.
  g_caseBlind = dir.File("fat");
  SetPathLookupHook(CaseBlindLookup);
  for (const auto& row : cases)
    for (const char* jobs : {"1", "8"}) {
      // The output is cleared before each run, so that the files of the run before can neither
      // clash with the new ones nor be counted.
      fs::remove_all(out);
      std::vector<std::string> args = {"report", "-q", "--no-cache", "--jobs", jobs, "-o", out};
      args.insert(args.end(), row.args.begin(), row.args.end());
      const CliResult r = Cli(args);
      EXPECT_EQ(r.status, 1) << row.name << " " << jobs;
      EXPECT_EQ(r.err, row.err) << row.name << " " << jobs;
      EXPECT_EQ(FileNames(out), row.files) << row.name << " " << jobs;
      // A single entry means that the case is the one with model folders, and then the charts are
      // counted inside Site. In the other case they lie in out itself.
      EXPECT_EQ(FileNames(row.files.size() == 1 ? out + "/Site" : out).size(), row.written)
          << row.name;
    }
  // Without the hook the names are looked up as the file system has them, and the same two models
  // no longer clash: three series times two charts make 6 files.
  SetPathLookupHook(nullptr);
  fs::remove_all(out);
  const CliResult r = Cli({"report", "-q", "--no-cache", "-o", out, a, c});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FileNames(out).size(), 6u);
}

TEST(ManyModels, AStemOfDotsIsNoStemAndTheModelsFilesStayInTheirFolder) {
  // '...txt' would have the stem '..', the folder above, and '..txt' the
  // stem '.', the output folder itself: the whole name is the stem, as for
  // '.txt' (#47).
  test::TempDir dir;
  std::vector<std::string> models;
  for (const char* name : {"...txt", "..txt", ".txt"}) {
    models.push_back(dir.File(name));
    test::WriteFile(models.back(), test::YearModelText({"KTM_a"}, 2));
  }
  // The output folder is nested one level so that charts written into the folder above would
  // appear in out, beside in. The listing of out checks that nothing did.
  const std::string out = dir.File("out/in");
  std::vector<std::string> args = {"report", "-q", "--no-cache", "--per-model", "-o", out};
  args.insert(args.end(), models.begin(), models.end());
  const CliResult r = Cli(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FileNames(dir.File("out")), std::vector<std::string>{"in"});
  EXPECT_EQ(FileNames(out), (std::vector<std::string>{"...txt", "..txt", ".txt"}));
  for (const char* stem : {"...txt", "..txt", ".txt"})
    EXPECT_EQ(
        FileNames(out + "/" + stem),
        (std::vector<std::string>{"PerfilAnual_KTM_a.jpg", "PerfilDiarioEstacional_KTM_a.jpg"}))
        << stem;
  EXPECT_NE(r.out.find(models[0] + ": 2 charts written to " + out + "/...txt/\n"),
            std::string::npos)
      << r.out;
}

// The text that another process rewrites at the first rename of a run,
// the rename of its cache.
std::string g_rewrite, g_rewriteWith;
// Installed as the hook that is told of each step of writing a file. Emptying g_rewrite makes it
// act on one rename only, and lets the test see afterwards that the moment really came.
int RewriteAtTheFirstRename(const char* step) {
  if (std::strcmp(step, "rename") == 0 && !g_rewrite.empty()) {
    test::WriteFile(g_rewrite, g_rewriteWith);
    g_rewrite.clear();
  }
  return 0;
}

TEST(ManyModels, ATextChangedWhileTheReportWritesItsCacheGetsNoCacheAndTheRunIsWarned) {
  // The report writes the cache once it accepts the model: the same rule
  // as a load's, and its warning reaches stderr (#47).
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a"}, 2));
  g_rewrite = text;
  // The new text has other series than the old one, so the charts tell which of the two texts was
  // drawn.
  g_rewriteWith = test::YearModelText({"TMP_b", "VEL_c"}, 2);
  // The hook stays in place for this one run and is removed before the checks, since it applies to
  // every file that the process writes.
  SetFileFaultHook(RewriteAtTheFirstRename);
  const CliResult r = Cli({"report", "-q", "-o", dir.File("o"), text});
  SetFileFaultHook(nullptr);
  EXPECT_TRUE(g_rewrite.empty());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "borx-explorer: warning: " + dir.File("m.bin") +
                       ": cache not written: the model file changed while the cache was written\n");
  // The charts belong to the text as it was loaded, before the change, and the run counts as a
  // success. Only the cache is given up, because it would be newer than the text while holding the
  // old series.
  EXPECT_EQ(
      FileNames(dir.File("o")),
      (std::vector<std::string>{"PerfilAnual_KTM_a.jpg", "PerfilDiarioEstacional_KTM_a.jpg"}));
  EXPECT_FALSE(fs::exists(dir.File("m.bin")));
  // With no cache in the way the next load reads the new text, whose second series is VEL_c. A
  // stale cache would have gone on showing KTM_a.
  EXPECT_NE(Cli({"info", text}).out.find("2. VEL_c"), std::string::npos);
}

// The refusal depends on the other models of the run and not on the model itself. It leaves no
// cache behind, and the same file reported alone is accepted and gets one.
TEST(ManyModels, AModelRefusedForItsSeriesNamesWritesNoCache) {
  test::TempDir dir;
  const std::string first = dir.File("a.txt"), second = dir.File("b.txt");
  test::WriteFile(first, test::YearModelText({"KTM_a"}, 2));
  test::WriteFile(second, test::YearModelText({"KTM_a"}, 3));
  EXPECT_EQ(Cli({"report", "-q", "-o", dir.File("o"), first, second}).status, 1);
  EXPECT_TRUE(fs::exists(dir.File("a.bin")));
  EXPECT_FALSE(fs::exists(dir.File("b.bin")));
  // Accepted in a run of its own, it is.
  EXPECT_EQ(Cli({"report", "-q", "-o", dir.File("o2"), second}).status, 0);
  EXPECT_TRUE(fs::exists(dir.File("b.bin")));
}

TEST(ManyModels, AFailingModelInTheMiddleLeavesTheOthersWhole) {
  test::TempDir dir;
  const std::string a = dir.File("a.txt"), bad = dir.File("bad.txt"), cut = dir.File("cut.txt"),
                    c = dir.File("c.txt");
  test::WriteFile(a, test::YearModelText({"KTM_a", "TMP_b"}, 2));
  // The number of series is not a number, so this model fails while it is read and does not even
  // get a folder.
  test::WriteFile(bad, "libre\nNSeries x\n");
  // Its second series cannot name a file: its first series stays written.
  test::WriteFile(cut, test::YearModelText({"KTM_a", "TMP_\x7f", "VEL_c"}, 2));
  test::WriteFile(c, test::YearModelText({"KTM_a", "TMP_b"}, 3));
  const std::string out = dir.File("o");
  // The output is removed between the two rounds but the caches beside the models are kept, so the
  // rounds differ both in the number of threads and in where the models are read from.
  for (const char* jobs : {"1", "8"}) {
    fs::remove_all(out);
    const CliResult r =
        Cli({"report", "-q", "--per-model", "--jobs", jobs, "-o", out, a, bad, cut, c});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(FileNames(out), (std::vector<std::string>{"a", "c", "cut"})) << jobs;
    EXPECT_EQ(FileNames(out + "/a").size(), 4u);
    // The series are written in their order up to the one that cannot name a file. The third has a
    // good name but comes after it, so it is not written.
    EXPECT_EQ(
        FileNames(out + "/cut"),
        (std::vector<std::string>{"PerfilAnual_KTM_a.jpg", "PerfilDiarioEstacional_KTM_a.jpg"}));
    EXPECT_EQ(FileNames(out + "/c").size(), 4u);
    // The second run's models are served by the caches the first wrote.
    const auto from = [&](const std::string& model) {
      return std::string(jobs) == "1"
                 ? ""
                 : " (from its cache " + TModeloSintetizadorBORX::CacheFileName(model) +
                       ", each sample to 1/65,000 of its step's range)";
    };
    // Only the models that were reported whole have a line here. The one that was cut has none,
    // although two of its charts are on disk; it is told on the error stream instead.
    EXPECT_EQ(r.out, a + from(a) + ": 4 charts written to " + out + "/a/\n" + c + from(c) +
                         ": 4 charts written to " + out + "/c/\n");
    EXPECT_NE(r.err.find("borx-explorer: " + bad + ":"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("borx-explorer: " + cut + ": The series \"TMP_\\x7f\""), std::string::npos)
        << r.err;
  }
}

// The series of a text are drawn while the rest of it loads (#54): a
// parse error in its last step leaves no file of the model, no temporary
// one, no folder and no cache, and says the error as ever.
TEST(ManyModels, AParseErrorInTheLastSeriesLeavesNothingOfItsModel) {
  test::TempDir dir;
  const std::string a = dir.File("a.txt"), bad = dir.File("bad.txt"), c = dir.File("c.txt");
  test::WriteFile(a, test::YearModelText({"KTM_a", "TMP_b"}, 2));
  test::WriteFile(c, test::YearModelText({"KTM_a", "TMP_b"}, 3));
  std::string text = test::YearModelText({"KTM_a", "TMP_b", "VEL_c"}, 2);
  // The search finds the newline that ends the last step, just before the lines that follow the
  // series. From there the start of that step is found by going back to the newline before it.
  const std::size_t end = text.find("\nign\nign\nNCOLSB");
  const std::size_t last = text.rfind('\n', end - 1) + 1;
  text.replace(last, end - last, "p x 1 2x5");
  test::WriteFile(bad, text);
  // The line number is counted instead of written down: the newlines before the step, plus one.
  // The replacement did not touch the text before it, so the count is right for the changed file
  // too.
  const std::string line = std::to_string(std::count(text.begin(), text.begin() + last, '\n') + 1);
  const std::string said = "borx-explorer: " + bad + ":" + line +
                           ": Error: cannot evaluate \"2x5\" to a real number (an operator "
                           "expected at character 4)\n";
  const std::string out = dir.File("o");
  for (const char* jobs : {"1", "8"}) {
    SCOPED_TRACE(jobs);
    fs::remove_all(out);
    CliResult r = Cli({"report", "--jobs", jobs, "-o", out, bad});
    EXPECT_EQ(r.status, 1);
    // This run is not quiet, yet the error is all it says: no line of progress may name a series
    // whose charts were drawn ahead and then dropped.
    EXPECT_EQ(r.err, said);
    // The output folder itself exists, or the listing would throw; it must hold nothing, neither
    // charts nor temporary files.
    EXPECT_TRUE(FileNames(out).empty());
    r = Cli({"report", "-q", "--per-model", "--jobs", jobs, "-o", out, a, bad, c});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, said + "borx-explorer: 3 models: 2 reported, 1 failed (" + bad + ")\n");
    EXPECT_EQ(FileNames(out), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(FileNames(out + "/c").size(), 4u);
    EXPECT_FALSE(fs::exists(dir.File("bad.bin")));
    EXPECT_TRUE(fs::exists(dir.File("c.bin")));
    // The caches of the good models are removed so that the next round reads their texts again, as
    // this one did, instead of being served by the caches.
    fs::remove(dir.File("a.bin"));
    fs::remove(dir.File("c.bin"));
  }
}

// With -q only the run's summary is said; one model says neither its
// number nor a summary (#51).
TEST(ManyModels, ProgressNamesEachModelOfHowManyAndQuietOnlySumsTheRunUp) {
  // The same two models run with progress, then quietly, and then one of them runs alone. The
  // whole error stream is compared each time, so a line too many fails as well as one that is
  // missing.
  test::TempDir dir;
  const std::string a = dir.File("a.txt"), b = dir.File("b.txt");
  test::WriteFile(a, test::YearModelText({"KTM_a"}, 2));
  test::WriteFile(b, test::YearModelText({"KTM_a", "TMP_b"}, 2));
  CliResult r = Cli({"report", "--per-model", "-o", dir.File("o"), a, b});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "borx-explorer: model 1 of 2: " + a +
                       "\nborx-explorer: [1/1] KTM_a\nborx-explorer: model 2 of 2: " + b +
                       "\nborx-explorer: [1/2] KTM_a\nborx-explorer: [2/2] TMP_b\nborx-explorer: "
                       "2 models: 2 reported, none failed\n");
  r = Cli({"report", "-q", "--per-model", "-o", dir.File("o"), a, b});
  EXPECT_EQ(r.err, "borx-explorer: 2 models: 2 reported, none failed\n");
  // With a single model the series are still counted, but the heading and the closing summary are
  // gone.
  r = Cli({"report", "--per-model", "-o", dir.File("o"), b});
  EXPECT_EQ(r.err, "borx-explorer: [1/2] KTM_a\nborx-explorer: [2/2] TMP_b\n");
}

}  // namespace
}  // namespace borx

namespace borx {
namespace {

// A study that keeps a folder per site, each holding a file of the same
// name: --per-model=parent names each model's folder after the site's,
// --per-model=path after its path below the folder all the models share,
// and a name two models would share is refused before the later one writes
// anything, naming both, as --per-model's stems are (#51).
TEST(ManyModels, PerModelNamesTheFoldersAsTheStudyKeepsItsSites) {
  test::TempDir dir;
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.Path());
  for (const char* site :
       {"layout/denver", "layout/seattle", "other/denver", "layout/nested/boise"}) {
    fs::create_directories(site);
    test::WriteFile(std::string(site) + "/model.txt", test::YearModelText({"KTM_a"}, 2));
  }
  test::WriteFile("model.txt", test::YearModelText({"KTM_a"}, 2));
  // The expected folder for a model given as "model.txt" or "./model.txt". Neither name holds a
  // folder, so the name has to come from the current folder's real path.
  const std::string here = fs::current_path().filename().string();
  const std::string kCharts = ": 2 charts written to ";
  // Under path, the common folder is found after the paths are simplified.
  // "layout/nested/boise/../../seattle" is "layout/seattle", so together with "layout/denver" it
  // shares layout and leaves "denver/model" and "seattle/model".
  const struct {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> folders;  // each model's, in order; empty: refused
    std::string err;
  } cases[] = {
      {{"--per-model=parent", "layout/denver/model.txt", "layout/seattle/model.txt"},
       0,
       {"denver", "seattle"},
       "borx-explorer: 2 models: 2 reported, none failed\n"},
      // Today's refusal without the value: both are the stem model.
      {{"--per-model", "layout/denver/model.txt", "layout/seattle/model.txt"},
       1,
       {"model", ""},
       "borx-explorer: layout/seattle/model.txt: its files would go to the folder model/ of "
       "layout/denver/model.txt; nothing of this model is written\nborx-explorer: 2 models: 1 "
       "reported, 1 failed (layout/seattle/model.txt)\n"},
      {{"--per-model=parent", "layout/denver/model.txt", "other/denver/model.txt"},
       1,
       {"denver", ""},
       "borx-explorer: other/denver/model.txt: its files would go to the folder denver/ of "
       "layout/denver/model.txt; nothing of this model is written\nborx-explorer: 2 models: 1 "
       "reported, 1 failed (other/denver/model.txt)\n"},
      {{"--per-model=path", "layout/denver/model.txt", "other/denver/model.txt",
        "./layout/nested/boise/model.txt"},
       0,
       {"layout/denver/model", "other/denver/model", "layout/nested/boise/model"},
       "borx-explorer: 3 models: 3 reported, none failed\n"},
      {{"--per-model=path", "layout/denver/model.txt",
        "layout/nested/boise/../../seattle/model.txt"},
       0,
       {"denver/model", "seattle/model"},
       "borx-explorer: 2 models: 2 reported, none failed\n"},
      // A model in the current folder is in the folder of that name; one
      // alone under path is its stem.
      {{"--per-model=parent", "./model.txt"}, 0, {here}, ""},
      {{"--per-model=parent", "model.txt"}, 0, {here}, ""},
      {{"--per-model=path", "layout/seattle/model.txt"}, 0, {"model"}, ""},
  };
  int run = 0;
  for (const auto& c : cases) {
    const std::string out = "out" + std::to_string(run++);
    std::vector<std::string> args = {"report", "-q", "--no-cache", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, c.status) << Joined(args);
    EXPECT_EQ(r.err, c.err) << Joined(args);
    std::string written;
    std::size_t models = 0;
    for (std::size_t k = 0; k < c.folders.size(); ++k) {
      // The models are the last arguments, as many as there are entries in folders. With 8
      // arguments and 2 folders they are at 6 and 7, so each row needs one entry for each model,
      // an empty one included.
      const std::string& model = args[args.size() - c.folders.size() + k];
      if (c.folders[k].empty()) continue;
      written += model + kCharts + out + "/" + c.folders[k] + "/\n";
      EXPECT_EQ(
          FileNames(out + "/" + c.folders[k]),
          (std::vector<std::string>{"PerfilAnual_KTM_a.jpg", "PerfilDiarioEstacional_KTM_a.jpg"}))
          << Joined(args);
      ++models;
    }
    EXPECT_EQ(r.out, written) << Joined(args);
    // All files below the output are counted, at two for each reported model, so anything written
    // outside the expected folders or for a refused model would show.
    EXPECT_EQ(FilesUnder(out).size(), 2 * models) << Joined(args);
  }
  fs::current_path(cwd);
}

// A study of twelve sites, one of them broken: the run ends with one line
// that sums it up, also with -q, and the values outside the y axes are
// summed up by series for many models, each for one, or left out and
// counted; the charts are the same whatever is told (#51).
TEST(ManyModels, AStudysRunEndsWithItsSummaryAndSumsTheAxisWarningsUp) {
  test::TempDir dir;
  std::vector<std::string> models;
  for (int i = 1; i <= 12; ++i) {
    models.push_back(
        dir.File("site" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt"));
    // Every site's clearness index is outside its axis: above in the first
    // six, the sixth the most, below in the others, the last the most, with
    // their temperatures.
    const double scale = (i <= 6 ? 1 : -1) * (0.1 + 0.01 * i);
    // The scale sets how far the values reach: 0.11 to 0.16 for the first six sites and -0.17 to
    // -0.22 for the rest. The extremes of the charts are 25 times as large, so they run from 4 at
    // the sixth down to -5.5 at the last.
    test::WriteFile(models.back(), test::YearModelText({"KTM_a", "TMP_b"}, 2, scale));
  }
  // The seventh has a bad value.
  std::string text = test::YearModelText({"KTM_a", "TMP_b"}, 2);
  // The bad value goes into the second series, so the first one of this site is sound by the time
  // the error is met. Still nothing of the site may be written.
  const std::size_t bad = text.find("p x ", text.find("serie TMP_b"));
  text.replace(bad, text.find('\n', bad) - bad, "p x dos 0.5");
  test::WriteFile(models[6], text);
  const std::string kFailed =
      "borx-explorer: " + models[6] +
      ":8770: Error: cannot evaluate \"dos\" to a real number (an operand expected at character "
      "4)\n";
  const std::string kRun = "borx-explorer: 12 models: 11 reported, 1 failed (" + models[6] + ")";
  // The clearness index is outside its axis at the 11 sites that were reported. The temperature
  // leaves its axis only where values are negative, which is at sites 8 to 12, as the seventh
  // failed: 5 of 12.
  const std::string kSums =
      "borx-explorer: warning: series KTM_a: values from -5.5 to 4 lie outside its y axis (0 to 1) "
      "in 11 of 12 models\nborx-explorer: warning: series TMP_b: values down to -5.5 lie below "
      "its y axis (0 to 35) in 5 of 12 models\n";
  const struct {
    std::vector<std::string> options;
    std::string err;  // empty: each warning on its line
  } cases[] = {
      {{}, kFailed + kSums + kRun + "; axis warnings summed up by series: 32\n"},
      {{"--axis-warnings", "summary"},
       kFailed + kSums + kRun + "; axis warnings summed up by series: 32\n"},
      {{"--axis-warnings=none"}, kFailed + kRun + "; axis warnings left out: 32\n"},
      {{"--axis-warnings=each"}, ""},
  };
  std::map<std::string, std::string> first;
  for (const auto& c : cases) {
    // The distance of the row from the start of the table is its number, which gives each run a
    // folder of its own.
    const std::string out = dir.File("out" + std::to_string(&c - cases));
    std::vector<std::string> args = {"report", "-q", "--no-cache", "--per-model", "-o", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), models.begin(), models.end());
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, 1) << Joined(args);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 11) << r.out;
    EXPECT_EQ(r.out.find("site07"), std::string::npos) << r.out;
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err) << Joined(args);
    } else {
      std::istringstream lines(r.err);
      int warnings = 0;
      // Only warnings that name a model file begin with the temporary folder's path. The sums by
      // series start differently and would not be counted here.
      for (std::string line; std::getline(lines, line);)
        warnings += line.starts_with("borx-explorer: warning: " + dir.Path().string()) ? 1 : 0;
      // Each chart warns for itself: 11 sites times 2 charts for the clearness index and 5 times 2
      // for the temperature make 22 + 10 = 32, the same number that the summaries count.
      EXPECT_EQ(warnings, 32) << r.err;
      EXPECT_NE(r.err.find(kFailed), std::string::npos) << r.err;
      EXPECT_TRUE(r.err.ends_with("\n" + kRun + "\n")) << r.err;
    }
    // The broken site wrote nothing; the others the same charts whatever was told.
    EXPECT_FALSE(fs::exists(out + "/site07")) << Joined(args);
    // The first run provides the files that the later ones are compared with, so the choice of
    // warnings is shown to change no byte of the charts.
    if (first.empty()) first = FilesUnder(out);
    EXPECT_TRUE(FilesUnder(out) == first) << Joined(args);
  }
  EXPECT_EQ(first.size(), 11u * 4u);
  // The failed are named, the first three, and counted.
  for (int i : {0, 2, 4, 11}) test::WriteFile(models[static_cast<std::size_t>(i)], "libre\n");
  const CliResult r =
      Cli({"report", "-q", "--no-cache", "--axis-warnings=none", "-o", dir.File("few"), models[0],
           models[2], models[4], models[6], models[11], models[1]});
  // The first three failures are named in the order given, and models[6] and models[11] are the "2
  // more". The two warnings left out are the two charts of the clearness index of models[1]; its
  // temperatures reach only 3 and stay inside their axis.
  EXPECT_TRUE(r.err.ends_with("borx-explorer: 6 models: 1 reported, 5 failed (" + models[0] + ", " +
                              models[2] + ", " + models[4] +
                              " and 2 more); axis warnings left out: 2\n"))
      << r.err;
}

}  // namespace
}  // namespace borx
