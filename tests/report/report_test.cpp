/*
 * Checks that a report writes a seasonal and an annual chart for each series of a model, in the
 * formats asked for, and nothing else. The tests make synthetic samples or a model text, run
 * ExportProfiles, RunSeriesReport or RunModelsReport into a temporary folder and look at what is
 * there afterwards. Expected numbers and pictures are not stored: ProfileStatistics and
 * MakeProfileChart compute them again from the same samples. The later tests vary the jobs and
 * drawing threads, which must change neither the bytes, the order of the listener's calls nor the
 * files an error leaves. The write-failure test works through a global counter and hook, which it
 * has to set and clear around its run.
 */
#include "report/report.hpp"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "chart/qt/chartraster.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/safefile.hpp"
#include "profiles/profiles.hpp"
#include "report/chartdrawers.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/spanish.hpp"
#include "tests/testutil.hpp"
#include "texts/warnings.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

// A listener of lambdas.
struct Heard : ReportListener {
  // Either function may stay empty: the overrides test it first, since calling an empty
  // std::function throws std::bad_function_call.
  std::function<void(int, const std::string&)> Series;
  std::function<void(const std::string&, const AxisWarning&)> Axis;
  void SeriesNext(int i, const std::string& name) override {
    if (Series) Series(i, name);
  }
  void OutsideAxis(const std::string& series, const AxisWarning& w) override {
    if (Axis) Axis(series, w);
  }
};

// Sorted because a directory is listed in no fixed order. It takes every entry, folders and
// temporary files included, so comparing the whole list also shows that nothing was left behind.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest makes a new fixture object for each test, so each one starts with its own empty
// folder.
class Report : public ::testing::Test {
 protected:
  // The folder ends in a slash because file names are appended to it as they are: "/f/" gives
  // "/f/PerfilAnual_KTM_1.jpg". Everything else keeps its default, which for the formats is JPEG
  // alone.
  ReportSettings Options() {
    ReportSettings o;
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
  // Reading with the format named explicitly makes a file of another format under a .jpg name
  // fail: the image is then null and its width 0.
  for (const auto& name : FilesIn(dir_.Path())) {
    QImage img(QString::fromStdString(dir_.File(name)), "JPEG");
    EXPECT_EQ(img.width(), 1200) << name;
    EXPECT_EQ(img.height(), 600) << name;
  }
}

// The rows of a CSV file, each cut at its commas.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  // std::getline gives no cell after a final comma, so "a,b," is cut into two fields, not three.
  // The tests check each row's length before they index it.
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    rows.push_back(std::move(fields));
  }
  return rows;
}

double Number(const std::string& text) {
  std::istringstream in(text);
  // The classic locale reads a point as the decimal mark whatever the global locale is; under a
  // German one "1.5" would not be read as one and a half.
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  // Both halves are needed: the stream must have read a number and have stopped at the end of the
  // text. "1.5x" gives a number but leaves the x unread, and an empty cell gives none.
  EXPECT_TRUE(in && in.eof()) << text;
  return v;
}

// The x value of every row also as a person names it (#51): the season and
// the hour of the day of the seasonal chart's hour, the day of the year of
// the annual chart's month; the numbers read back to the same doubles.
TEST_F(Report, CsvFilesHoldTheChartNumbers) {
  // Multiples of 1.1 and thirds have no short exact decimal form, so a CSV written with too few
  // digits would read back as different doubles and fail the exact comparisons below. The 8760
  // steps are the hours of 365 days.
  const auto d =
      test::MakeDeformers(8760, 7, [](int j, int k) { return k * 1.1 + (j % 24) / 3.0; });
  ReportSettings o = Options();
  o.Formats = {OutputFormat::Jpeg, OutputFormat::Csv};
  ExportProfiles("TMP_a", d, o);
  const ProfileStatistics st("TMP_a", d);
  const auto seasonal = CsvRows(test::ReadFile(dir_.File("PerfilDiarioEstacional_TMP_a.csv")));
  const auto annual = CsvRows(test::ReadFile(dir_.File("PerfilAnual_TMP_a.csv")));
  // One header row, then 4 seasons of 24 hours (1 + 96) or the days of a year (1 + 365). These are
  // assertions that end the test, because the loops below index the rows without checking.
  ASSERT_EQ(seasonal.size(), 97u);
  ASSERT_EQ(annual.size(), 366u);
  EXPECT_EQ(seasonal[0], (std::vector<std::string>{"hora", "estacion", "hora_del_dia", "VE",
                                                   "PE_20%", "PE_80%"}));
  EXPECT_EQ(annual[0], (std::vector<std::string>{"mes", "dia", "VE", "PE_20%", "PE_80%"}));
  const char* const seasons[] = {"verano", "otoño", "invierno", "primavera"};
  for (int h = 0; h < 96; ++h) {
    // Row 0 is the header, so hour h is in row h + 1. For h = 50 the season is 50 / 24 = 2,
    // "invierno", and the hour of the day 50 % 24 = 2.
    const std::vector<std::string>& row = seasonal[static_cast<std::size_t>(h) + 1];
    ASSERT_EQ(row.size(), 6u) << h;
    EXPECT_EQ(row[0], std::to_string(h));
    EXPECT_EQ(row[1], seasons[h / 24]) << h;
    EXPECT_EQ(row[2], std::to_string(h % 24)) << h;
    // The statistics count their elements from 1, so hour 0 is Element(1). The comparison is
    // exact, with no tolerance.
    EXPECT_EQ(Number(row[3]), st.ProfileMean.Element(h + 1)) << h;
    EXPECT_EQ(Number(row[4]), st.ProfilePE20.Element(h + 1)) << h;
    EXPECT_EQ(Number(row[5]), st.ProfilePE80.Element(h + 1)) << h;
  }
  for (int day = 1; day <= 365; ++day) {
    // Here no offset is needed: days count from 1 and the header takes row 0, so the day is both
    // the row and the element number.
    const std::vector<std::string>& row = annual[static_cast<std::size_t>(day)];
    ASSERT_EQ(row.size(), 5u) << day;
    EXPECT_EQ(Number(row[0]), st.MonthAxis.Element(day)) << day;  // the month, as on the x axis
    EXPECT_EQ(row[1], std::to_string(day));
    EXPECT_EQ(Number(row[2]), st.AnnualMean.Element(day)) << day;
    EXPECT_EQ(Number(row[3]), st.AnnualPE20.Element(day)) << day;
    EXPECT_EQ(Number(row[4]), st.AnnualPE80.Element(day)) << day;
  }
}

