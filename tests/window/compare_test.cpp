// Sites side by side, and looking without writing (#59): models opened for
// comparison are loaded by the model's constructor and write no chart file;
// the series list offers each series name and kind compared, one line per
// model named by its stem, saved as any chart (the CSV a column per model,
// each model's profile numbers bit for bit); with Escribir los gráficos al
// cargar off a load writes nothing until Escribir los gráficos asks.
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "report/chartformats.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"
#include "window/uborx_explorer.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

// A column of a CSV, its heading first.
std::vector<std::string> Column(const std::string& csv, std::size_t k) {
  std::vector<std::string> column;
  for (const std::string& line : test::Split(csv, '\n'))
    column.push_back(test::Split(line, ',').at(k));
  return column;
}

class Compare : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Out());
    Reopen();
  }
  void Reopen() {
    form_.reset();
    form_ = std::make_unique<TForm1>(nullptr, dir_.File("settings.ini"));
    form_->Report.Folder = Out();
    form_->Report.Jobs = 2;
    form_->ShowError = [this](const QString& text) { errors_.push_back(text.toStdString()); };
  }
  std::string Out() const { return dir_.Path().string() + "/out/"; }
  std::string Model(const std::string& name, const std::vector<std::string>& series, int samples,
                    double scale) {
    const std::string path = dir_.File(name);
    test::WriteFile(path, test::YearModelText(series, samples, scale));
    return path;
  }
  void Wait() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->LoadRunning(); }, 120000));
  }
  int Files() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(Out())) n += e.is_regular_file();
    return n;
  }
  std::string Status() const { return form_->StatusText().toStdString(); }
  // The legend of the seasonal chart shown.
  std::vector<std::string> Legend() {
    ChartView& c = *form_->View->Charts[0];
    c.Image();
    std::vector<std::string> names;
    if (c.Drawn() != nullptr)
      for (const auto& y : c.Drawn()->YSeriesList) names.push_back(y->Name);
    return names;
  }
  // A profile's CSV as the model's own chart of that series has it.
  static std::string OwnCsv(const TModeloSintetizadorBORX& m, int series, ProfileChart which) {
    const ProfileStatistics st(m.SeriesNames[series], m.Deformers[series]);
    auto chart = MakeProfileChart(which, KindOf(m.SeriesNames[series]), m.SeriesNames[series], st);
    return ChartBytes(*chart, which, OutputFormat::Csv, "x.csv");
  }

  test::TempDir dir_;
  std::unique_ptr<TForm1> form_;
  std::vector<std::string> errors_;
};

TEST_F(Compare, ModelsOpenedForComparisonWriteNothingAndShowALineEachNamedByTheirStem) {
  const std::string a = Model("norte.txt", {"KTM_x", "VEL_v"}, 3, 1.0 / 64);
  const std::string b = Model("sur.txt", {"TMP_t", "KTM_x"}, 5, 1.0 / 80);
  form_->LoadFile(a);
  Wait();
  ASSERT_EQ(Files(), 4);
  form_->CompareFiles({b});
  Wait();
  ASSERT_TRUE(errors_.empty()) << errors_[0];
  // Nothing of the compared model written; the model shown, its path and
  // the recent models as they were.
  EXPECT_EQ(Files(), 4);
  EXPECT_EQ(form_->eArchi->text().toStdString(), a);
  EXPECT_EQ(form_->LoadedModel()->SeriesNames[1], "VEL_v");
  EXPECT_EQ(form_->Menus.Recent->actions().size(), 1);
  ASSERT_EQ(form_->ComparedModels().size(), 1u);
  // The series shown is now compared, a line per model.
  ModelView& view = *form_->View;
  EXPECT_TRUE(view.Comparing());
  EXPECT_EQ(view.SeriesList->currentRow(), view.ComparisonRow({"KTM_x", false}));
  EXPECT_EQ(Legend(), (std::vector<std::string>{"norte", "sur"}));
  // The 20 % and 80 % values too, when asked.
  view.CompareExceedance->setChecked(true);
  EXPECT_EQ(Legend(), (std::vector<std::string>{"norte", "norte PE_20%", "norte PE_80%", "sur",
                                                "sur PE_20%", "sur PE_80%"}));

  // Saved as CSV: a column per model (and its PE columns), each model's
  // own profile numbers bit for bit; the two models have different sample
  // counts.
  const TModeloSintetizadorBORX& north = *form_->LoadedModel();
  const TModeloSintetizadorBORX& south = *form_->ComparedModels()[0];
  for (const ProfileChart which : kProfileCharts) {
    const std::string file = dir_.File("comparada.csv");
    view.SaveChart(which, file);
    const std::string csv = test::ReadFile(file);
    const std::size_t first = which == ProfileChart::Seasonal ? 3 : 2;
    const std::string ownNorth = OwnCsv(north, 0, which), ownSouth = OwnCsv(south, 1, which);
    for (std::size_t k = 0; k < 3; ++k) {
      auto column = Column(csv, first + k), own = Column(ownNorth, first + k);
      EXPECT_EQ(column.front(), k == 0 ? "norte" : "norte " + own.front());
      column.erase(column.begin());
      own.erase(own.begin());
      EXPECT_EQ(column, own) << k;
      column = Column(csv, first + 3 + k);
      own = Column(ownSouth, first + k);
      column.erase(column.begin());
      own.erase(own.begin());
      EXPECT_EQ(column, own) << k;
    }
    EXPECT_EQ(Column(csv, 0), Column(ownNorth, 0));
  }
  view.CompareExceedance->setChecked(false);

  // A name only one model has: the other is said to lack it; a kind takes
  // each model's first series of it.
  view.SelectSeries(view.ComparisonRow({"VEL_v", false}));
  EXPECT_EQ(Legend(), std::vector<std::string>{"norte"});
  EXPECT_NE(view.Summary->toPlainText().indexOf("sur: no tiene la serie VEL_v"), -1)
      << view.Summary->toPlainText().toStdString();
  const int kind = view.ComparisonRow({"KTM_", true});
  ASSERT_GE(kind, 0);
  view.SelectSeries(kind);
  EXPECT_EQ(Legend(), (std::vector<std::string>{"norte", "sur"}));
  // Back to a series: the model's own charts and summary.
  view.SelectSeries(1);
  EXPECT_FALSE(view.Comparing());
  EXPECT_EQ(Legend(), (std::vector<std::string>{"VE", "PE_20%", "PE_80%"}));
  EXPECT_NE(view.Summary->toPlainText().indexOf("modelo:"), -1);

  // A model that cannot be read is said so and compares nothing more.
  form_->CompareFiles({dir_.File("no-existe.txt")});
  Wait();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(form_->ComparedModels().size(), 1u);
  EXPECT_EQ(Status().rfind("No se pudo abrir para comparar", 0), 0u) << Status();
  form_->CloseCompared();
  EXPECT_TRUE(form_->ComparedModels().empty());
  EXPECT_EQ(view.ComparisonRow({"KTM_x", false}), -1);
  EXPECT_EQ(view.SeriesList->count(), 2);
  EXPECT_EQ(Files(), 4);
}

