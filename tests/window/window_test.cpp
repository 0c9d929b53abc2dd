/*
 * Drives the real main window with synthetic clicks and drops and checks what it then shows,
 * writes and remembers. The fixture replaces the file dialog and the error box with callbacks, so
 * a test sets the answer first, clicks, and reads the collected errors after. A load runs while
 * the event loop turns, so results are looked at once it has ended. Charts are checked by drawing
 * them again from the loaded model and comparing pixels or bytes. Two groups of plain tests at the
 * end of their subjects check message texts without a window.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "chart/qt/chartraster.hpp"
#include "chart/qt/jpegencoder.hpp"
#include "platform/cp1252.hpp"
#include "platform/workqueue.hpp"
#include "tests/model/fixtures.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"
#include "window/uborx_explorer.hpp"
#include "window/warningspanel.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

// The window's remembered choices in a file of the test's own.
std::string SettingsIn(const test::TempDir& dir) { return dir.File("settings.ini"); }

// googletest builds a new fixture for each TEST_F, so the folder, the settings file, the window
// and the counters start afresh and no test depends on another's order.
class Window : public ::testing::Test {
 protected:
  // Runs after the window is built, so what is set here replaces whatever output folder its
  // constructor chose.
  void SetUp() override {
    // The folder keeps its trailing slash: chart file names and the expected status texts are made
    // by appending to it directly.
    form_.Report.Folder = dir_.Path().string() + "/out/";
    form_.Report.Jobs = 2;  // not the machine's core count: the same run everywhere
    fs::create_directory(dir_.Path() / "out");
    // Stands in for the modal dialog, which would block the test. An empty choice_ is a cancelled
    // dialog, and the counter lets a test prove that no dialog was asked for.
    form_.OpenDialog1 = [this] {
      ++dialogs_;
      return choice_;
    };
    // Errors are collected instead of shown, so a load that fails still ends without anyone to
    // close a box.
    form_.ShowError = [this](const QString& text) { errors_.push_back(text.toStdString()); };
  }
  // A click, and the load it starts run to its end.
  void Click() {
    // Use this only for loads that can end by themselves. A test that must look at the window
    // during a load clicks the button directly and calls WaitForLoad later.
    QTest::mouseClick(form_.btCargarBORX, Qt::LeftButton);
    WaitForLoad();
  }
  // qWaitFor keeps handling events while it waits, which a plain sleep would not. The limit is
  // 120000 ms, two minutes. ASSERT_TRUE leaves only this helper: after a timeout the calling test
  // goes on with its failure recorded.
  void WaitForLoad() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_.LoadRunning(); }, 120000));
  }
  // Counts every entry directly in "out", whatever its kind, so a stray file breaks the expected
  // number too. The iterator throws if the folder does not exist. Tests that send the charts
  // elsewhere check the files by name.
  int ImageCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.Path() / "out")) ++n;
    return n;
  }
  std::string Status() const { return form_.StatusText().toStdString(); }
  // The chart the files have for the series, drawn at the size and ratio
  // of the view's chart (the files' own size by default).
  static QImage SeriesRaster(const TModeloSintetizadorBORX& m, int series, ProfileChart which,
                             const ChartView* shown = nullptr) {
    // The statistics are computed anew from the model's series, so the expected picture does not
    // come from the view under test.
    const std::string& name = m.SeriesNames[series];
    const ProfileStatistics st(name, m.Deformers[series]);
    return AsShown(*MakeProfileChart(which, KindOf(name), name, st), shown);
  }
  // Without a view the chart has the fixed size of the files. With one, the box and the pixel
  // ratio are the view's own, since images of different sizes never compare equal.
  static QImage AsShown(TGrafico& chart, const ChartView* shown) {
    if (shown == nullptr) return Render(chart, kProfileChartWidth, kProfileChartHeight);
    return DrawnForBox(chart, shown->ChartBox().size(), shown->devicePixelRatioF());
  }
  // Sends the enter event before the drop, as a real drag does. sendEvent returns after the event
  // is handled, so the mime data on the stack outlives both; a load that starts from the drop
  // still has to be waited for.
  void Drop(const std::string& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form_, &enter);
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form_, &drop);
  }

  // Must stay declared before form_, whose initializer asks it for the settings path. Members are
  // destroyed in reverse, so the window also goes before the folder.
  test::TempDir dir_;
  TForm1 form_{nullptr, SettingsIn(dir_)};
  std::optional<std::string> choice_;
  int dialogs_ = 0;
  std::vector<std::string> errors_;
};

TEST_F(Window, ComponentsAsDesigned) {
  EXPECT_EQ(form_.windowTitle(), "Form1");
  // The documented client area, below the menu bar.
  form_.layout()->activate();
  // The menu bar sits above the client area, so its height is the client's y and is added to the
  // 513 of the window's height. It is read from the bar because it varies with the style.
  EXPECT_EQ(form_.Client->geometry(), QRect(0, form_.menuBar()->height(), 901, 513));
  EXPECT_EQ(form_.size(), QSize(901, 513 + form_.menuBar()->height()));
  EXPECT_EQ(form_.pos(), QPoint(391, 227));
  EXPECT_EQ(form_.btCargarBORX->geometry(), QRect(32, 24, 128, 32));
  EXPECT_EQ(form_.btCargarBORX->text(), "Cargar BORX");
  EXPECT_EQ(form_.eArchi->geometry(), QRect(32, 72, 781, 33));
  EXPECT_TRUE(form_.eArchi->text().isEmpty());
  EXPECT_EQ(form_.btCargarBORX->nextInFocusChain(), form_.eArchi);
}

TEST_F(Window, TheViewFillsTheClientAreaBelowTheComponentsAndFollowsItsSize) {
  form_.show();
  // The height outside the client area. Adding it to each wanted size makes resize() produce
  // exactly that client area, which the assertion in the loop confirms.
  const int menu = form_.height() - form_.Client->height();
  // Client areas: the first size, larger, narrower, and lower (#57).
  for (const QSize size : {QSize(901, 513), QSize(1400, 900), QSize(700, 600), QSize(700, 400)}) {
    form_.resize(size + QSize(0, menu));
    ASSERT_EQ(form_.Client->size(), size);
    const std::string what = std::to_string(size.width()) + " x " + std::to_string(size.height());
    const QRect view = form_.View->geometry();
    const QRect status = form_.StatusLine->geometry();
    const QRect button = form_.btCargarBORX->geometry();
    const QRect path = form_.eArchi->geometry();
    // The margins narrow in a window narrower than the first size.
    const int margin = view.left();
    // An equality of two conditions checks both directions: 32 at widths 901 and 1400, and
    // something else at 700.
    EXPECT_EQ(margin == 32, size.width() >= 901) << what;
    EXPECT_GE(margin, 8) << what;
    // QRect::right() is left + width - 1, hence the last - 1: at width 901 with margin 32 the
    // view's last column is 868.
    EXPECT_EQ(view.right(), size.width() - margin - 1) << what;
    EXPECT_GT(view.top(), std::max(button.bottom(), path.bottom())) << what;
    EXPECT_LT(view.bottom(), status.top()) << what;
    EXPECT_LT(form_.btCarpeta->geometry().right(), size.width()) << what;
    EXPECT_LT(status.bottom(), size.height()) << what;
    EXPECT_GT(status.width(), 0) << what;
    EXPECT_LE(path.right(), size.width() - margin - 1) << what;
    if (size.height() >= 513) {
      // The documented components where they are; in a window narrower
      // than the first size the path box ends at the margin.
      EXPECT_EQ(button, QRect(margin, 24, 128, 32)) << what;
      // At width 901 there is room for 901 - 64 = 837, so the documented 781 holds. At 700 even
      // the smallest margin allowed, 8, leaves 684, so the box is cut.
      EXPECT_EQ(path, QRect(margin, 72, std::min(781, size.width() - 2 * margin), 33)) << what;
    } else {
      // Lower, the button and the path box share a row, for the charts.
      EXPECT_EQ(button.top(), path.top()) << what;
      EXPECT_GT(path.left(), button.right()) << what;
      // The splitter's first widget keeps at least half of the client height: 200 of 400 in the
      // lowest size tried.
      EXPECT_GE(2 * form_.View->Split->widget(0)->height(), size.height()) << what;
    }
  }
}

TEST_F(Window, ALoadShowsThePathWritesTheChartsAndTheNextLoadUsesTheCache) {
  const std::string text = dir_.File("modelo.txt");
  // Two series with a seasonal and an annual chart each give the four files counted below.
  test::WriteFile(text, test::YearModelText({"KTM_a", "VEL_b"}, 4));
  choice_ = text;
  Click();
  EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
  EXPECT_EQ(form_.eArchi->text().toStdString(), text);
  ASSERT_NE(form_.LoadedModel(), nullptr);
  EXPECT_FALSE(form_.LoadedModel()->LoadedFromCache());
  EXPECT_EQ(ImageCount(), 4);
  EXPECT_EQ(Status(), "4 gr\u00e1ficos escritos en " + form_.Report.Folder);
  EXPECT_TRUE(form_.btCargarBORX->isEnabled());
  std::string opened;
  // Replaces the opening of a file manager and records the folder it was asked for.
  form_.OpenFolder = [&opened](const std::string& folder) {
    opened = folder;
    return true;
  };
  QTest::mouseClick(form_.btAbrirCarpeta, Qt::LeftButton);
  EXPECT_EQ(opened, form_.Report.Folder);
  // The cache written by the first load serves the second (its time set
  // explicitly: two writes in a row may share a time stamp).
  test::MakeCacheNewer(text, TModeloSintetizadorBORX::CacheFileName(text));
  // The same choice again: only the cache's newer time makes this load differ from the first.
  Click();
  EXPECT_TRUE(form_.LoadedModel()->LoadedFromCache());
  EXPECT_NE(form_.View->Summary->toPlainText().toStdString().find("le\u00eddo de: cach\u00e9"),
            std::string::npos);
}

TEST_F(Window, TheViewListsTheSeriesAndShowsTheChartsOfTheSelectedOne) {
  form_.show();
  const std::string text = dir_.File("modelo.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a", "TMP_b", "VEL_c"}, 4));
  choice_ = text;
  Click();
  const TModeloSintetizadorBORX* m = form_.LoadedModel();
  ASSERT_NE(m, nullptr);
  QListWidget& list = *form_.View->SeriesList;
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.item(0)->text(), "KTM_a");
  EXPECT_EQ(list.item(2)->text(), "VEL_c");
  EXPECT_EQ(list.currentRow(), 0);
  const std::string summary = form_.View->Summary->toPlainText().toStdString();
  EXPECT_NE(summary.find("series: 3, pasos: 8760"), std::string::npos) << summary;
  EXPECT_NE(summary.find("le\u00eddo de: texto"), std::string::npos) << summary;
  // Each chart shown is the chart of its file, of the series selected (the
  // first after the load, then the one clicked), drawn at its size.
  for (int row : {0, 2, 1}) {
    // Row 0 is not clicked, because the load itself must have selected it.
    if (row != 0) {
      // visualItemRect is in the viewport's coordinates, so the click goes to the viewport and not
      // to the list widget.
      const QRect item = list.visualItemRect(list.item(row));
      QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    }
    ASSERT_EQ(list.currentRow(), row);
    for (std::size_t i = 0; i < kProfileCharts.size(); ++i) {
      ChartView* shown = form_.View->Charts[i];
      EXPECT_EQ(shown->Image(), SeriesRaster(*m, row, kProfileCharts[i], shown))
          << "row " << row << ", chart " << i;
    }
  }
  // The loop ended on row 1, so the picture must differ from that of row 0. If both series drew
  // alike, the equalities above would not show that the selection matters.
  EXPECT_NE(form_.View->Charts[0]->Image(),
            SeriesRaster(*m, 0, ProfileChart::Seasonal, form_.View->Charts[0]));
}

TEST_F(Window, FittedAxesChangeTheViewAndWhatIsSavedButNotTheFilesOfTheLoad) {
  form_.show();
  // Values 1 .. 26: above the wind axis's 12.
  const std::string text = dir_.File("modelo.txt");
  test::WriteFile(text, test::YearModelText({"VEL_a"}, 3, 1));
  // Checked before the load, so that the files are written while the view is fitting its axes.
  form_.View->FitAxes->setChecked(true);
  choice_ = text;
  Click();
  const TModeloSintetizadorBORX* m = form_.LoadedModel();
  ASSERT_NE(m, nullptr);
  // The highest values, 25 and 13.5, both pass the axis's 12, so each of the two charts gives its
  // own warning.
  EXPECT_EQ(Status(), "2 gr\u00e1ficos escritos en " + form_.Report.Folder + " \u00b7 2 avisos");
  EXPECT_EQ(form_.Warnings->Lines(),
            QStringList({"aviso: serie VEL_a, gr\u00e1fico estacional: valores hasta 25 quedan por "
                         "encima de su eje y (-12 a 12); as\u00ed quedan en los archivos, que "
                         "conservan el eje documentado (la vista lo ajusta)",
                         "aviso: serie VEL_a, gr\u00e1fico anual: valores hasta 13.5 quedan por "
                         "encima de su eje y (-12 a 12); as\u00ed quedan en los archivos, que "
                         "conservan el eje documentado (la vista lo ajusta)"}));
  const ProfileStatistics st("VEL_a", m->Deformers[0]);
  // Makes a new chart at each call, because FitYAxisToData changes the chart it is given and a
  // shared one would stay fitted.
  auto chartOf = [&](ProfileChart which, bool fit) {
    auto chart = MakeProfileChart(which, SeriesKind::Wind, "VEL_a", st);
    if (fit) FitYAxisToData(*chart);
    return chart;
  };
  for (std::size_t i = 0; i < kProfileCharts.size(); ++i) {
    const ProfileChart which = kProfileCharts[i];
    const QImage fixed = Render(*chartOf(which, false), 1200, 600);
    const QImage fitted = Render(*chartOf(which, true), 1200, 600);
    // A precondition of the rest: if fitting changed nothing, the checks below could not tell the
    // two states apart.
    ASSERT_NE(fixed, fitted);
    // The load's files keep the documented axes.
    const std::string file = ChartFile(form_.Report.Folder, which, "VEL_a", OutputFormat::Jpeg);
    EXPECT_EQ(test::ReadFile(file), EncodeJpeg(fixed, 100, file)) << i;
    ChartView* shown = form_.View->Charts[i];
    EXPECT_EQ(shown->Image(), AsShown(*chartOf(which, true), shown)) << i;
    // Unticking must redraw the chart with no new load. The box is ticked again at the end of the
    // pass, since the next chart and the PNG saved later are expected fitted.
    form_.View->FitAxes->setChecked(false);
    EXPECT_EQ(shown->Image(), AsShown(*chartOf(which, false), shown)) << i;
    form_.View->FitAxes->setChecked(true);
  }

  // "Guardar como..." saves the chart shown, in the format of its extension.
  std::optional<std::string> target;
  // Starts as the chart not expected first, so the check for Annual passes only if the dialog
  // callback really ran with it.
  ProfileChart asked = ProfileChart::Seasonal;
  form_.View->SaveDialog = [&](ProfileChart which) {
    asked = which;
    return target;
  };
  const QList<QAction*> actions = form_.View->SaveMenu->actions();
  ASSERT_EQ(actions.size(), 2);
  target = dir_.File("anual.png");
  actions[1]->trigger();
  EXPECT_EQ(asked, ProfileChart::Annual);
  // PNG is lossless, so the saved pixels can be compared with a new drawing. The conversion is
  // needed because QImages of different formats compare unequal even with the same colours.
  EXPECT_EQ(QImage(QString::fromStdString(*target)).convertToFormat(QImage::Format_RGB32),
            Render(*chartOf(ProfileChart::Annual, true), 1200, 600));
  // From here the saved charts must have the documented axes: saving follows the box as it is at
  // that moment.
  form_.View->FitAxes->setChecked(false);
  for (const char* name : {"estacional.svg", "estacional.pdf", "estacional.jpg"}) {
    target = dir_.File(name);
    actions[0]->trigger();
    EXPECT_EQ(asked, ProfileChart::Seasonal);
    const auto chart = chartOf(ProfileChart::Seasonal, false);
    // The format is taken from the file's name, as the window must do, and the whole file is
    // compared byte for byte.
    EXPECT_EQ(test::ReadFile(*target),
              ChartBytes(*chart, ProfileChart::Seasonal, *FormatOfFile(*target), *target))
        << name;
  }
  EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
  // An extension with no format gives one error that lists the usable ones, and leaves no file
  // behind.
  target = dir_.File("estacional.gif");
  actions[0]->trigger();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find(".jpg, .png, .svg, .pdf o .csv"), std::string::npos) << errors_[0];
  EXPECT_FALSE(fs::exists(*target));
  target.reset();  // cancelled
  actions[0]->trigger();
  // Still the one error of the .gif: cancelling is not reported as a failure.
  EXPECT_EQ(errors_.size(), 1u);
}

// The noun and the participle are singular for 1 only, so 0 takes the plural. A control character
// in the folder's name is shown as its escape.
TEST(WindowStatus, SaysHowManyChartsWentWhere) {
  EXPECT_EQ(ChartsWrittenText(1, "/home/u/basura/").toStdString(),
            "1 gr\u00e1fico escrito en /home/u/basura/");
  EXPECT_EQ(ChartsWrittenText(6, "/home/u/basura/").toStdString(),
            "6 gr\u00e1ficos escritos en /home/u/basura/");
  EXPECT_EQ(ChartsWrittenText(0, "/x\x1b/").toStdString(), "0 gr\u00e1ficos escritos en /x\\x1b/");
}

TEST_F(Window, TheLoadsWarningsShowInTheStatusLine) {
  // A text named like its own cache cannot have one written.
  const std::string text = dir_.File("modelo.bin");
  test::WriteFile(text, test::YearModelText({"TMP_a"}, 3));
  choice_ = text;
  Click();
  ASSERT_NE(form_.LoadedModel(), nullptr);
  ASSERT_EQ(form_.LoadedModel()->Warnings().size(), 1u);
  // The missing cache is only a warning: both charts of the series are still written, and "aviso"
  // is singular for one.
  EXPECT_EQ(Status(), "2 gr\u00e1ficos escritos en " + form_.Report.Folder + " \u00b7 1 aviso");
  EXPECT_EQ(form_.Warnings->Lines(),
            QStringList({QString::fromStdString("aviso: no se escribi\u00f3 la cach\u00e9 " +
                                                form_.LoadedModel()->Warnings()[0].File +
                                                ": es el propio archivo del modelo")}));
  // The window is never shown in this test, so isVisible() would be false. isVisibleTo asks
  // whether the panel would show along with the window.
  EXPECT_TRUE(form_.Warnings->isVisibleTo(&form_));
}

// A non-zero result stands for a thread that could not start. EAGAIN is what the system gives when
// it has no resources for another.
int NoThreads() { return EAGAIN; }

TEST_F(Window, WithoutThreadsTheLoadAndTheReportRunHereAndSaySo) {
  // The load's and the report's workers, and the report's pool (#29).
  const std::string text = dir_.File("modelo.txt");
  test::WriteFile(text, test::YearModelText({"TMP_a", "TMP_b"}, 3));
  choice_ = text;
  // The hook outlives the test's window, so it is removed straight after the click, before any
  // assertion that could leave the test and make later ones run without threads.
  SetThreadStartHook(NoThreads);
  Click();
  SetThreadStartHook(nullptr);
  ASSERT_NE(form_.LoadedModel(), nullptr);
  EXPECT_EQ(ImageCount(), 4);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(Status(), "4 gr\u00e1ficos escritos en " + form_.Report.Folder + " \u00b7 3 avisos");
  const std::string reason = " hilos (" + std::string(std::strerror(EAGAIN)) + ")";
  const std::string none = "aviso: solo se pudieron iniciar 0 de ";
  QStringList expected;
  // The threads wanted, in the order of the warnings: one for the load, one for the report, and
  // two for the pool, the Jobs set in SetUp.
  for (const char* wanted : {"1", "1", "2"})
    expected << QString::fromStdString(none + wanted + reason);
  EXPECT_EQ(form_.Warnings->Lines(), expected);
}

TEST_F(Window, AMissingOutputFolderIsCreatedAndAChosenOneRemembered) {
  const std::string text = dir_.File("modelo.txt");
  test::WriteFile(text, test::YearModelText({"TMP_a"}, 3));
  // Neither "nueva" nor "salida" exists, so the load has to create two levels.
  const std::string chosen = dir_.File("nueva/salida");
  form_.ChooseFolder = [&] { return std::optional<std::string>(chosen); };
  QTest::mouseClick(form_.btCarpeta, Qt::LeftButton);
  // The chosen path has no trailing slash; the window adds it.
  EXPECT_EQ(form_.Report.Folder, chosen + "/");
  choice_ = text;
  Click();
  EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
  EXPECT_TRUE(fs::exists(SeasonalChartFile(chosen + "/", "TMP_a")));
  EXPECT_TRUE(fs::exists(AnnualChartFile(chosen + "/", "TMP_a")));
  EXPECT_EQ(Status(), "2 gr\u00e1ficos escritos en " + chosen + "/");
  // A new window starts with the folder chosen.
  const TForm1 again(nullptr, SettingsIn(dir_));
  // The first window is still open, so the choice must have been stored when it was made and not
  // at closing.
  EXPECT_EQ(again.Report.Folder, chosen + "/");
  // And without a choice, the fixed folder.
  const test::TempDir other;
  // A settings file in another, empty folder holds no choice, which leaves the default.
  EXPECT_EQ(TForm1(nullptr, SettingsIn(other)).Report.Folder, DefaultOutputFolder());
}

TEST_F(Window, AnOutputFolderThatCannotBeMadeIsAnErrorAndWritesNothing) {
  const std::string text = dir_.File("modelo.txt");
  test::WriteFile(text, test::YearModelText({"TMP_a"}, 3));
  const std::string file = dir_.File("archivo");
  // A regular file stands where the folder should be, so creating the folder fails whatever the
  // user's rights.
  test::WriteFile(file, "x");
  form_.Report.Folder = file + "/";
  choice_ = text;
  Click();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], file + ": No es un directorio");
  // The load and the report fail separately: the model was read, so it stays although no chart
  // could be written.
  EXPECT_NE(form_.LoadedModel(), nullptr);
  EXPECT_TRUE(form_.btCargarBORX->isEnabled());
}

TEST_F(Window, ADroppedModelIsLoaded) {
  const std::string text = dir_.File("soltado.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a"}, 3));
  Drop(text);
  WaitForLoad();
  EXPECT_EQ(dialogs_, 0);
  EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
  EXPECT_EQ(form_.eArchi->text().toStdString(), text);
  EXPECT_EQ(ImageCount(), 2);
  EXPECT_EQ(form_.View->SeriesList->count(), 1);
}

TEST_F(Window, NeitherASecondClickNorADropStartsASecondLoad) {
  // A model read from a pipe: the load cannot end before the test writes it.
  const std::string fifo = dir_.File("tuberia.txt");
  // Opening a FIFO for reading blocks until someone opens it for writing, so the load stays
  // running for as long as the test needs.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string other = dir_.File("otro.txt");
  test::WriteFile(other, test::YearModelText({"VEL_z"}, 3));
  choice_ = fifo;
  QTest::mouseClick(form_.btCargarBORX, Qt::LeftButton);
  ASSERT_TRUE(form_.LoadRunning());
  EXPECT_FALSE(form_.btCargarBORX->isEnabled());
  choice_ = other;
  QTest::mouseClick(form_.btCargarBORX, Qt::LeftButton);
  // Called directly because the disabled button swallows the click above: the handler itself must
  // refuse as well. The drop and LoadFile then try the remaining ways in.
  form_.btCargarBORXClick();
  Drop(other);
  form_.LoadFile(other);
  // Only the first click asked for a file; the refused ones stopped before the dialog.
  EXPECT_EQ(dialogs_, 1);
  // Writing needs a thread of its own: it can block until the load reads, while this thread has to
  // keep handling events in WaitForLoad.
  std::thread writer([&] { test::WriteFile(fifo, test::YearModelText({"TMP_a", "KTM_b"}, 3)); });
  WaitForLoad();
  writer.join();
  EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
  EXPECT_EQ(form_.eArchi->text().toStdString(), fifo);
  EXPECT_EQ(ImageCount(), 4);
  // No chart of the other file's series, so the refused loads were not queued for later either.
  EXPECT_FALSE(fs::exists(SeasonalChartFile(form_.Report.Folder, "VEL_z")));
  EXPECT_TRUE(form_.btCargarBORX->isEnabled());
}

TEST_F(Window, AnErrorInTheReportIsShownAndTheModelStaysShown) {
  // Three steps: the report refuses the first series, before any file.
  const std::string text = dir_.File("corto.txt");
  test::WriteFile(text, test::SmallModel().Text());
  choice_ = text;
  Click();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("KTM_1"), std::string::npos) << errors_[0];
  EXPECT_EQ(form_.eArchi->text().toStdString(), text);
  ASSERT_NE(form_.LoadedModel(), nullptr);
  EXPECT_EQ(form_.View->SeriesList->count(), 2);
  // The series are listed, but one too short for its statistics has no picture; the chart shows a
  // text in its place.
  EXPECT_TRUE(form_.View->Charts[0]->Image().isNull());
  EXPECT_FALSE(form_.View->Charts[0]->Text().isEmpty());
  EXPECT_EQ(ImageCount(), 0);
  EXPECT_TRUE(form_.btCargarBORX->isEnabled());
}

TEST_F(Window, CancellingDoesNothingAtAll) {
  // choice_ is still empty here, so this is a cancelled dialog with no model loaded before.
  Click();
  EXPECT_EQ(form_.LoadedModel(), nullptr);
  EXPECT_TRUE(form_.eArchi->text().isEmpty());
  const std::string text = dir_.File("modelo.txt");
  test::WriteFile(text, test::YearModelText({"TMP_a"}, 3));
  choice_ = text;
  Click();
  const TModeloSintetizadorBORX* loaded = form_.LoadedModel();
  choice_.reset();
  fs::remove_all(dir_.Path() / "out");
  Click();
  // The same object as before cancelling, not an equal one read again.
  EXPECT_EQ(form_.LoadedModel(), loaded);
  EXPECT_EQ(form_.eArchi->text().toStdString(), text);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(Window, AFailedLoadShowsTheErrorAndKeepsModelAndPath) {
  const std::string good = dir_.File("bueno.txt");
  test::WriteFile(good, test::YearModelText({"TMP_a"}, 3));
  choice_ = good;
  Click();
  const TModeloSintetizadorBORX* loaded = form_.LoadedModel();

  const std::string bad = dir_.File("malo.txt");
  test::ModelText t = test::SmallModel();
  // Index 2 is the third line, which the message below counts from 1 as "línea 3".
  t.lines[2] = "NSeries dos";
  test::WriteFile(bad, t.Text());
  choice_ = bad;
  Click();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], "\"dos\" no es un entero válido\n" + bad + ", línea 3");
  EXPECT_EQ(form_.LoadedModel(), loaded);
  EXPECT_EQ(form_.eArchi->text().toStdString(), good);
  choice_ = dir_.File("nada.txt");
  Click();
  ASSERT_EQ(errors_.size(), 2u);
  // The message already ends in the path, so no location line follows it, unlike the error in
  // malo.txt.
  EXPECT_EQ(errors_[1], "Datos sintetizador, NO Encuentro el archivo:" + *choice_);
}

TEST(WindowMessages, ControlCharactersAreShownEscapedAndTheFileOnce) {
  EXPECT_EQ(ErrorText(Error("serie KTM_\x1b[31m")), "serie KTM_\\x1b[31m");
  Error missing = MissingFileError("/x/m.txt");
  missing.SetLocation("/x/m.txt", 0);
  EXPECT_EQ(ErrorText(missing), "Datos sintetizador, NO Encuentro el archivo:/x/m.txt");
  Error atLine("\"tres\" is an invalid integer");
  atLine.SetLocation("/x/m.txt", 4);
  EXPECT_EQ(ErrorText(atLine), "\"tres\" is an invalid integer\n/x/m.txt, l\u00ednea 4");
}

}  // namespace
}  // namespace borx
