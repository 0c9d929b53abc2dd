/*
 * Exports series to temporary folders and checks which files appear, what they hold and what
 * remains after an error. The first tests call ExportProfiles on deformers computed by a formula;
 * those that need several series write a model text, load it and call RunSeriesReport. The
 * parallel tests repeat one report with different numbers of jobs and drawing threads, and expect
 * the same files as from a single thread. Folder listings are compared whole, so a stray or
 * temporary file fails them too.
 */
#include "app/report.hpp"

#include <QImage>
#include <filesystem>
#include <map>

#include "app/profiles.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "tests/app/helpers.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

// A directory is read in no fixed order, so the names are sorted before tests compare them with a
// list.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets a fixture of its own, and with it a new, empty folder.
class Report : public ::testing::Test {
 protected:
  ReportOptions Options() {
    ReportOptions o;
    // File names are appended to Folder as it stands, hence the final separator.
    o.Folder = dir_.Path().string() + "/";
    return o;
  }
  test::TempDir dir_;
};

TEST_F(Report, WritesBothChartsOfASeriesAsJpegImages) {
  const auto d =
      test::MakeDeformers(8760, 5, [](int j, int k) { return 0.1 * k + 0.01 * (j % 24); });
  ExportProfiles("KTM_1", d, Options());
  EXPECT_EQ(FilesIn(dir_.Path()), (std::vector<std::string>{"PerfilAnual_KTM_1.jpg",
                                                            "PerfilDiarioEstacional_KTM_1.jpg"}));
  for (const auto& name : FilesIn(dir_.Path())) {
    // Naming the format makes the decoder check the content, not the extension. A file that cannot
    // be decoded gives a null image of width 0.
    QImage img(QString::fromStdString(dir_.File(name)), "JPEG");
    EXPECT_EQ(img.width(), 1200) << name;
    EXPECT_EQ(img.height(), 600) << name;
  }
}

TEST_F(Report, CsvFilesHoldTheChartNumbers) {
  // Tenths and thirds have no exact binary or short decimal form, so rounded output would fail the
  // comparison of doubles below.
  const auto d =
      test::MakeDeformers(8760, 7, [](int j, int k) { return k * 1.1 + (j % 24) / 3.0; });
  ReportOptions o = Options();
  o.Formats = {OutputFormat::Jpeg, OutputFormat::Csv};
  ExportProfiles("TMP_a", d, o);
  const ProfileStatistics st("TMP_a", d);
  const std::string seasonal = test::ReadFile(dir_.File("PerfilDiarioEstacional_TMP_a.csv"));
  const std::string annual = test::ReadFile(dir_.File("PerfilAnual_TMP_a.csv"));
  EXPECT_EQ(seasonal.substr(0, 22), "hora,VE,PE_20%,PE_80%\n");
  EXPECT_EQ(annual.substr(0, 21), "mes,VE,PE_20%,PE_80%\n");  // the month, as on the x axis
  // One heading line in each file: 96 rows follow it in the seasonal file, and 8760 / 24 = 365
  // days in the annual one.
  EXPECT_EQ(std::count(seasonal.begin(), seasonal.end(), '\n'), 97);
  EXPECT_EQ(std::count(annual.begin(), annual.end(), '\n'), 366);
  // Row 6 of the annual file: day 6, read back to the same doubles.
  std::istringstream in(annual);
  std::string line;
  // Seven lines are read, the heading at i = 0 and then rows 1 to 6, so line ends up holding row
  // 6.
  for (int i = 0; i <= 6; ++i) std::getline(in, line);
  double x, ve, p20, p80;
  char c;
  std::istringstream row(line);
  // The classic locale reads a decimal point whatever the global C++ locale is; c takes the commas
  // between the numbers.
  row.imbue(std::locale::classic());
  row >> x >> c >> ve >> c >> p20 >> c >> p80;
  // Exact equality on purpose: the file has to carry enough digits to give back the same double.
  EXPECT_EQ(x, st.MonthAxis.Element(6));
  EXPECT_EQ(ve, st.AnnualMean.Element(6));
  EXPECT_EQ(p20, st.AnnualPE20.Element(6));
  EXPECT_EQ(p80, st.AnnualPE80.Element(6));
}