TEST_F(Report, TheFormatsSayWhichFilesEachChartGets) {
  const auto d = test::MakeDeformers(8760, 3, [](int, int k) { return k; });
  // The expected names are in the sorted order of FilesIn: the annual chart before the seasonal
  // one, and within a chart csv, jpg, pdf, png, svg. An empty list of formats is valid and writes
  // nothing.
  const struct {
    std::vector<OutputFormat> formats;
    std::vector<std::string> files;
  } cases[] = {
      {{}, {}},
      {{OutputFormat::Csv}, {"PerfilAnual_v.csv", "PerfilDiarioEstacional_v.csv"}},
      {{OutputFormat::Csv, OutputFormat::Jpeg},
       {"PerfilAnual_v.csv", "PerfilAnual_v.jpg", "PerfilDiarioEstacional_v.csv",
        "PerfilDiarioEstacional_v.jpg"}},
      {{OutputFormat::Jpeg, OutputFormat::Png, OutputFormat::Svg, OutputFormat::Pdf},
       {"PerfilAnual_v.jpg", "PerfilAnual_v.pdf", "PerfilAnual_v.png", "PerfilAnual_v.svg",
        "PerfilDiarioEstacional_v.jpg", "PerfilDiarioEstacional_v.pdf",
        "PerfilDiarioEstacional_v.png", "PerfilDiarioEstacional_v.svg"}},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that files of the case before cannot stand in for missing
    // ones.
    test::TempDir out;
    ReportSettings o;
    o.Folder = out.Path().string() + "/";
    o.Formats = c.formats;
    ExportProfiles("v", d, o);
    EXPECT_EQ(FilesIn(out.Path()), c.files) << c.formats.size();
  }
}

TEST(ReportFormats, AreNamedAsOnTheCommandLineAndByTheirFilesExtension) {
  // Upper and lower case are alike and "jpeg" is a second name for "jpg", but the whole name must
  // match: a leading dot or an extra letter gives no format.
  const struct {
    const char* name;
    std::optional<OutputFormat> format;
  } names[] = {{"jpg", OutputFormat::Jpeg}, {"JPEG", OutputFormat::Jpeg},
               {"png", OutputFormat::Png},  {"Svg", OutputFormat::Svg},
               {"pdf", OutputFormat::Pdf},  {"csv", OutputFormat::Csv},
               {"gif", std::nullopt},       {"", std::nullopt},
               {".png", std::nullopt},      {"pngx", std::nullopt}};
  for (const auto& c : names) EXPECT_EQ(FormatNamed(c.name), c.format) << c.name;
  // Only the text after the last dot of the last path component counts: "d.tar.svg" is an SVG,
  // while the dot in "/a.png/b" belongs to the folder and the file has no extension.
  const struct {
    const char* file;
    std::optional<OutputFormat> format;
  } files[] = {{"/a/b.png", OutputFormat::Png},  {"c.PDF", OutputFormat::Pdf},
               {"d.tar.svg", OutputFormat::Svg}, {"e.jpeg", OutputFormat::Jpeg},
               {"/a.png/b", std::nullopt},       {"sin", std::nullopt},
               {"f.gif", std::nullopt}};
  for (const auto& c : files) EXPECT_EQ(FormatOfFile(c.file), c.format) << c.file;
}

// The elements of an SVG file that draw lines of at least `points` points,
// each with the stroke of its group; and the texts it shows.
struct SvgContent {
  std::vector<std::pair<std::string, std::string>> Lines;  // stroke, linecap
  std::vector<std::string> Texts;
  // Empty when the document was read to its end as well-formed XML. After an error the other two
  // fields hold only what came before it.
  std::string Error;
};

