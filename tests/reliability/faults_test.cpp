// Fault injection for every file the tool writes: the cache, the two chart
// images in each format and their CSV files (and a chart saved on its own). Each step of a
// safe write (create, write, sync, close or link, rename) failing for each
// file in turn leaves that file and the ones after it as they were (or
// absent), the ones before it written, no temporary file, and an
// input/output error naming the file, through the command line too; a cache
// that fails is a warning, and the model loads. The writer's seam is backed
// by real failures: a file-size limit in a child.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "chart/qt/chartraster.hpp"
#include "chart/ugraficador.hpp"
#include "cli/cli.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/safefile.hpp"
#include "report/report.hpp"
#include "tests/model/accepted.hpp"
#include "tests/model/fixtures.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"
#include "texts/warnings.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

// The steps of a safe write in the temporary folder, where the tests write.
const std::vector<std::string>& Steps() {
  static const std::vector<std::string> steps =
      test::SafeWriteSteps(fs::temp_directory_path().string());
  return steps;
}

// The fault to inject: `step` of the file-th file written (1-based). Files
// are counted by their creation; the other steps but the writes are called
// once per file in the order of the files, writes between a file's creation
// and the next one's.
struct Fault {
  const char* step = "";
  int file = 0;
};
Fault g_fault;
int g_created = 0;
std::map<std::string, int> g_calls;

std::mutex g_mutex;  // the report's workers write files at once

int Inject(const char* step) {
  const std::lock_guard lock(g_mutex);
  if (std::strcmp(step, "create") == 0) ++g_created;
  const int index = std::strcmp(step, "write") == 0 ? g_created : ++g_calls[step];
  return std::strcmp(step, g_fault.step) == 0 && index == g_fault.file ? ENOSPC : 0;
}

// Installs the fault for the lifetime of the object.
class ScopedFault {
 public:
  ScopedFault(const char* step, int file) {
    g_fault = {step, file};
    g_created = 0;
    g_calls.clear();
    SetFileFaultHook(Inject);
  }
  ~ScopedFault() { SetFileFaultHook(nullptr); }
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;
};

std::vector<std::string> TemporaryFiles(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().find(".tmp-") != std::string::npos)
      found.push_back(e.path().string());
  return found;
}

const std::vector<OutputFormat> kJpegAndCsv{OutputFormat::Jpeg, OutputFormat::Csv};
// The other formats of an image, each with its own writer.
const std::vector<OutputFormat> kOtherImages{OutputFormat::Png, OutputFormat::Svg,
                                             OutputFormat::Pdf};

// The report's files of one series in the order they are written.
std::vector<std::string> SeriesFiles(const std::string& folder, const std::string& name,
                                     const std::vector<OutputFormat>& formats = kJpegAndCsv) {
  std::vector<std::string> files;
  for (ProfileChart which : kProfileCharts)
    for (OutputFormat f : formats) files.push_back(ChartFile(folder, which, name, f));
  return files;
}

std::string Old(int i) { return "previous file " + std::to_string(i); }

class Faults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    deformers_ = std::make_unique<TDAOf_ddp_VectDeMuestras>(
        test::MakeDeformers(8760, 4, [](int j, int k) { return 0.1 * k + (j % 24) / 48.0; }));
  }
  static void TearDownTestSuite() { deformers_.reset(); }
  ReportSettings Options(const test::TempDir& dir,
                         const std::vector<OutputFormat>& formats = kJpegAndCsv) const {
    ReportSettings o;
    o.Folder = dir.Path().string() + "/";
    o.Formats = formats;
    return o;
  }
  static std::unique_ptr<TDAOf_ddp_VectDeMuestras> deformers_;
};
std::unique_ptr<TDAOf_ddp_VectDeMuestras> Faults::deformers_;