TEST_F(Report, TheFormatsSayWhichFilesEachChartGets) {
  const auto d = test::MakeDeformers(8760, 3, [](int, int k) { return k; });
  // An empty list writes nothing at all; it does not fall back to the JPEG default. The expected
  // names are in sorted order, not in the order of writing.
  const struct {
    std::vector<OutputFormat> formats;
    std::vector<std::string> files;
  } cases[] = {
      {{}, {}},
      {{OutputFormat::Csv}, {"PerfilAnual_v.csv", "PerfilDiarioEstacional_v.csv"}},
      {{OutputFormat::Csv, OutputFormat::Jpeg},
       {"PerfilAnual_v.csv", "PerfilAnual_v.jpg", "PerfilDiarioEstacional_v.csv",
        "PerfilDiarioEstacional_v.jpg"}},
  };
  for (const auto& c : cases) {
    // A folder for each case, so that files of the case before do not count.
    test::TempDir out;
    ReportOptions o;
    o.Folder = out.Path().string() + "/";
    o.Formats = c.formats;
    ExportProfiles("v", d, o);
    EXPECT_EQ(FilesIn(out.Path()), c.files) << c.formats.size();
  }
}

TEST_F(Report, UnsafeNamesAreRefusedBeforeAnythingIsWritten) {
  const auto d = test::MakeDeformers(8760, 3, [](int, int k) { return k; });
  // Both kinds of path separator, and the control characters tab and 0x7F.
  for (const char* name : {"../x", "a/b", "a\\b", "tab\there", "\x7f"}) {
    try {
      ExportProfiles(name, d, Options());
      ADD_FAILURE() << name;
    } catch (const Error& e) {
      // The part searched for is plain ASCII, so it matches whatever encoding the accented rest of
      // the message has.
      EXPECT_NE(std::string(e.what()).find("no puede dar nombre a un archivo"), std::string::npos);
    }
    EXPECT_TRUE(FilesIn(dir_.Path()).empty()) << name;
  }
  // A Windows-1252 name becomes UTF-8 in the file name.
  ExportProfiles(W("VEL_año"), d, Options());
  EXPECT_TRUE(fs::exists(dir_.File("PerfilAnual_VEL_año.jpg")));
}

TEST_F(Report, ANameTooLongForItsFilesIsRefusedBeforeAnythingIsDrawn) {
  // The longest file name is PerfilDiarioEstacional_NAME.jpg: 228 bytes of
  // name fit, also when a Windows-1252 letter takes two bytes in UTF-8.
  const auto d = test::MakeDeformers(8760, 3, [](int, int k) { return k; });
  // The prefix takes 23 bytes and .jpg 4: 23 + 228 + 4 = 255, the usual limit for a file name on
  // Linux. 0xF1 is ñ in Windows-1252 and two bytes in UTF-8, so 114 of them make 228 as well.
  for (const std::string& name : {std::string(228, 'n'), std::string(114, '\xf1')}) {
    ExportProfiles(name, d, Options());
    EXPECT_TRUE(fs::exists(SeasonalChartFile(Options().Folder, name))) << name.size();
  }
  const std::size_t before = FilesIn(dir_.Path()).size();
  try {
    ExportProfiles(std::string(229, 'n'), d, Options());
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // The message quotes the first 40 characters of the name and then "...", but gives the full
    // length, 229.
    EXPECT_EQ(e.Message(),
              W("La serie \"") + std::string(40, 'n') +
                  W("...\" no puede dar nombre a un archivo: su nombre tiene 229 bytes "
                    "y el máximo es 228"));
  }
  EXPECT_EQ(FilesIn(dir_.Path()).size(), before);
}

TEST_F(Report, AnErrorInALaterSeriesLeavesTheEarlierImages) {
  const std::string text = dir_.File("m.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a", "bad/name", "TMP_c"}, 3));
  TModeloSintetizadorBORX m(text);
  // A folder apart from dir_, where the model text lies, so that the listing holds the report's
  // files alone.
  const fs::path out = dir_.Path() / "out";
  fs::create_directory(out);
  ReportOptions o = Options();
  o.Folder = out.string() + "/";
  std::vector<std::string> progress;
  o.Progress = [&](int i, const std::string& name) {
    progress.push_back(std::to_string(i) + name);
  };
  EXPECT_THROW(RunSeriesReport(m, o), Error);
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"PerfilAnual_KTM_a.jpg",
                                                    "PerfilDiarioEstacional_KTM_a.jpg"}));
  // Progress is called before a series is exported, so the refused one is still announced; TMP_c,
  // after it, is not.
  EXPECT_EQ(progress, (std::vector<std::string>{"0KTM_a", "1bad/name"}));
}