// Walks the document once and keeps a stack of the pen settings of the open groups, because a line
// element takes its stroke from the group around it and not from an attribute of its own.
SvgContent ReadSvg(const std::string& file, int points) {
  SvgContent out;
  const std::string bytes = test::ReadFile(file);
  QXmlStreamReader xml(QByteArray::fromStdString(bytes));
  // The bottom entry stands for lines outside any group. It is never popped, since in well-formed
  // XML every end of a group has its start, so groups.back() is valid throughout.
  std::vector<std::pair<std::string, std::string>> groups{{"black", "square"}};
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const auto a = xml.attributes();
      if (xml.name() == QLatin1String("g")) {
        // Starts as a copy of the enclosing group, so that an attribute the new group does not set
        // is inherited from it.
        auto g = groups.back();
        if (a.hasAttribute("stroke")) g.first = a.value("stroke").toString().toStdString();
        if (a.hasAttribute("stroke-linecap"))
          g.second = a.value("stroke-linecap").toString().toStdString();
        groups.push_back(g);
      } else if (xml.name() == QLatin1String("polyline") || xml.name() == QLatin1String("path")) {
        const QString d = a.value(xml.name() == QLatin1String("path") ? "d" : "points").toString();
        // Cutting at blanks, commas and the letters L and M leaves only the coordinates, two for
        // each point: "M1,2 L3,4" gives 4 numbers, which is 2 points.
        const auto n = d.split(QRegularExpression("[ ,LlMm]+"), Qt::SkipEmptyParts).size();
        // Shorter lines, such as an axis or a tick, are passed over. With points = 96 a line needs
        // at least 192 numbers to be counted.
        if (n >= 2 * points) out.Lines.push_back(groups.back());
      } else if (xml.name() == QLatin1String("text") || xml.name() == QLatin1String("title")) {
        // readElementText reads on past the element's end tag, so the loop does not see that end.
        // This does not disturb the stack, which only follows the ends of groups.
        out.Texts.push_back(xml.readElementText().trimmed().toStdString());
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
      groups.pop_back();
    }
  }
  if (xml.hasError()) out.Error = xml.errorString().toStdString();
  return out;
}

std::string Hex(TColor c) {
  // Exactly enough for '#', six digits and the closing zero, as long as each channel is at most
  // 255. The digits are lower case because the result is compared as text with the strokes in the
  // SVG: 255, 0, 16 gives "#ff0010".
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", RedOf(c), GreenOf(c), BlueOf(c));
  return buf;
}

TEST_F(Report, PngIsTheRasterAndSvgAndPdfTheSameDrawingAsVectors) {
  const auto d =
      test::MakeDeformers(8760, 5, [](int j, int k) { return 0.1 * k + 0.01 * (j % 24); });
  ReportSettings o = Options();
  o.Formats = {OutputFormat::Png, OutputFormat::Svg, OutputFormat::Pdf};
  ExportProfiles("KTM_1", d, o);
  const ProfileStatistics st("KTM_1", d);
  for (ProfileChart which : kProfileCharts) {
    const auto chart = MakeProfileChart(which, SeriesKind::ClearnessIndex, "KTM_1", st);
    const QImage raster = Render(*chart, 1200, 600);
    // The three files of a chart differ only in their extension, so the four characters ".png" are
    // cut off to get the common stem.
    const std::string base = ChartFile(o.Folder, which, "KTM_1", OutputFormat::Png);
    const std::string name = base.substr(0, base.size() - 4);

    QImage png(QString::fromStdString(name + ".png"), "PNG");
    ASSERT_FALSE(png.isNull()) << name;
    // Images of different pixel formats compare unequal even when they look alike, so the decoded
    // file is first brought to the format it is compared in.
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), raster) << name;

    // A series has one point for each of the 96 hours of the seasonal chart or the 365 days of the
    // annual one; that number separates the series from the other lines drawn.
    const SvgContent svg = ReadSvg(name + ".svg", which == ProfileChart::Seasonal ? 96 : 365);
    EXPECT_EQ(svg.Error, "") << name;
    EXPECT_NE(std::find(svg.Texts.begin(), svg.Texts.end(), Cp1252ToUtf8(chart->Title)),
              svg.Texts.end())
        << name;
    // Multisets, so that two series of one colour must appear as two lines, and a series broken
    // into several long pieces is noticed as too many.
    std::multiset<std::string> strokes, expected;
    for (const auto& [stroke, cap] : svg.Lines) {
      strokes.insert(stroke);
      EXPECT_EQ(cap, "square") << name << ": a wide line's ends";
    }
    for (const auto& y : chart->YSeriesList) expected.insert(Hex(y->LineColor));
    EXPECT_EQ(strokes, expected) << name << ": one line element per series";

    // A missing tool is a failure and not a skip, so the PDF checks cannot drop out unnoticed. The
    // loop goes on, as the PNG and SVG of the next chart can still be checked.
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) {
      ADD_FAILURE() << "pdfinfo is missing (scripts/setup.sh installs poppler-utils)";
      continue;
    }
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(name + ".pdf")});
    // Also false when the program could not be started; otherwise it has one minute.
    ASSERT_TRUE(info.waitForFinished(60000));
    const std::string text = info.readAllStandardOutput().toStdString();
    EXPECT_EQ(info.exitCode(), 0) << text;
    // The matches point into text, which therefore has to live for as long as m is read.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("Pages: +([0-9]+)"))) << text;
    EXPECT_EQ(m[1], "1");
    ASSERT_TRUE(std::regex_search(text, m, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts")))
        << text;
    // Only the shape is fixed here: the page is twice as wide as high, like the 1200 by 600
    // raster. Its size in points may change.
    EXPECT_EQ(std::stod(m[1]), 2 * std::stod(m[2])) << text;
  }
}