TEST_F(Faults, EachReportFileFailingAtEachStepLeavesItAndTheLaterOnesAsTheyWere) {
  for (const std::vector<OutputFormat>& formats : {kJpegAndCsv, kOtherImages}) {
    test::TempDir reference;
    ExportProfiles("KTM_a", *deformers_, Options(reference, formats));
    const std::vector<std::string> expected =
        SeriesFiles(reference.Path().string() + "/", "KTM_a", formats);
    const int count = static_cast<int>(expected.size());

    struct Case {
      const char* step;
      bool previous;  // the files exist before the run
    };
    std::vector<Case> cases;
    for (const std::string& step : Steps()) cases.push_back({step.c_str(), true});
    cases.push_back({"write", false});
    cases.push_back({"rename", false});
    for (const Case& c : cases)
      for (int k = 1; k <= count; ++k) {
        const std::string where = std::string(c.step) + " of file " + std::to_string(k) + " of " +
                                  expected[0].substr(expected[0].size() - 4) + "..." +
                                  (c.previous ? "" : " without previous files");
        test::TempDir dir;
        const std::vector<std::string> files =
            SeriesFiles(dir.Path().string() + "/", "KTM_a", formats);
        if (c.previous)
          for (int i = 0; i < count; ++i)
            test::WriteFile(files[static_cast<std::size_t>(i)], Old(i));
        try {
          ScopedFault fault(c.step, k);
          ExportProfiles("KTM_a", *deformers_, Options(dir, formats));
          ADD_FAILURE() << where << ": no error";
        } catch (const InOutError& e) {
          EXPECT_EQ(e.FileName(), files[static_cast<std::size_t>(k - 1)]) << where;
          EXPECT_NE(std::string(e.what()).find(files[static_cast<std::size_t>(k - 1)]),
                    std::string::npos)
              << where << ": " << e.what();
        }
        for (int i = 0; i < count; ++i) {
          const std::string& f = files[static_cast<std::size_t>(i)];
          if (i < k - 1) {
            EXPECT_EQ(test::ReadFile(f), test::ReadFile(expected[static_cast<std::size_t>(i)]))
                << where << ": file " << i + 1 << " is not the new one";
          } else if (c.previous) {
            EXPECT_EQ(test::ReadFile(f), Old(i)) << where << ": file " << i + 1 << " changed";
          } else {
            EXPECT_FALSE(fs::exists(f)) << where << ": file " << i + 1 << " was written";
          }
        }
        EXPECT_EQ(TemporaryFiles(dir.Path()), std::vector<std::string>()) << where;
      }
  }
}

TEST_F(Faults, TheCacheFailingAtEachStepKeepsThePreviousCacheAndTheModelLoadsWithAWarning) {
  for (const bool previous : {true, false})
    for (const std::string& s : Steps()) {
      const char* step = s.c_str();
      const std::string where = std::string(step) + (previous ? "" : " without a previous cache");
      test::TempDir dir;
      const std::string text = dir.File("modelo.txt");
      const std::string cache = TModeloSintetizadorBORX::CacheFileName(text);
      test::WriteFile(text, test::SmallModel().Text());
      if (previous) {
        test::WriteFile(cache, "previous cache");
        fs::last_write_time(cache, fs::last_write_time(text) - std::chrono::hours(24));
      }
      {
        ScopedFault fault(step, 1);
        const test::AcceptedModel m(text, 1);
        EXPECT_EQ(m.SeriesCount, 2) << where;
        ASSERT_EQ(m.Warnings().size(), 1u) << where;
        EXPECT_EQ(m.Warnings()[0].File, cache) << where;
        const std::string warning = WarningMessage(m.Warnings()[0]);
        EXPECT_EQ(warning.rfind("cache not written: Cannot ", 0), 0u) << where;
        EXPECT_NE(warning.find(cache), std::string::npos) << where;
      }
      if (previous) {
        EXPECT_EQ(test::ReadFile(cache), "previous cache") << where;
      } else {
        EXPECT_FALSE(fs::exists(cache)) << where;
      }
      EXPECT_EQ(TemporaryFiles(dir.Path()), std::vector<std::string>()) << where;
    }
}

TEST_F(Faults, AChartSavedAsJpegFailingAtEachStepKeepsThePreviousImage) {
  TGrafico chart("g1", TPlotKind::PK_LineMarkers, 0);
  TDAofNReal x(24), y(24);
  for (int i = 0; i < 24; ++i) x[i] = y[i] = i;
  TSerieGrafico* hours =
      chart.AddSeries(std::make_unique<TSerieGrafico>("hora", x, nullptr, &chart, "", true));
  chart.AddSeries(std::make_unique<TSerieGrafico>("VE", y, hours, &chart, "", false));
  for (const std::string& s : Steps()) {
    const char* step = s.c_str();
    test::TempDir dir;
    const std::string file = dir.File("grafico.jpg");
    test::WriteFile(file, "previous image");
    try {
      ScopedFault fault(step, 1);
      SaveAsJpeg(chart, file, 300, 200, 100);
      ADD_FAILURE() << step << ": no error";
    } catch (const InOutError& e) {
      EXPECT_EQ(e.FileName(), file) << step;
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << step;
    }
    EXPECT_EQ(test::ReadFile(file), "previous image") << step;
    EXPECT_EQ(TemporaryFiles(dir.Path()), std::vector<std::string>()) << step;
  }
}

