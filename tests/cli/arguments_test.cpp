// The report's options, parsed without running a report.
#include "cli/arguments.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "platform/process.hpp"
#include "platform/workqueue.hpp"

namespace borx {
namespace {

// The separator is chosen by whether anything has been gathered yet, so no space leads the result:
// {"report", "-o", "out"} becomes "report -o out". The tests of this file use it only to name the
// failing row in their messages.
std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

// What one parse gave. request holds a ReportRequest when the line was accepted and otherwise the
// exit status, 0 after the help and 2 after a usage error. Each test first asks the variant which
// of the two it is.
struct Parsed {
  std::variant<ReportRequest, int> request;
  std::string out, err;
};

// ParseReport runs in a statement of its own, so both streams hold all of its output before their
// texts are copied into the result. The streams are local to the call, which keeps one row's
// messages out of the next.
Parsed Parse(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::variant<ReportRequest, int> request = ParseReport(args, out, err);
  return {std::move(request), out.str(), err.str()};
}

// What a line asks for; the rest as by default.
struct Asked {
  // The folder is compared with its closing slash. Both -o out and --output=out/ must give "out/",
  // so a missing slash is added and one already there is not doubled.
  std::string folder = "out/";
  // A row that sets a list replaces this one whole. With --csv alone the row therefore names Jpeg
  // and Csv, since the option adds to the default format instead of taking its place.
  std::vector<OutputFormat> formats{OutputFormat::Jpeg};
  int jobs = 0;  // 0: the number of cores, and the loader's own thread count
  bool fitAxes = false;
  bool quiet = false;
  bool perModel = false;
  ModelFolderNaming naming = ModelFolderNaming::Stem;
  // Empty means that the line did not ask, which is kept apart from an explicit choice: the
  // default depends on how many models there are, each for one and summary for many.
  std::optional<AxisWarnings> axisWarnings{};
  bool noCache = false;
  std::vector<std::string> models{"m.txt"};
};

// Each row gives only what differs from the defaults of Asked, yet every setting is compared, so
// an option that also changed something else would fail its row. The rows use designated
// initializers, which must follow the order of declaration: moving a field of Asked means
// reordering the rows that name it.
TEST(ReportArguments, EachOptionSetsWhatItNames) {
  using F = OutputFormat;
  const struct {
    std::vector<std::string> args;
    Asked asked;
  } rows[] = {
      {{"report", "-o", "out", "m.txt"}, {}},
      {{"report", "--output=out/", "m.txt"}, {}},
      {{"report", "-o", "first", "-o", "out", "m.txt"}, {}},
      // Each format once, in the order of the list; --csv adds to it wherever it stands.
      {{"report", "-o", "out", "--format", "png,svg,png,csv", "m.txt"},
       {.formats = {F::Png, F::Svg, F::Csv}}},
      {{"report", "-o", "out", "--csv", "--format=svg", "m.txt"}, {.formats = {F::Svg, F::Csv}}},
      {{"report", "-o", "out", "--format", "csv,jpg", "--csv", "m.txt"},
       {.formats = {F::Csv, F::Jpeg}}},
      {{"report", "-o", "out", "--csv", "m.txt"}, {.formats = {F::Jpeg, F::Csv}}},
      {{"report", "-o", "out", "--jobs", "3", "m.txt"}, {.jobs = 3}},
      {{"report", "-o", "out", "--jobs=2147483647", "m.txt"}, {.jobs = INT_MAX}},
      {{"report", "-qo", "out", "--per-model", "--no-cache", "--fit-axes", "m.txt", "n.txt"},
       {.fitAxes = true,
        .quiet = true,
        .perModel = true,
        .noCache = true,
        .models = {"m.txt", "n.txt"}}},
      {{"report", "--quiet", "-o", "out", "m.txt"}, {.quiet = true}},
      {{"report", "-o", "out", "--", "-q"}, {.models = {"-q"}}},
      {{"report", "-o", "out", "-", "m.txt"}, {.models = {"-", "m.txt"}}},
      // --per-model's way to name the folders, the last one given; the
      // option alone is the stem (#51).
      {{"report", "-o", "out", "--per-model=parent", "m.txt"},
       {.perModel = true, .naming = ModelFolderNaming::Parent}},
      {{"report", "--per-model=path", "-o", "out", "m.txt"},
       {.perModel = true, .naming = ModelFolderNaming::Path}},
      {{"report", "--per-model=path", "-o", "out", "--per-model", "m.txt"},
       {.perModel = true, .naming = ModelFolderNaming::Stem}},
      {{"report", "--per-model=stem", "-o", "out", "m.txt"}, {.perModel = true}},
      // A value that only looks like the option is the value, as the
      // toolkit reads the line; after -- it is a model.
      {{"report", "-o", "--per-model=parent", "m.txt"}, {.folder = "--per-model=parent/"}},
      {{"report", "-qo", "--per-model=parent", "m.txt"},
       {.folder = "--per-model=parent/", .quiet = true}},
      {{"report", "-o", "out", "--per-model", "parent", "m.txt"},
       {.perModel = true, .models = {"parent", "m.txt"}}},
      {{"report", "-o", "out", "--", "--per-model=parent"}, {.models = {"--per-model=parent"}}},
      {{"report", "-o", "out", "--axis-warnings", "summary", "m.txt"},
       {.axisWarnings = AxisWarnings::Summary}},
      {{"report", "-o", "out", "--axis-warnings=none", "--axis-warnings=each", "m.txt"},
       {.axisWarnings = AxisWarnings::Each}},
  };
  for (const auto& row : rows) {
    const Parsed p = Parse(row.args);
    // get_if gives null when the parser returned a status instead of a request. The assertion
    // after it ends the whole test, because the checks below read through r; the parser's own
    // message is printed to tell why.
    const auto* r = std::get_if<ReportRequest>(&p.request);
    ASSERT_NE(r, nullptr) << Joined(row.args) << ": " << p.err;
    // An accepted line must be silent. Joining the two streams checks both at once, since the sum
    // is empty only when each of them is.
    EXPECT_EQ(p.out + p.err, "") << Joined(row.args);
    const Asked& a = row.asked;
    EXPECT_EQ(r->Settings.Folder, a.folder) << Joined(row.args);
    EXPECT_EQ(r->Settings.Formats, a.formats) << Joined(row.args);
    // Without --jobs the two thread counts differ: the drawing gets the number of cores already
    // filled in, while the load keeps 0 and settles its own count. With --jobs 3 both are 3.
    EXPECT_EQ(r->Settings.Jobs, a.jobs == 0 ? WorkQueue::Cores() : a.jobs) << Joined(row.args);
    EXPECT_EQ(r->Load.Threads, a.jobs) << Joined(row.args);
    EXPECT_EQ(r->Settings.FitAxes, a.fitAxes) << Joined(row.args);
    EXPECT_EQ(r->Quiet, a.quiet) << Joined(row.args);
    EXPECT_EQ(r->PerModel, a.perModel) << Joined(row.args);
    EXPECT_EQ(r->Naming, a.naming) << Joined(row.args);
    EXPECT_EQ(r->AxisWarningsAsked, a.axisWarnings) << Joined(row.args);
    EXPECT_EQ(r->Load.Cache == CachePolicy::TextOnly, a.noCache) << Joined(row.args);
    // The sizes are asserted before the loop indexes both lists, so a request with fewer models
    // ends the test here instead of being read past its end.
    ASSERT_EQ(r->Models.size(), a.models.size()) << Joined(row.args);
    for (std::size_t i = 0; i < a.models.size(); ++i) {
      EXPECT_EQ(r->Models[i].Name, a.models[i]) << Joined(row.args);
      // The name stays as it was typed, for the messages, while the path is what gets opened. A
      // lone dash keeps the name "-" but takes the path of the standard input; "-q" given after
      // "--" is its own path.
      EXPECT_EQ(r->Models[i].Path, a.models[i] == "-" ? kStandardInputPath : a.models[i])
          << Joined(row.args);
    }
  }
}

// Several rows hold more than one mistake, and only the one that the parser meets first may be
// told. For example --jobs 0 --format gif -o '' reports the empty folder, and once the folder is
// good the same line reports the format.
TEST(ReportArguments, AWrongLineIsOneUsageErrorNamingTheFirstCulprit) {
  const struct {
    std::vector<std::string> args;
    // Only the middle of the message: the program's name before it and the hint after it are the
    // same for each row and are added in the comparison.
    std::string problem;
  } rows[] = {
      {{"report", "--bogus", "m.txt"}, "unknown option '--bogus'"},
      {{"report", "-qx", "m.txt"}, "unknown option '-x'"},
      {{"report", "m.txt", "-o"}, "missing value after '-o'"},
      {{"report", "m.txt", "--jobs"}, "missing value after '--jobs'"},
      {{"report", "-o", "", "m.txt"}, "the output folder '' is empty"},
      {{"report", "-o", "out", "--format", "gif", "m.txt"},
       "--format 'gif': unknown format 'gif' (use jpg, png, svg, pdf or csv)"},
      {{"report", "-o", "out", "--format", "png,,svg", "m.txt"},
       "--format 'png,,svg': an empty format (use jpg, png, svg, pdf or csv)"},
      {{"report", "-o", "out", "--jobs", "0", "m.txt"},
       "--jobs needs a number of 1 or more, not '0'"},
      {{"report", "-o", "out", "--jobs", "2x", "m.txt"},
       "--jobs needs a number of 1 or more, not '2x'"},
      {{"report", "-o", "out", "--jobs=", "m.txt"}, "--jobs needs a number of 1 or more, not ''"},
      {{"report", "-o", "out", "--jobs", "2147483648", "m.txt"},
       "--jobs '2147483648' is too large (at most 2147483647)"},
      {{"report", "-o", "out"}, "report needs at least one model file"},
      {{"report", "-o", "out", "-", "-"},
       "the standard input '-' can be read only once (a file named - is ./-)"},
      // The folder before the formats before the jobs, whatever their order on the line.
      {{"report", "--jobs", "0", "--format", "gif", "-o", "", "m.txt"},
       "the output folder '' is empty"},
      {{"report", "--jobs", "0", "--format", "gif", "-o", "out", "m.txt"},
       "--format 'gif': unknown format 'gif' (use jpg, png, svg, pdf or csv)"},
      {{"report", "-o", "out", "--per-model=name", "m.txt"},
       "--per-model 'name': unknown way to name the folders (use stem, parent or path)"},
      {{"report", "-o", "out", "--per-model=", "m.txt"},
       "--per-model '': unknown way to name the folders (use stem, parent or path)"},
      // --format's value is its list, whatever it looks like.
      {{"report", "-o", "out", "--format", "--per-model=path", "m.txt"},
       "--format '--per-model=path': unknown format '--per-model=path' (use jpg, png, svg, pdf or "
       "csv)"},
      {{"report", "-o", "out", "--axis-warnings=some", "m.txt"},
       "--axis-warnings 'some': unknown choice (use each, summary or none)"},
      {{"report", "-o", "out", "m.txt", "--axis-warnings"},
       "missing value after '--axis-warnings'"},
  };
  for (const auto& row : rows) {
    const Parsed p = Parse(row.args);
    // The other side of the variant: here a null pointer means that a wrong line was accepted as a
    // request. The status is read through the pointer next, hence the assertion.
    const int* status = std::get_if<int>(&p.request);
    ASSERT_NE(status, nullptr) << Joined(row.args);
    // Bad usage has the status 2, apart from 1 for a model or output error. The complaint goes to
    // the error stream alone, so whoever reads the standard output gets nothing from a line that
    // was refused.
    EXPECT_EQ(*status, 2) << Joined(row.args);
    EXPECT_EQ(p.out, "") << Joined(row.args);
    // The hint names the command's own --help (#51).
    EXPECT_EQ(p.err, "borx-explorer: " + row.problem + "\nTry 'borx-explorer report --help'.\n")
        << Joined(row.args);
  }
}

// The whole text is compared, so a new or reworded option has to be changed here too. The usage is
// checked twice: as ReportUsage returns it and as a parsed line prints it.
TEST(ReportArguments, HelpPrintsTheUsageOfEveryOption) {
  const std::string usage =
      "Usage: borx-explorer report [options] MODEL...\n"
      "\n"
      "Loads each model (from its cache when the cache is newer, otherwise from\n"
      "the text, which rewrites the cache) and writes, for every series,\n"
      "PerfilDiarioEstacional_NAME.jpg and PerfilAnual_NAME.jpg into the output\n"
      "folder, creating it when missing.\n"
      "\n"
      "Options:\n"
      "  -o, --output DIR  output folder (default: the fixed folder $HOME/basura/)\n"
      "  --format LIST     the files of each chart, a comma-separated list of jpg, png,\n"
      "                    svg, pdf and csv (default: jpg); each is named like the\n"
      "                    JPEG with its own extension (csv: the chart's numbers)\n"
      "  --fit-axes        fit each y axis to the chart's values instead of the fixed\n"
      "                    range (values outside the fixed range are warned of)\n"
      "  --csv             also write each chart's numbers as NAME.csv beside its image\n"
      "  --per-model[=HOW]\n"
      "                    each model's files into DIR/NAME/, NAME as HOW says: stem\n"
      "                    (the default: the file name without its last extension),\n"
      "                    parent (the name of the model's folder) or path (its path\n"
      "                    below the models' common folder, without its extension)\n"
      "  --jobs N          series drawn at once, and threads of the load\n"
      "                    (default: the number of cores)\n"
      "  --axis-warnings HOW\n"
      "                    how values outside a y axis are told: each (a line for\n"
      "                    each chart; the default for one model), summary (a line\n"
      "                    per series; the default for many models) or none; the\n"
      "                    charts stay the same\n"
      "  -q, --quiet       no progress on stderr\n"
      "  --no-cache        read the text only: the cache is neither used nor written\n"
      "  -h, --help        this text\n"
      "\n"
      "Exit status: 0 success, 1 a model or output error, 2 bad usage.\n";
  EXPECT_EQ(ReportUsage(Language::English), usage);
  // The first line asks for help inside a cluster of short options and names no model, so help
  // must be answered before the check that a model is given. The second has it between a complete
  // set of options and a model, where it must win over running the report.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report", "-qh"}, {"report", "-o", "out", "--help", "m.txt"}}) {
    const Parsed p = Parse(args);
    const int* status = std::get_if<int>(&p.request);
    ASSERT_NE(status, nullptr) << Joined(args);
    // Help that was asked for is a success and goes to the standard output; the same hint of a
    // usage error would go to the error stream with status 2.
    EXPECT_EQ(*status, 0) << Joined(args);
    EXPECT_EQ(p.out, usage) << Joined(args);
    EXPECT_EQ(p.err, "") << Joined(args);
  }
}

}  // namespace
}  // namespace borx