TEST_F(Report, TheDefaultFilesAreTheJpegsSaveAsJpegWrites) {
  // Checked on untouched settings, because the export below relies on these defaults to write JPEG
  // files with fixed axes.
  const ReportSettings defaults;
  EXPECT_EQ(defaults.Formats, std::vector<OutputFormat>{OutputFormat::Jpeg});
  EXPECT_FALSE(defaults.FitAxes);
  const auto d = test::MakeDeformers(8760, 4, [](int j, int k) { return 3.0 * k + (j % 24) - 20; });
  ExportProfiles("VEL_a", d, Options());
  const ProfileStatistics st("VEL_a", d);
  for (ProfileChart which : kProfileCharts) {
    const auto chart = MakeProfileChart(which, SeriesKind::Wind, "VEL_a", st);
    // Both charts are saved under this one name in turn, each compared before the next replaces
    // it. Comparing bytes and not pixels also holds the encoder's settings equal on the two paths.
    const std::string file = dir_.File("saved.jpg");
    SaveAsJpeg(*chart, file, 1200, 600, 100);
    EXPECT_EQ(test::ReadFile(ChartFile(Options().Folder, which, "VEL_a", OutputFormat::Jpeg)),
              test::ReadFile(file));
  }
}

TEST(ReportWarnings, ValuesOutsideTheAxesAreToldInSeriesOrderAndFittedAxesHoldThem) {
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  // Samples k + hour of day (1 .. 26; the highest profile value, PE_20%, is
  // 25), beyond the wind axis (-12..12) and
  // the clearness axis (0..1), inside the temperature axis (0..35).
  test::WriteFile(text, test::YearModelText({"VEL_a", "TMP_b", "KTM_c"}, 3, 1));
  TModeloSintetizadorBORX m(text);
  // The files' bytes by name, once for fixed axes (false) and once for fitted ones (true), kept so
  // that the two runs can be compared after the loop.
  std::map<bool, std::map<std::string, std::string>> files;
  for (bool fit : {false, true}) {
    const auto out = dir.Path() / (fit ? "fit" : "fixed");
    fs::create_directory(out);
    ReportSettings o;
    o.Folder = out.string() + "/";
    // With three jobs the series may be finished in any order, which is what gives the check of
    // the warnings' order its point.
    o.Jobs = 3;
    o.FitAxes = fit;
    std::vector<std::string> warnings;
    Heard heard;
    // Appends without a lock, so it counts on the report calling its listener from one thread at a
    // time, whatever the number of jobs.
    heard.Axis = [&](const std::string& series, const AxisWarning& w) {
      warnings.push_back(series + ": " + WarningText(w));
    };
    RunSeriesReport(m, o, heard);
    if (fit) {
      EXPECT_EQ(warnings, std::vector<std::string>());
    } else {
      // Two charts each for VEL_a and KTM_c; TMP_b lies inside its axis and is not mentioned. The
      // order is that of the series in the model, with the seasonal chart before the annual one.
      ASSERT_EQ(warnings.size(), 4u);
      EXPECT_EQ(warnings[0],
                "VEL_a: seasonal chart: values up to 25 lie above its y axis (-12 to 12)");
      // The first 20 characters are the series and the chart. The number that follows for the
      // annual chart is left open, unlike the 25 of the seasonal one.
      EXPECT_EQ(warnings[1].substr(0, 20), "VEL_a: annual chart:");
      EXPECT_EQ(warnings[2],
                "KTM_c: seasonal chart: values up to 25 lie above its y axis (0 to 1)");
      EXPECT_EQ(warnings[3].substr(0, 20), "KTM_c: annual chart:");
    }
    for (const auto& e : fs::directory_iterator(out))
      files[fit][e.path().filename().string()] = test::ReadFile(e.path().string());
  }
  // Three series with two charts each: a warning does not keep a chart from being written.
  EXPECT_EQ(files[false].size(), 6u);
  EXPECT_EQ(files[true].size(), 6u);
  // Numbers alone hide nothing.
  ReportSettings csv;
  csv.Folder = dir.Path().string() + "/";
  csv.Formats = {OutputFormat::Csv};
  int told = 0;
  Heard heard;
  heard.Axis = [&](const std::string&, const AxisWarning&) { ++told; };
  RunSeriesReport(m, csv, heard);
  EXPECT_EQ(told, 0);
  // The fitted chart must really be drawn differently; without this, a report that merely kept
  // silent would pass the check for no warnings.
  EXPECT_NE(files[true]["PerfilDiarioEstacional_VEL_a.jpg"],
            files[false]["PerfilDiarioEstacional_VEL_a.jpg"]);
}