TEST_F(Faults, AParallelReportFailingAtARenameLeavesTheFilesBeforeItAndNoTemporary) {
  // Series are drawn and their files prepared on several threads, but put in
  // place in series order on one: the k-th rename is the k-th file.
  test::TempDir dir;
  const std::string text = dir.File("modelo.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a", "TMP_b", "V_c"}, 4));
  const TModeloSintetizadorBORX m(text);
  test::TempDir reference;
  ReportSettings options = Options(reference);
  options.Jobs = 3;
  RunSeriesReport(m, options);
  std::vector<std::string> names;
  for (const char* series : {"KTM_a", "TMP_b", "V_c"})
    for (const std::string& f : SeriesFiles("", series)) names.push_back(f);

  for (const int k : {1, 4, 5, 12}) {
    test::TempDir out;
    options = Options(out);
    options.Jobs = 3;
    try {
      ScopedFault fault("rename", k);
      RunSeriesReport(m, options);
      ADD_FAILURE() << "rename " << k << ": no error";
    } catch (const InOutError& e) {
      EXPECT_EQ(e.FileName(), options.Folder + names[static_cast<std::size_t>(k - 1)]) << k;
    }
    for (int i = 0; i < 12; ++i) {
      const std::string f = options.Folder + names[static_cast<std::size_t>(i)];
      if (i < k - 1)
        EXPECT_EQ(test::ReadFile(f),
                  test::ReadFile(reference.File(names[static_cast<std::size_t>(i)])))
            << "rename " << k << ": " << f;
      else
        EXPECT_FALSE(fs::exists(f)) << "rename " << k << ": " << f;
    }
    EXPECT_EQ(TemporaryFiles(out.Path()), std::vector<std::string>()) << "rename " << k;
  }
}

struct CliResult {
  int status;
  std::string out, err;
};

TEST_F(Faults, TheCommandLineNamesTheFileThatFailedAndExitsWithOne) {
  // Loading the text writes the cache (file 1), then the report writes the
  // series' four files; each kind of file fails once, at another step. A
  // cache that fails is a warning (below).
  const struct {
    const char* kind;
    int file;
    const char* step;
  } cases[] = {{"seasonal image", 2, "create"},
               {"seasonal CSV", 3, "sync"},
               {"annual image", 4, "rename"},
               {"annual CSV", 5, "write"}};
  for (const auto& c : cases) {
    test::TempDir dir;
    const std::string text = dir.File("modelo.txt");
    test::WriteFile(text, test::YearModelText({"KTM_a"}, 4));
    const std::string out = dir.File("salida");
    std::vector<std::string> written = {TModeloSintetizadorBORX::CacheFileName(text)};
    for (const std::string& f : SeriesFiles(out + "/", "KTM_a")) written.push_back(f);
    const std::string& failed = written[static_cast<std::size_t>(c.file - 1)];

    CliResult r;
    {
      ScopedFault fault(c.step, c.file);
      std::ostringstream o, e;
      r.status = RunCommandLine({"report", text, "-o", out, "--csv", "-q", "--jobs", "1"}, o, e);
      r.out = o.str();
      r.err = e.str();
    }
    EXPECT_EQ(r.status, 1) << c.kind;
    // The model and the series first, then the file in the message.
    EXPECT_EQ(r.err.rfind("borx-explorer: " + text + ": series KTM_a: Cannot ", 0), 0u)
        << c.kind << ": " << r.err;
    EXPECT_NE(r.err.find(" file \"" + failed + "\": "), std::string::npos)
        << c.kind << ": " << r.err;
    // The cause as the messages carry it: through their code page.
    const std::string cause = Cp1252ToUtf8(Utf8ToCp1252(SystemErrorText(ENOSPC)));
    EXPECT_NE(r.err.find(cause), std::string::npos) << c.kind << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.kind;
    for (std::size_t i = static_cast<std::size_t>(c.file - 1); i < written.size(); ++i)
      EXPECT_FALSE(fs::exists(written[i])) << c.kind << ": " << written[i];
    EXPECT_EQ(TemporaryFiles(dir.Path()), std::vector<std::string>()) << c.kind;
  }
}

TEST_F(Faults, TheCommandLineWarnsOfACacheNotWrittenAndWritesTheReport) {
  test::TempDir dir;
  const std::string text = dir.File("modelo.txt");
  const std::string cache = TModeloSintetizadorBORX::CacheFileName(text);
  test::WriteFile(text, test::YearModelText({"KTM_a"}, 4));
  const std::string out = dir.File("salida");
  CliResult r;
  {
    ScopedFault fault("write", 1);
    std::ostringstream o, e;
    r.status = RunCommandLine({"report", text, "-o", out, "--csv", "-q", "--jobs", "1"}, o, e);
    r.out = o.str();
    r.err = e.str();
  }
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "borx-explorer: warning: " + cache +
                       ": cache not written: Cannot write file \"" + cache +
                       "\": " + Cp1252ToUtf8(Utf8ToCp1252(SystemErrorText(ENOSPC))) + "\n");
  EXPECT_EQ(r.out, text + ": 2 charts written to " + out + "/\n");
  for (const std::string& f : SeriesFiles(out + "/", "KTM_a")) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_FALSE(fs::exists(cache));
  EXPECT_EQ(TemporaryFiles(dir.Path()), std::vector<std::string>());
}