TEST_F(Report, AMissingOutputFolderIsAWriteError) {
  const auto d = test::MakeDeformers(8760, 3, [](int, int k) { return k; });
  ReportOptions o = Options();
  o.Folder = dir_.File("missing") + "/";
  // ExportProfiles does not create the folder; it has to exist beforehand.
  EXPECT_THROW(ExportProfiles("x", d, o), InOutError);
  EXPECT_FALSE(fs::exists(dir_.File("missing")));
}

TEST(ReportFolder, TheFixedFolderIsUnderHome) {
  const char* home = std::getenv("HOME");
  // Without HOME the folder becomes /basura/ at the root.
  EXPECT_EQ(DefaultOutputFolder(), std::string(home != nullptr ? home : "") + "/basura/");
  EXPECT_EQ(SeasonalChartFile("/f/", "KTM_1"), "/f/PerfilDiarioEstacional_KTM_1.jpg");
  EXPECT_EQ(AnnualChartFile("/f/", "KTM_1"), "/f/PerfilAnual_KTM_1.jpg");
}

}  // namespace
}  // namespace borx

namespace borx {
namespace {

// Names mapped to contents, so that one == compares two whole folders.
std::map<std::string, std::string> FilesWithBytes(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = test::ReadFile(e.path().string());
  return files;
}

TEST(ParallelReport, FilesAreByteIdenticalToAOneThreadRun) {
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a", "TMP_b", "VEL_c", "VEL_d", "KTM_e"}, 3));
  TModeloSintetizadorBORX m(text);
  // Series drawn at once, and the drawing threads (none: each chart is
  // drawn where it is encoded).
  const struct { int Jobs, Drawers; } runs[] = {{1, 0}, {4, 0}, {16, 0}, {1, 1}, {4, 2}, {16, 4}};
  std::map<std::string, std::string> first;
  // The first run, one job and no drawing threads, is the reference for the rest. 16 jobs are more
  // than the 5 series, which covers the cap on worker threads.
  for (const auto& run : runs) {
    const auto out =
        dir.Path() / ("out" + std::to_string(run.Jobs) + "_" + std::to_string(run.Drawers));
    std::filesystem::create_directory(out);
    ReportOptions o;
    o.Folder = out.string() + "/";
    o.Formats = {OutputFormat::Jpeg, OutputFormat::Csv};
    o.Jobs = run.Jobs;
    // Options hold a plain pointer, so the queue has to live until RunSeriesReport returns; it
    // ends with each pass of the loop.
    const std::unique_ptr<WorkQueue> drawers =
        run.Drawers > 0 ? StartChartDrawers(run.Drawers) : nullptr;
    o.Drawers = drawers.get();
    std::vector<int> order;
    o.Progress = [&](int i, const std::string&) { order.push_back(i); };
    RunSeriesReport(m, o);
    const auto files = FilesWithBytes(out);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    // 5 series x 2 charts x 2 formats = 20 files.
    EXPECT_EQ(files.size(), 20u);
    if (first.empty()) first = files;
    // EXPECT_TRUE instead of EXPECT_EQ: a failure would otherwise print the bytes of every image.
    EXPECT_TRUE(files == first) << run.Jobs << " jobs, " << run.Drawers << " drawers";
  }
}

TEST(ParallelReport, AnErrorInSeriesILeavesExactlyTheFilesBeforeIt) {
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  test::WriteFile(text, test::YearModelText({"a", "b", "c", "bad/d", "e", "f", "g"}, 2));
  TModeloSintetizadorBORX m(text);
  // The drawing threads outlive the report, as the command line's do.
  const std::unique_ptr<WorkQueue> drawers = StartChartDrawers(2);
  // With 3 or 8 jobs, series after bad/d may already be drawn when the error surfaces; their files
  // must not appear. The same queue serves both runs, so it has to stay usable after a report that
  // failed.
  for (int jobs : {1, 3, 8}) {
    const auto out = dir.Path() / ("out" + std::to_string(jobs));
    std::filesystem::create_directory(out);
    ReportOptions o;
    o.Folder = out.string() + "/";
    o.Jobs = jobs;
    if (jobs > 1) o.Drawers = drawers.get();
    EXPECT_THROW(RunSeriesReport(m, o), Error);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : FilesWithBytes(out)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"PerfilAnual_a.jpg", "PerfilAnual_b.jpg",
                                               "PerfilAnual_c.jpg", "PerfilDiarioEstacional_a.jpg",
                                               "PerfilDiarioEstacional_b.jpg",
                                               "PerfilDiarioEstacional_c.jpg"}))
        << jobs << " jobs";
  }
}

}  // namespace
}  // namespace borx