TEST_F(Report, AChartWithoutAnAxisScaleIsTheRangeErrorNamingItAndItsValues) {
  // Samples a thousandth apart a million from zero, or one sample of
  // 20.000001 in a series of 20: no scale fits the seasonal chart's values,
  // on the fixed wind axis or fitted to them. Each value is given with as
  // few digits as tell them apart.
  const struct {
    // Called with the step j and the sample number k. In the second and third rows a single sample
    // is 0.000001 higher than all others. Averaging spreads that over many equal samples, so the
    // highest profile value is only about 0.000000003 above 20, which is the upper limit in the
    // message.
    std::function<double(int, int)> sample;
    bool fitted;
    std::string message;
  } rows[] = {
      {[](int, int k) { return 1e6 + 0.001 * k; }, false,
       "seasonal chart: the values (1000000.001 to 1000000.003)"},
      {[](int j, int k) { return j == 5000 && k == 1 ? 20.000001 : 20; }, false,
       "seasonal chart: the values (20 to 20.000000003)"},
      {[](int j, int k) { return j == 5000 && k == 1 ? 20.000001 : 20; }, true,
       "seasonal chart: the values (20 to 20.000000003)"},
  };
  for (const auto& row : rows) {
    const auto d = test::MakeDeformers(8760, 4, row.sample);
    ReportSettings o = Options();
    // The error must come in both modes: fitting the axis to the values does not help when the
    // values themselves leave no room for a scale.
    o.FitAxes = row.fitted;
    EXPECT_THROW_MSG(ExportProfiles("VEL_a", d, o), RangeError,
                     row.message + " lie too close together, far from zero, for an axis scale");
  }
}

TEST_F(Report, UnsafeNamesAreRefusedBeforeAnythingIsWritten) {
  const auto d = test::MakeDeformers(8760, 3, [](int, int k) { return k; });
  // The five bytes Windows-1252 leaves undefined decode to C1 controls.
  for (const char* name :
       {"../x", "a/b", "a\\b", "tab\there", "\x7f", "v\x81", "v\x8D", "v\x8F", "v\x90", "v\x9D"}) {
    // A try block, and not EXPECT_THROW, because the Spanish text of the error is looked at too.
    // Reaching the line after the call means the name was accepted.
    try {
      ExportProfiles(name, d, Options());
      ADD_FAILURE() << name;
    } catch (const Error& e) {
      EXPECT_NE(test::Spanish(e).find("no puede dar nombre a un archivo"), std::string::npos);
    }
    // Checked after each name, so that a file written before the refusal is reported with the name
    // that caused it.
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
  // The fixed part is 23 bytes before the name and 4 after it, so 23 + 228 + 4 = 255, the usual
  // limit for one file name. The second name has 114 letters ñ, one byte each in Windows-1252 and
  // two in UTF-8: again 228.
  for (const std::string& name : {std::string(228, 'n'), std::string(114, '\xf1')}) {
    ExportProfiles(name, d, Options());
    EXPECT_TRUE(fs::exists(SeasonalChartFile(Options().Folder, name))) << name.size();
  }
  // The files of the two accepted names are still in the folder, so the refusal is checked by an
  // unchanged count and not by an empty folder.
  const std::size_t before = FilesIn(dir_.Path()).size();
  try {
    ExportProfiles(std::string(229, 'n'), d, Options());
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // The message gives the length in bytes of the whole name, 229, but quotes only its first 40
    // characters, so that a very long name does not swamp it.
    EXPECT_EQ(test::Spanish(e),
              W("La serie \"") + std::string(40, 'n') +
                  W("...\" no puede dar nombre a un archivo: su nombre tiene 229 bytes "
                    "y el máximo es 228"));
  }
  EXPECT_EQ(FilesIn(dir_.Path()).size(), before);
}

TEST_F(Report, ManyModelsAreWrittenInOrderWithFewLoadedAtOnce) {
  const std::string text = dir_.File("m.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a", "TMP_b"}, 2));
  constexpr int kModels = 12;
  std::mutex mutex;
  // The two counters are changed under the mutex, as models may be loaded on several threads. The
  // steps have no lock: the calls that record them are expected one at a time and in the order of
  // the models.
  int loaded = 0, most = 0;
  std::vector<std::string> steps;
  // The report's caller for this test: it loads the same text for every model, writes down each
  // call and counts the models in memory. A local class cannot use the test's own variables, so it
  // is handed references to them.
  struct Caller : ReportModels {
    Caller(const std::string& text, const std::string& dir, std::mutex& mutex, int& loaded,
           int& most, std::vector<std::string>& steps)
        : text_(text), dir_(dir), mutex_(mutex), loaded_(loaded), most_(most), steps_(steps) {}
    std::unique_ptr<TModeloSintetizadorBORX> Load(int, const LoadOptions& report) override {
      LoadOptions textOnly = report;
      textOnly.Cache = CachePolicy::TextOnly;
      auto m = std::make_unique<TModeloSintetizadorBORX>(text_, textOnly);
      // Taken only after the model is built, so that the lock does not make the loads wait for
      // each other. A model still being read is therefore not yet in the count.
      const std::lock_guard lock(mutex_);
      most_ = std::max(most_, ++loaded_);
      return m;
    }
    std::string Folder(int i) override { return dir_ + "/o" + std::to_string(i) + "/"; }
    // Model 3 is refused: its warnings are told, none of its files written.
    void Accept(int i, TModeloSintetizadorBORX&) override {
      if (i == 3) throw Error("refused");
      // The folder is made only for an accepted model, which is why the missing folder of model 3
      // shows below that nothing was written for it.
      fs::create_directories(Folder(i));
    }
    void Next(int i) override { steps_.push_back("begin " + std::to_string(i)); }
    void Loaded(int i, const TModeloSintetizadorBORX&) override {
      steps_.push_back("loaded " + std::to_string(i));
    }
    void SeriesNext(int series, const std::string& name) override {
      steps_.push_back(std::to_string(series) + " " + name);
    }
    // Called once for each model, also after a failure, and takes over the model. This is where
    // its memory is given back, so the limit on loaded models depends on it.
    void Ended(int i, std::unique_ptr<TModeloSintetizadorBORX> m,
               std::exception_ptr failure) override {
      steps_.push_back("end " + std::to_string(i) + (failure ? " failed" : ""));
      EXPECT_TRUE(m != nullptr) << i;
      // The model is destroyed before the count goes down; the other way round a model could still
      // be in memory without being counted.
      m.reset();
      const std::lock_guard lock(mutex_);
      --loaded_;
    }
    const std::string& text_;
    // A copy, unlike its neighbours: the constructor is given a temporary string, and a reference
    // to it would dangle once the object is made.
    const std::string dir_;
    std::mutex& mutex_;
    int& loaded_;
    int& most_;
    std::vector<std::string>& steps_;
  } caller(text, dir_.Path().string(), mutex, loaded, most, steps);
  ReportSettings o = Options();
  // Several jobs and twelve models, so that without a limit far more models could be loaded than
  // the one being written and those allowed ahead of it.
  o.Jobs = 8;
  RunModelsReport(kModels, caller, o);
  std::vector<std::string> expected;
  for (int i = 0; i < kModels; ++i) {
    const std::string n = std::to_string(i);
    if (i == 3) {
      // The refusal comes after the model is announced as loaded, so no series is told, but the
      // end still is. The models after it go on as if nothing had happened.
      expected.insert(expected.end(), {"begin 3", "loaded 3", "end 3 failed"});
      continue;
    }
    expected.insert(expected.end(),
                    {"begin " + n, "loaded " + n, "0 KTM_a", "1 TMP_b", "end " + n});
  }
  EXPECT_EQ(steps, expected);
  // The model being written and at most kModelsAhead loaded ahead of it.
  EXPECT_LE(most, 1 + kModelsAhead);
  // Makes sure the counter ran at all, as a count of 0 would also pass the upper limit.
  EXPECT_GE(most, 1);
  for (int i = 0; i < kModels; ++i) {
    const fs::path folder = dir_.Path() / ("o" + std::to_string(i));
    // An accepted model has two series with two JPEG charts each, so 4 files.
    if (i == 3)
      EXPECT_FALSE(fs::exists(folder));
    else
      EXPECT_EQ(FilesIn(folder).size(), 4u) << i;
  }
}