// Runs f in a child whose files may not grow beyond limit bytes (writing
// past it fails with EFBIG instead of a signal); the child's exit status.
template <class F>
int WithFileSizeLimit(rlim_t limit, F f) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit rl = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(3);
    ::_exit(f());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// 0: the InOutError named the file and the real cause; 1: another error; 2: none.
template <class F>
int ExpectFileTooLarge(const std::string& file, F f) {
  try {
    f();
    return 2;
  } catch (const InOutError& e) {
    // The system's text of the cause, in the messages' code page.
    const std::string cause = Utf8ToCp1252(SystemErrorText(EFBIG));
    return e.FileName() == file && std::string(e.what()).find(cause) != std::string::npos ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

TEST_F(Faults, AFileSizeLimitFailsTheRealWriteAndLeavesThePreviousFile) {
  test::TempDir dir;
  // The cache of the small model (464 bytes) beyond a 200-byte limit.
  const std::string text = dir.File("modelo.txt");
  const std::string cache = TModeloSintetizadorBORX::CacheFileName(text);
  test::WriteFile(text, test::SmallModel().Text());
  test::WriteFile(cache, "previous cache");
  fs::last_write_time(cache, fs::last_write_time(text) - std::chrono::hours(24));
  // The cache is a warning with the real cause; the model loads.
  EXPECT_EQ(WithFileSizeLimit(200,
                              [&] {
                                const test::AcceptedModel m(text, 1);
                                const std::string cause = SystemErrorText(EFBIG);
                                return m.Warnings().size() == 1 && m.Warnings()[0].File == cache &&
                                               WarningMessage(m.Warnings()[0]).find(cause) !=
                                                   std::string::npos
                                           ? 0
                                           : 1;
                              }),
            0);
  EXPECT_EQ(test::ReadFile(cache), "previous cache");

  // The first chart image beyond half its size.
  test::TempDir reference;
  ExportProfiles("KTM_a", *deformers_, Options(reference));
  const std::string image = SeriesFiles(Options(dir).Folder, "KTM_a")[0];
  const auto size = fs::file_size(SeriesFiles(Options(reference).Folder, "KTM_a")[0]);
  test::WriteFile(image, "previous image");
  EXPECT_EQ(WithFileSizeLimit(size / 2,
                              [&] {
                                return ExpectFileTooLarge(image, [&] {
                                  ExportProfiles("KTM_a", *deformers_, Options(dir));
                                });
                              }),
            0);
  EXPECT_EQ(test::ReadFile(image), "previous image");
  EXPECT_EQ(TemporaryFiles(dir.Path()), std::vector<std::string>());
}

// The stop: a termination signal sent to the process at `step` of the
// file-th file, counted as Inject counts them.
bool g_stopSent = false;
int StopAt(const char* step) {
  if (Inject(step) != 0) {
    g_stopSent = true;
    ::kill(::getpid(), SIGTERM);
  }
  return 0;
}

// A report stopped by a signal at each step of each of its files' lives, as
// the program is (#50): it ends by the signal and leaves no temporary file.
// A file whose temporary name existed when the signal came is put in place
// first (between its link and its rename, the name used to stay behind).
TEST_F(Faults, AReportStoppedAtEveryStepOfItsFilesLeavesNoTemporaryFile) {
  // The cache, then the series' four files.
  constexpr int kFiles = 5;
  for (const std::string& step : Steps())
    for (int k = 1; k <= kFiles; ++k) {
      const std::string where = step + " of file " + std::to_string(k);
      test::TempDir dir;
      const std::string text = dir.File("modelo.txt");
      test::WriteFile(text, test::YearModelText({"KTM_a"}, 4));
      const pid_t pid = ::fork();
      if (pid == 0) {
        FinishRenamesOnStop();
        g_fault = {step.c_str(), k};
        SetFileFaultHook(StopAt);
        std::ostringstream o, e;
        RunCommandLine({"report", text, "-o", dir.File("salida"), "--csv", "-q", "--jobs", "1"}, o,
                       e);
        // Stopped already, or the stop is on its way; else the step never came.
        if (!g_stopSent) ::_exit(3);
        for (;;) ::pause();
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid) << where;
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
          << where << ": status " << status;
      EXPECT_EQ(TemporaryFiles(dir.Path()), std::vector<std::string>()) << where;
    }
}

}  // namespace
}  // namespace borx
