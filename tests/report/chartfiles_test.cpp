// The chart files as other programs read them: an SVG renderer, XML
// parsers, a PDF reader, and the same program run again.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "chart/qt/chartexport.hpp"
#include "chart/qt/chartraster.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "profiles/profilecharts.hpp"
#include "profiles/profiles.hpp"
#include "report/chartfilenames.hpp"
#include "report/chartformats.hpp"
#include "report/report.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

// Runs a program to its end; its exit code, or -1 when it cannot be run.
int RunTool(const QString& program, const QStringList& args, std::string* output = nullptr,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(120000)) return -1;
  if (output != nullptr)
    *output = (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool Have(const char* tool) {
  if (!QStandardPaths::findExecutable(tool).isEmpty()) return true;
  ADD_FAILURE() << tool << " is missing (scripts/setup.sh installs it)";
  return false;
}

// The example model's charts with its wind samples tripled: values up to
// about 21 m/s on the fixed -12..12 axis.
std::vector<std::unique_ptr<TGrafico>> TripledWindCharts() {
  test::TempDir dir;
  const std::string model = dir.File("seattle.txt");
  fs::copy_file(BORX_SOURCE_DIR "/examples/seattle.txt", model);
  const TModeloSintetizadorBORX m(model);
  int wind = 0;
  while (KindOf(m.SeriesNames[wind]) != SeriesKind::Wind) ++wind;
  const TDAOf_ddp_VectDeMuestras& original = m.Deformers[wind];
  const auto tripled = test::MakeDeformers(m.StepCount, original[0]->Samples->N, [&](int j, int k) {
    return 3 * original[j - 1]->Samples->Element(k);
  });
  const ProfileStatistics st(m.SeriesNames[wind], tripled);
  std::vector<std::unique_ptr<TGrafico>> charts;
  for (ProfileChart which : kProfileCharts) {
    charts.push_back(MakeProfileChart(which, SeriesKind::Wind, m.SeriesNames[wind], st));
    EXPECT_TRUE(OutsideAxis(*charts.back(), which).has_value());
  }
  return charts;
}

// The pixels in a series' colour (within 10 per channel) outside the plot
// and the legend beside it, as the chart's last drawing laid them out.
int SeriesPixelsOutsideThePlot(const QImage& image, const TGrafico& chart) {
  const int legendBottom =
      chart.PlotTop + chart.VGap +
      static_cast<int>(chart.YSeriesList.size()) * (chart.LegendLineHeight + chart.LegendLineGap);
  int found = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const bool inPlot =
          x >= chart.PlotLeft && x < chart.PlotRight && y >= chart.PlotTop && y < chart.PlotBottom;
      const bool inLegend = x >= chart.PlotRight && y >= chart.PlotTop && y < legendBottom;
      if (inPlot || inLegend) continue;
      const QColor c = image.pixelColor(x, y);
      for (const auto& s : chart.YSeriesList)
        if (std::abs(c.red() - RedOf(s->LineColor)) <= 10 &&
            std::abs(c.green() - GreenOf(s->LineColor)) <= 10 &&
            std::abs(c.blue() - BlueOf(s->LineColor)) <= 10)
          ++found;
    }
  return found;
}

TEST(ChartFiles, SvgSeriesAreClippedToThePlotAsThePngsAre) {
  if (!Have("rsvg-convert")) return;
  test::TempDir dir;
  for (const auto& chart : TripledWindCharts()) {
    // The control: the raster the PNG is encoded from.
    EXPECT_EQ(SeriesPixelsOutsideThePlot(Render(*chart, 1200, 600), *chart), 0) << chart->Title;
    const std::string svg = dir.File("chart.svg"), png = dir.File("chart.png");
    test::WriteFile(svg, RenderSvg(*chart, 1200, 600, svg));
    ASSERT_EQ(
        RunTool("rsvg-convert", {QString::fromStdString(svg), "-o", QString::fromStdString(png)}),
        0);
    const QImage drawn(QString::fromStdString(png));
    ASSERT_EQ(drawn.size(), QSize(1200, 600));
    EXPECT_EQ(SeriesPixelsOutsideThePlot(drawn.convertToFormat(QImage::Format_RGB32), *chart), 0)
        << chart->Title;
  }
}