TEST_F(Report, AnErrorInALaterSeriesLeavesTheEarlierImages) {
  const std::string text = dir_.File("m.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a", "bad/name", "TMP_c"}, 3));
  TModeloSintetizadorBORX m(text);
  // A folder of its own, so that the model text m.txt does not show up in the listing.
  const fs::path out = dir_.Path() / "out";
  fs::create_directory(out);
  ReportSettings o = Options();
  o.Folder = out.string() + "/";
  std::vector<std::string> progress;
  Heard heard;
  heard.Series = [&](int i, const std::string& name) {
    progress.push_back(std::to_string(i) + name);
  };
  EXPECT_THROW(RunSeriesReport(m, o, heard), Error);
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"PerfilAnual_KTM_a.jpg",
                                                    "PerfilDiarioEstacional_KTM_a.jpg"}));
  // The failing series is announced before its error, so it is the last one heard; the series
  // after it is not told.
  EXPECT_EQ(progress, (std::vector<std::string>{"0KTM_a", "1bad/name"}));
}

TEST_F(Report, AMissingOutputFolderIsAWriteError) {
  const auto d = test::MakeDeformers(8760, 3, [](int, int k) { return k; });
  ReportSettings o = Options();
  // The report does not make its output folder: the caller has to, and a missing one is reported
  // as an error without being created.
  o.Folder = dir_.File("missing") + "/";
  EXPECT_THROW(ExportProfiles("x", d, o), InOutError);
  EXPECT_FALSE(fs::exists(dir_.File("missing")));
}

TEST(ReportFolder, TheFixedFolderIsUnderHome) {
  // The variable may be unset, and a std::string must not be made from a null pointer. The
  // expected folder is then "/basura/".
  const char* home = std::getenv("HOME");
  EXPECT_EQ(DefaultOutputFolder(), std::string(home != nullptr ? home : "") + "/basura/");
  EXPECT_EQ(SeasonalChartFile("/f/", "KTM_1"), "/f/PerfilDiarioEstacional_KTM_1.jpg");
  EXPECT_EQ(AnnualChartFile("/f/", "KTM_1"), "/f/PerfilAnual_KTM_1.jpg");
}

}  // namespace
}  // namespace borx