TEST_F(Compare, SeveralFilesDroppedLoadTheFirstAndCompareTheOthers) {
  const std::string a = Model("norte.txt", {"KTM_x"}, 3, 1.0 / 64);
  const std::string b = Model("sur.txt", {"KTM_x"}, 4, 1.0 / 70);
  const std::string c = Model("este.txt", {"KTM_x"}, 2, 1.0 / 90);
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)),
                 QUrl::fromLocalFile(QString::fromStdString(b)),
                 QUrl::fromLocalFile(QString::fromStdString(c))});
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form_.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form_.get(), &drop);
  ASSERT_TRUE(QTest::qWaitFor([this] { return form_->ComparedModels().size() == 2; }, 20000))
      << Status() << " " << form_->eArchi->text().toStdString();
  Wait();
  EXPECT_EQ(form_->eArchi->text().toStdString(), a);
  EXPECT_EQ(Files(), 2);
  EXPECT_EQ(Legend(), (std::vector<std::string>{"norte", "sur", "este"}));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(Compare, WithWritingOffALoadWritesNothingUntilAskedAndTheChoiceIsRemembered) {
  const std::string a = Model("norte.txt", {"KTM_x", "VEL_v"}, 3, 1.0 / 64);
  EXPECT_TRUE(form_->WritesOnLoad());
  form_->Menus.WriteOnLoad->setChecked(false);
  form_->close();
  Reopen();
  EXPECT_FALSE(form_->WritesOnLoad());
  EXPECT_FALSE(form_->Menus.WriteCharts->isEnabled());
  form_->LoadFile(a);
  Wait();
  EXPECT_EQ(Files(), 0);
  ASSERT_NE(form_->LoadedModel(), nullptr);
  EXPECT_NE(Status().find("sin escribir"), std::string::npos) << Status();
  EXPECT_FALSE(form_->View->Charts[0]->Image().isNull()) << "the model is shown";
  // On demand: the files and the message of a load.
  ASSERT_TRUE(form_->Menus.WriteCharts->isEnabled());
  form_->Menus.WriteCharts->trigger();
  Wait();
  EXPECT_EQ(Files(), 4);
  EXPECT_EQ(Status(), "4 gr\u00e1ficos escritos en " + Out());
  std::vector<std::string> written;
  for (const auto& e : fs::directory_iterator(Out())) written.push_back(e.path().filename());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"PerfilAnual_KTM_x.jpg", "PerfilAnual_VEL_v.jpg",
                                               "PerfilDiarioEstacional_KTM_x.jpg",
                                               "PerfilDiarioEstacional_VEL_v.jpg"}));
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace borx