// The text of the SVG document's title, or what the XML parser says is
// wrong with the document.
std::string SvgTitle(const std::string& bytes) {
  QXmlStreamReader xml(QByteArray::fromStdString(bytes));
  std::string title;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("title"))
      title = xml.readElementText().toStdString();
  return xml.hasError() ? "not XML: " + xml.errorString().toStdString() : title;
}

TEST(ChartFiles, NamesWithXmlMarkupGiveFilesInEveryFormat) {
  const bool xmllint = Have("xmllint"), pdfinfo = Have("pdfinfo");
  const auto d = test::MakeDeformers(8760, 4, [](int j, int k) { return k + (j % 24) * 0.1; });
  for (const std::string name : {"KTM_<a&b>\"'", "TMP_]]>&amp", "VIENTO_R&D"}) {
    test::TempDir dir;
    ReportSettings o;
    o.Folder = dir.Path().string() + "/";
    for (const ChartFormat& f : ChartFormats()) o.Formats.push_back(f.Format);
    ExportProfiles(name, d, o);
    const std::string title = Cp1252ToUtf8(W("Perfil diario por estación ") + name);
    const auto file = [&](OutputFormat f) {
      return ChartFile(o.Folder, ProfileChart::Seasonal, name, f);
    };
    EXPECT_EQ(SvgTitle(test::ReadFile(file(OutputFormat::Svg))), title);
    if (xmllint) {
      EXPECT_EQ(RunTool("xmllint", {"--noout", QString::fromStdString(file(OutputFormat::Svg))}), 0)
          << name;
    }
    std::string info;
    if (pdfinfo) {
      EXPECT_EQ(RunTool("pdfinfo", {QString::fromStdString(file(OutputFormat::Pdf))}, &info), 0);
      std::smatch m;
      ASSERT_TRUE(std::regex_search(info, m, std::regex("Title: +([^\n]*)\n"))) << info;
      EXPECT_EQ(m[1], title);
    }
    for (OutputFormat f : {OutputFormat::Jpeg, OutputFormat::Png})
      EXPECT_FALSE(QImage(QString::fromStdString(file(f))).isNull()) << name;
    EXPECT_EQ(test::ReadFile(file(OutputFormat::Csv)).substr(0, 44),
              "hora,estacion,hora_del_dia,VE,PE_20%,PE_80%\n");
  }
}

// The child of the test below: writes the PDF of a chart whose title holds
// a byte Windows-1252 leaves undefined, as the window saves it.
TEST(ChartFiles, WritePdfForTheParent) {
  const char* file = std::getenv("BORX_TEST_PDF_FILE");
  if (file == nullptr) GTEST_SKIP() << "run by ChartFiles.APdfIsTheSameInEveryProcess";
  const auto d = test::MakeDeformers(8760, 4, [](int, int k) { return 0.2 * k; });
  const std::string name = "KTM_\x81\x8D\x8F\x90\x9D";
  const ProfileStatistics st(name, d);
  const auto chart = MakeProfileChart(ProfileChart::Annual, SeriesKind::ClearnessIndex, name, st);
  test::WriteFile(file, ChartBytes(*chart, ProfileChart::Annual, OutputFormat::Pdf, file));
}

TEST(ChartFiles, APdfIsTheSameInEveryProcess) {
  test::TempDir dir;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The toolkit's hash order then differs from process to process.
  env.remove("QT_HASH_SEED");
  std::set<std::string> digests;
  for (int run = 0; run < 8; ++run) {
    const std::string pdf = dir.File("chart" + std::to_string(run) + ".pdf");
    env.insert("BORX_TEST_PDF_FILE", QString::fromStdString(pdf));
    std::string output;
    ASSERT_EQ(RunTool(QCoreApplication::applicationFilePath(),
                      {"--gtest_filter=ChartFiles.WritePdfForTheParent"}, &output, env),
              0)
        << output;
    const std::string bytes = test::ReadFile(pdf);
    ASSERT_EQ(bytes.substr(0, 5), "%PDF-");
    digests.insert(
        QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
            .toHex()
            .toStdString());
  }
  EXPECT_EQ(digests.size(), 1u);
}

}  // namespace
}  // namespace borx