namespace borx {
namespace {

// Files by name with their contents, so one comparison of two maps covers both. The map keeps its
// names sorted, so lists taken from it need no sorting.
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
  for (const auto& run : runs) {
    const auto out =
        dir.Path() / ("out" + std::to_string(run.Jobs) + "_" + std::to_string(run.Drawers));
    std::filesystem::create_directory(out);
    ReportSettings o;
    o.Folder = out.string() + "/";
    o.Formats = {OutputFormat::Jpeg, OutputFormat::Csv, OutputFormat::Png, OutputFormat::Svg,
                 OutputFormat::Pdf};
    o.Jobs = run.Jobs;
    // With no drawing threads the pointer stays null, and the report is then given a null queue.
    const std::unique_ptr<WorkQueue> drawers =
        run.Drawers > 0 ? StartChartDrawers(run.Drawers) : nullptr;
    std::vector<int> order;
    Heard heard;
    // The series must be announced in their order even when 16 jobs finish them in another one.
    heard.Series = [&](int i, const std::string&) { order.push_back(i); };
    RunSeriesReport(m, o, heard, {drawers.get()});
    const auto files = FilesWithBytes(out);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    // 5 series, 2 charts each, 5 formats.
    EXPECT_EQ(files.size(), 50u);
    // The run with one job and no drawing threads comes first and is the reference for all others;
    // its comparison with itself always holds.
    if (first.empty()) first = files;
    // The maps are compared inside EXPECT_TRUE, because EXPECT_EQ would print the bytes of all the
    // files when they differ.
    EXPECT_TRUE(files == first) << run.Jobs << " jobs, " << run.Drawers << " drawers";
  }
}

// The drawing threads a report adds are those its charts pay for (#53):
// one for every few charts drawn as images, within the jobs and the cores,
// never fewer than were made, and none for numbers alone.
TEST(ParallelReport, TheReportAddsTheDrawingThreadsItsChartsPayFor) {
  test::TempDir dir;
  const int cores = WorkQueue::Cores();
  // Ten series are 20 charts in each image format. At one thread for five charts JPEG alone gives
  // 4; CSV adds no charts, and in the third row the 2 jobs bring that down to 2. The limit of the
  // cores is part of the expected value, so the test also holds on a small machine. The last row
  // keeps the 3 threads it was started with, though its two charts need only one.
  const struct {
    int Series;
    std::vector<OutputFormat> Formats;
    int Jobs, Made, Drawers;
  } runs[] = {
      {1, {OutputFormat::Jpeg}, 8, 1, 1},
      {10, {OutputFormat::Jpeg}, 8, 1, std::min(4, cores)},
      {10, {OutputFormat::Jpeg, OutputFormat::Csv}, 2, 1, std::min(2, cores)},
      // 40 charts, but two drawing threads for the 10 workers' three.
      {10, {OutputFormat::Jpeg, OutputFormat::Png}, 16, 1, std::min(7, cores)},
      {10, {OutputFormat::Csv}, 8, 1, 1},
      {1, {OutputFormat::Jpeg}, 8, 3, 3},
  };
  for (const auto& run : runs) {
    std::vector<std::string> names;
    for (int s = 0; s < run.Series; ++s) names.push_back("TMP_" + std::to_string(s));
    const std::string text = dir.File("m" + std::to_string(run.Series) + ".txt");
    test::WriteFile(text, test::YearModelText(names, 2));
    TModeloSintetizadorBORX m(text);
    const auto out = dir.Path() / "out";
    // The cases share one folder, which is allowed to exist already. Only the number of threads is
    // checked, not the files.
    std::filesystem::create_directories(out);
    ReportSettings o;
    o.Folder = out.string() + "/";
    o.Formats = run.Formats;
    o.Jobs = run.Jobs;
    const std::unique_ptr<WorkQueue> drawers = StartChartDrawers(run.Made);
    RunSeriesReport(m, o, NoListener(), {drawers.get()});
    // Read after the run, when the report has already added its threads to the queue that was
    // passed in.
    EXPECT_EQ(drawers->Threads(), run.Drawers)
        << run.Series << " series, " << run.Formats.size() << " formats, " << run.Jobs << " jobs";
  }
}

// The rule itself: the charts pay for one drawing thread each five, the
// workers (only they wait for a chart) for two each three, the cores for
// one each. Forty models of three series from their caches (9 workers) took
// 15 drawing threads, which waited idle and took 4 MiB each (#53).
TEST(ParallelReport, TheDrawingThreadsAreThoseTheChartsAndTheWorkersKeepBusy) {
  // Each limit is rounded up, the smallest counts, and the result is at least 1. For 40 charts, 8
  // workers and 15 cores: 40 / 5 = 8, 8 * 2 / 3 = 5.3 gives 6, cores 15, so 6. With 12 workers the
  // charts and the workers both give 8. The zeros show the lower bound, and 1LL << 40 charts that
  // the count does not overflow a 32-bit integer.
  const struct {
    long long Charts;
    int Workers, Cores, Drawers;
  } cases[] = {
      {0, 4, 15, 1},          {1, 1, 15, 1},   {6, 3, 15, 2},   {20, 10, 15, 4},
      {40, 8, 15, 6},         {40, 12, 15, 8}, {240, 9, 15, 6}, {480, 15, 15, 10},
      {240, 9, 2, 2},         {240, 0, 15, 1}, {20, 2, 15, 2},  {1LL << 40, 200, 15, 15},
      {1LL << 40, 200, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChartDrawersFor(c.Charts, c.Workers, c.Cores), c.Drawers)
        << c.Charts << " charts, " << c.Workers << " workers, " << c.Cores << " cores";
}

TEST(ParallelReport, AnErrorInSeriesILeavesExactlyTheFilesBeforeIt) {
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  // The fourth name has a slash and cannot name a file, so the error comes with three good series
  // before it and three after it.
  test::WriteFile(text, test::YearModelText({"a", "b", "c", "bad/d", "e", "f", "g"}, 2));
  TModeloSintetizadorBORX m(text);
  // The drawing threads outlive the report, as the command line's do.
  const std::unique_ptr<WorkQueue> drawers = StartChartDrawers(2);
  // With more jobs the series after the bad one may be worked on before its error is known; none
  // of their files may appear even so. One job runs without the drawing threads, the others with
  // them.
  for (int jobs : {1, 3, 8}) {
    const auto out = dir.Path() / ("out" + std::to_string(jobs));
    std::filesystem::create_directory(out);
    ReportSettings o;
    o.Folder = out.string() + "/";
    o.Jobs = jobs;
    EXPECT_THROW(RunSeriesReport(m, o, NoListener(), {jobs > 1 ? drawers.get() : nullptr}), Error);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : FilesWithBytes(out)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"PerfilAnual_a.jpg", "PerfilAnual_b.jpg",
                                               "PerfilAnual_c.jpg", "PerfilDiarioEstacional_a.jpg",
                                               "PerfilDiarioEstacional_b.jpg",
                                               "PerfilDiarioEstacional_c.jpg"}))
        << jobs << " jobs";
  }
}

// The third file's write fails (see the test below).
std::atomic<int> g_writes{0};
// Called with the name of each file step; a result other than 0 makes that step fail with this
// error code. The name is tested first, so other steps are not counted. Only the third write
// fails, as the counter then moves past 3. It is atomic because writes happen on the drawing
// threads.
int FailTheThirdWrite(const char* step) {
  return std::strcmp(step, "write") == 0 && ++g_writes == 3 ? ENOSPC : 0;
}

// A chart's bytes go to its temporary file on the drawing thread that
// encodes them: a failed write there is the report's error naming the
// file, the series before it are written and no temporary file is left.
TEST(ParallelReport, AWriteFailingOnADrawingThreadIsTheErrorNamingItsFile) {
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  test::WriteFile(text, test::YearModelText({"a", "b", "c"}, 2));
  TModeloSintetizadorBORX m(text);
  const std::unique_ptr<WorkQueue> drawers = StartChartDrawers(2);
  ReportSettings o;
  o.Folder = dir.Path().string() + "/out/";
  fs::create_directory(o.Folder);
  o.Jobs = 1;  // the series one after the other: the third file is b's first chart
  // The counter is global and would otherwise go on from an earlier run in the same process, so
  // that the third write would not be the one that fails.
  g_writes = 0;
  SetFileFaultHook(FailTheThirdWrite);
  try {
    RunSeriesReport(m, o, NoListener(), {drawers.get()});
    ADD_FAILURE() << "no error";
  } catch (const InOutError& e) {
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the file's name and leaves open the system's reason after it.
    EXPECT_EQ(
        e.Message().rfind("Cannot write file \"" + o.Folder + "PerfilDiarioEstacional_b.jpg", 0),
        0u)
        << e.Message();
  }
  // The hook is global: left in place, it would also be called for the files of the tests that
  // follow.
  SetFileFaultHook(nullptr);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : FilesWithBytes(o.Folder)) names.push_back(name);
  // Series b had one chart fail and its other one is missing too: the two charts of a series
  // appear together or not at all.
  EXPECT_EQ(names, (std::vector<std::string>{"PerfilAnual_a.jpg", "PerfilDiarioEstacional_a.jpg"}));
}

// A closing window stops the report: after the series it is putting in
// place no file is written, and no temporary file is left.
TEST(ParallelReport, AStoppedReportWritesNoFurtherFile) {
  test::TempDir dir;
  const std::string text = dir.File("m.txt");
  test::WriteFile(text, test::YearModelText({"a", "b", "c", "d", "e"}, 2));
  TModeloSintetizadorBORX m(text);
  // The stop is asked for while series 0 or series 2 is being announced, which is before its files
  // are in place. So 0 leaves nothing, and 2 leaves the charts of a and b only.
  for (const int stopAt : {0, 2}) {
    for (int jobs : {1, 3}) {
      const auto out = dir.Path() / ("out" + std::to_string(stopAt) + std::to_string(jobs));
      std::filesystem::create_directory(out);
      std::atomic<bool> stop{false};
      ReportSettings o;
      o.Folder = out.string() + "/";
      o.Jobs = jobs;
      Heard heard;
      // Once set, the flag stays set, also if a later series is still announced. It is atomic
      // because the report may read it on other threads.
      heard.Series = [&](int i, const std::string&) { stop = stop || i == stopAt; };
      // Stopping is not an error: the call returns normally, and the files already in place stay.
      RunSeriesReport(m, o, heard, {nullptr, &stop});
      std::vector<std::string> names;
      for (const auto& [name, bytes] : FilesWithBytes(out)) names.push_back(name);
      const std::vector<std::string> expected =
          stopAt == 0 ? std::vector<std::string>{}
                      : std::vector<std::string>{"PerfilAnual_a.jpg", "PerfilAnual_b.jpg",
                                                 "PerfilDiarioEstacional_a.jpg",
                                                 "PerfilDiarioEstacional_b.jpg"};
      EXPECT_EQ(names, expected) << stopAt << ", " << jobs << " jobs";
    }
  }
}

}  // namespace
}  // namespace borx
