// The window as a desktop application (#35): menus and shortcuts, recent
// models, what it remembers, the path box, closing during a load, one
// language, the warnings panel and the feedback of its buttons.
#include <sys/stat.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/cp1252.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"
#include "texts/messages.hpp"
#include "window/layoutfacts.hpp"
#include "window/placement.hpp"
#include "window/qtspanish.hpp"
#include "window/uborx_explorer.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_.Path() / "out");
    Reopen();
  }
  // A new window over the same settings file, as the next start would be.
  void Reopen() {
    form_.reset();
    form_ = std::make_unique<TForm1>(nullptr, dir_.File("settings.ini"));
    form_->Report.Folder = Out();
    form_->Report.Jobs = 2;
    form_->CommandLineUsage = "Usage: borx-explorer [MODEL]";
    form_->OpenDialog1 = [this] {
      ++dialogs_;
      return choice_;
    };
    form_->ShowError = [this](const QString& text) { errors_.push_back(text.toStdString()); };
    form_->ShowAbout = [this](const QString& text) { about_ = text; };
  }
  std::string Out() const { return dir_.Path().string() + "/out/"; }
  void WaitForLoad() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->LoadRunning(); }, 120000));
  }
  void Load(const std::string& file) {
    form_->LoadFile(file);
    WaitForLoad();
  }
  std::string Model(const std::string& name, const std::vector<std::string>& series, int from = 0) {
    const std::string path = dir_.File(name);
    test::WriteFile(path, test::YearModelText(series, 3, from));
    return path;
  }
  void ShowActive() {
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  std::string Status() const { return form_->StatusText().toStdString(); }

  test::TempDir dir_;
  std::unique_ptr<TForm1> form_;
  std::optional<std::string> choice_;
  int dialogs_ = 0;
  std::vector<std::string> errors_;
  QString about_;
};

QString Plain(QString text) { return text.remove('&'); }

TEST_F(Desktop, TheMenuBarHoldsEveryActionWithTheStandardShortcuts) {
  QStringList titles;
  for (QAction* a : form_->menuBar()->actions()) titles << Plain(a->text());
  EXPECT_EQ(titles, QStringList({"Archivo", "Ver", "Ayuda"}));
  const MainMenus& m = form_->Menus;
  const struct {
    QAction* Action;
    const char* Text;
    QKeySequence Keys;
  } rows[] = {
      {m.Load, "Cargar BORX...", QKeySequence(QKeySequence::Open)},
      {m.Compare, "Abrir para comparar...", {}},
      {m.CloseCompared, "Cerrar las comparaciones", {}},
      {m.Recent->menuAction(), "Modelos recientes", {}},
      {m.SaveChart, "Guardar gr\u00e1fico como...", QKeySequence(QKeySequence::Save)},
      {m.WriteCharts, "Escribir los gr\u00e1ficos", {}},
      {m.OutputFolder, "Carpeta de salida...", {}},
      {m.OpenFolder, "Abrir carpeta", {}},
      {m.Quit, "Salir", QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {m.FitAxes, "Ejes ajustados", {}},
      {m.WriteOnLoad, "Escribir los gr\u00e1ficos al cargar", {}},
      {m.Help, "Ayuda", QKeySequence(QKeySequence::HelpContents)},
      {m.About, "Acerca de", {}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.Action->text(), QString::fromUtf8(row.Text));
    EXPECT_EQ(row.Action->shortcut(), row.Keys) << row.Text;
  }
  // Cargar BORX from the menu is the button's action.
  m.Load->trigger();
  EXPECT_EQ(dialogs_, 1);
  m.About->trigger();
  EXPECT_TRUE(about_.contains("BORX explorer")) << about_.toStdString();
  EXPECT_TRUE(AboutText("1.2.3").contains("1.2.3"));
  // "Ejes ajustados" in the menu is the view's check box, both ways.
  m.FitAxes->trigger();
  EXPECT_TRUE(form_->View->FitAxes->isChecked());
  form_->View->FitAxes->setChecked(false);
  EXPECT_FALSE(m.FitAxes->isChecked());
}

TEST_F(Desktop, ShortcutsOpenTheDialogTheSaveChoiceAndTheHelpAndQuitCloses) {
  ShowActive();
  QTest::keyClick(form_.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialogs_, 1);
  // Before a load there is no chart to save, and the window says so (#57).
  QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(form_->View->SaveMenu->isVisible());
  EXPECT_EQ(Status(), "No hay ning\u00fan gr\u00e1fico que guardar: cargue antes un modelo");
  Load(Model("modelo.txt", {"TMP_a"}));
  ShowActive();
  QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(form_->View->SaveMenu->isVisible());
  form_->View->SaveMenu->close();
  ShowActive();
  QTest::keyClick(form_.get(), Qt::Key_F1);
  auto* help = form_->findChild<HelpWindow*>();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->windowTitle(), "Ayuda");
  const QString text = help->findChild<QPlainTextEdit*>()->toPlainText();
  EXPECT_TRUE(text.endsWith("Usage: borx-explorer [MODEL]")) << text.toStdString();
  ShowActive();
  QTest::keyClick(form_.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(help->isVisible());
}

TEST_F(Desktop, EnterLoadsTheTypedPathAndAFailedOneStaysToBeMended) {
  const std::string good = Model("modelo.txt", {"TMP_a"});
  QTest::keyClicks(form_->eArchi, QString::fromStdString(good));
  QTest::keyClick(form_->eArchi, Qt::Key_Return);
  WaitForLoad();
  ASSERT_NE(form_->LoadedModel(), nullptr);
  EXPECT_EQ(form_->eArchi->text().toStdString(), good);
  EXPECT_EQ(dialogs_, 0);
  const std::string typo = good + "x";
  form_->eArchi->setText(QString::fromStdString(typo));
  QTest::keyClick(form_->eArchi, Qt::Key_Enter);
  WaitForLoad();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], "Datos sintetizador, NO Encuentro el archivo:" + typo);
  EXPECT_EQ(form_->eArchi->text().toStdString(), typo);
  EXPECT_EQ(form_->LoadedModel()->SeriesNames[0], "TMP_a");
}

TEST_F(Desktop, EnterOnAFocusedButtonPressesIt) {
  ShowActive();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    form_->btCargarBORX->setFocus();
    QTest::keyClick(form_->btCargarBORX, key);
  }
  EXPECT_EQ(dialogs_, 2);
}

TEST_F(Desktop, RecentModelsOpenDirectlyAndOneThatIsGoneIsRemovedWithAMessage) {
  const std::string a = Model("a.txt", {"TMP_a"}), b = Model("b.txt", {"TMP_b"});
  Load(a);
  Load(b);
  auto entries = [this] {
    QStringList texts;
    for (QAction* action : form_->Menus.Recent->actions()) texts << action->text();
    return texts;
  };
  ASSERT_EQ(entries(), QStringList({QString::fromStdString(b), QString::fromStdString(a)}));
  form_->Menus.Recent->actions()[1]->trigger();
  WaitForLoad();
  EXPECT_EQ(form_->LoadedModel()->SeriesNames[0], "TMP_a");
  EXPECT_EQ(entries()[0].toStdString(), a);
  fs::remove(b);
  form_->Menus.Recent->actions()[1]->trigger();
  EXPECT_FALSE(form_->LoadRunning());
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find(b), std::string::npos) << errors_[0];
  EXPECT_EQ(entries(), QStringList({QString::fromStdString(a)}));
  // Remembered for the next start, ten at most, the newest first.
  Reopen();
  EXPECT_EQ(entries(), QStringList({QString::fromStdString(a)}));
  SettingsFile settings(dir_.File("more.ini"));
  RecentModels recent(settings);
  for (int i = 0; i < 12; ++i) recent.Add(QString::number(i));
  recent.Add("5");
  EXPECT_EQ(recent.List(), QStringList({"5", "11", "10", "9", "8", "7", "6", "4", "3", "2"}));
}

TEST_F(Desktop, TheWindowRemembersItsSizeTheFittedAxesAndTheSeriesOfAModel) {
  const std::string m = Model("modelo.txt", {"TMP_a", "TMP_b", "TMP_c"});
  form_->show();
  form_->resize(700, 450);
  form_->View->FitAxes->setChecked(true);
  Load(m);
  form_->View->SelectSeries(2);
  form_->close();
  Reopen();
  form_->show();
  EXPECT_EQ(form_->size(), QSize(700, 450));
  EXPECT_TRUE(form_->View->FitAxes->isChecked());
  EXPECT_TRUE(form_->Menus.FitAxes->isChecked());
  Load(m);
  EXPECT_EQ(form_->View->SeriesList->currentRow(), 2);
  // And that it was maximized.
  form_->showMaximized();
  form_->close();
  Reopen();
  form_->show();
  EXPECT_TRUE(form_->isMaximized());
}

// A geometry the toolkit refuses (taken at another scale factor) still
// gives its size, to be fitted to the screen (#57).
TEST_F(Desktop, ASavedGeometryGivesItsSize) {
  form_->resize(1000, 700);
  EXPECT_EQ(SavedSize(form_->saveGeometry()), QSize(1000, 700));
  for (const QByteArray& junk : {QByteArray(), QByteArray("geometry"), QByteArray(8, '\x01')})
    EXPECT_TRUE(SavedSize(junk).isEmpty()) << junk.toStdString();
}

TEST_F(Desktop, TheFirstShowFitsTheScreenAndTheSmallestSizeKeepsEveryControlUsable) {
  form_->show();
  const QRect area = form_->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(form_->frameGeometry())) << area.width() << "x" << area.height();
  // Shrunk only as far as the screen asks.
  const int menu = form_->menuBar()->height();
  const QSize frame = form_->frameGeometry().size() - form_->size();
  EXPECT_EQ(form_->width(), std::min(901, area.width() - frame.width()));
  EXPECT_EQ(form_->height(), std::min(513 + menu, area.height() - frame.height()));
  form_->resize(901, 513 + menu);
  EXPECT_EQ(form_->eArchi->geometry(), QRect(32, 72, 781, 33));
  form_->resize(100, 100);
  EXPECT_EQ(form_->size(), form_->minimumSize());
  const QRect client = form_->Client->rect();
  // The path box too ends inside the window (#57).
  for (QWidget* w : std::initializer_list<QWidget*>{form_->btCargarBORX, form_->eArchi, form_->View,
                                                    form_->StatusLine, form_->btAbrirCarpeta,
                                                    form_->btCarpeta}) {
    EXPECT_TRUE(client.contains(w->geometry())) << w->objectName().toStdString();
    EXPECT_GE(w->height(), 30) << w->objectName().toStdString();
    EXPECT_GE(w->width(), 100) << w->objectName().toStdString();
  }
  EXPECT_GE(form_->View->height(), 150);
}

// The files in the folder, without the FIFO and the settings.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename() != "settings.ini")
      names.push_back(e.path().filename().string());
  return names;
}

TEST_F(Desktop, ClosingDuringTheLoadOfAFifoEndsItAndWritesNothing) {
  const std::string text = test::YearModelText({"TMP_a"}, 3);
  for (const bool writer : {false, true}) {
    const std::string fifo = dir_.File(writer ? "written.txt" : "alone.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream out;
    std::thread opener;
    if (writer) {
      // A writer that wrote part of the model and keeps the FIFO open.
      opener = std::thread([&] {
        out.open(fifo);
        out << text.substr(0, text.size() / 2) << std::flush;
      });
    }
    form_->LoadFile(fifo);
    EXPECT_TRUE(form_->LoadRunning());
    if (writer) opener.join();
    form_->close();
    form_.reset();  // returns only once the load has given up
    EXPECT_EQ(FilesIn(dir_.Path()), std::vector<std::string>()) << writer;
    EXPECT_TRUE(errors_.empty());
    Reopen();
  }
}

TEST_F(Desktop, ClosingDuringTheReportLeavesOnlyWholeFilesAndNoTemporaryOne) {
  const std::string m = Model("modelo.txt", {"a", "b", "c", "d", "e", "f", "g", "h"});
  form_->LoadFile(m);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Status().rfind("Escribiendo", 0) == 0; }, 60000));
  form_->close();
  form_.reset();
  int images = 0;
  for (const auto& e : fs::directory_iterator(Out())) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(e.path().extension(), ".jpg") << name;
    const std::string bytes = test::ReadFile(e.path().string());
    ASSERT_GE(bytes.size(), 4u) << name;
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xff\xd9") << name;  // the JPEG's end
    ++images;
  }
  EXPECT_LE(images, 16);
}

// A message box after the close would keep the process waiting for a click.
TEST_F(Desktop, ALoadThatEndsAfterTheCloseShowsNothing) {
  form_->show();
  form_->LoadFile(dir_.File("missing.txt"));
  form_->close();
  QTest::qWait(200);
  EXPECT_TRUE(errors_.empty()) << errors_[0];
}

TEST_F(Desktop, QtsOwnTextsAreSpanish) {
  ASSERT_TRUE(InstallSpanishTranslation(*QCoreApplication::instance()))
      << "qtbase_es.qm missing: scripts/setup.sh installs qt6-translations-l10n";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), "Abrir");
  // Asked where Qt asks it now, a text the translation has under its former name (#52).
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), "Carpeta");
}

TEST_F(Desktop, TheErrorBoxWordsTheErrorWhollyInSpanish) {
  const struct {
    ExpressionFault Fault;
    int Position;
    const char* Spanish;
    const char* English;
  } rows[] = {
      {ExpressionFault::OperandExpected, 4, "x (se esperaba un operando en el car\u00e1cter 4)",
       "x (an operand expected at character 4)"},
      {ExpressionFault::CloseParenExpected, 0, "x (se esperaba ')')", "x (')' expected)"},
      {ExpressionFault::Arithmetic, 2,
       "x (una funci\u00f3n u operador fuera de su dominio en el car\u00e1cter 2)",
       "x (a function or operator outside its domain at character 2)"},
      {ExpressionFault::None, 3, "x", "x"},
  };
  for (const auto& row : rows) {
    ConversionError e("x", row.Fault, row.Position);
    e.SetLocation("/m.txt", 7);
    EXPECT_EQ(ErrorText(e), std::string(row.Spanish) + "\n/m.txt, l\u00ednea 7");
    EXPECT_EQ(MessageText(e), row.English);
  }
  // A field too long to evaluate.
  RangeError tooLong;
  tooLong.SetFieldLimit(65534);
  EXPECT_EQ(MessageText(tooLong), "Range check error (the field is longer than 65,534 characters)");
  EXPECT_EQ(MessageText(tooLong, Language::Spanish),
            "Error de comprobaci\u00f3n de rango (el campo tiene m\u00e1s de 65.534 caracteres)");
}

TEST_F(Desktop, SeriesWithAWarningAreMarkedAndFittedAxesSayTheFilesKeepTheirs) {
  // Values 1 .. 26 are above the wind axis; the temperature's are inside.
  Load(Model("modelo.txt", {"TMP_a", "VEL_b"}, 1));
  QListWidget& list = *form_->View->SeriesList;
  // The sign marks the series with a warning; the other has a blank one, so
  // that both names start at one place (#57).
  const auto marked = [&](int row) {
    const QImage sign = list.item(row)->icon().pixmap(list.iconSize()).toImage();
    for (int y = 0; y < sign.height(); ++y)
      for (int x = 0; x < sign.width(); ++x)
        if (qAlpha(sign.pixel(x, y)) != 0) return true;
    return false;
  };
  EXPECT_FALSE(list.item(0)->icon().isNull());
  EXPECT_FALSE(marked(0));
  EXPECT_TRUE(marked(1));
  const QRect names[] = {list.visualItemRect(list.item(0)), list.visualItemRect(list.item(1))};
  EXPECT_EQ(names[0].left(), names[1].left());
  EXPECT_EQ(list.item(1)->toolTip().split('\n').size(), 2);
  const QStringList plain = form_->Warnings->Lines();
  ASSERT_EQ(plain.size(), 2);
  EXPECT_TRUE(plain[0].startsWith(
      QString::fromUtf8("aviso: serie VEL_b, gr\u00e1fico estacional: valores hasta 25 quedan")));
  // Only the warnings of the series shown speak of the fitted view.
  form_->View->FitAxes->setChecked(true);
  EXPECT_EQ(form_->Warnings->Lines(), plain);
  form_->View->SelectSeries(1);
  const QStringList fitted = form_->Warnings->Lines();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(fitted[i].startsWith(plain[i]));
    EXPECT_TRUE(fitted[i].contains("conservan el eje documentado")) << fitted[i].toStdString();
  }
  form_->View->FitAxes->setChecked(false);
  EXPECT_EQ(form_->Warnings->Lines(), plain);
  // Every warning wraps whole into the panel at any width, the panel as
  // high as its lines up to a bound, then scrolling (#57).
  QListWidget& panel = *form_->Warnings;
  form_->show();
  for (const int width : {600, 901, 1580}) {
    form_->resize(width, 700);
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel.isVisibleTo(form_.get())) << width;
    const QRect room = panel.viewport()->rect();
    const QFontMetrics fm(panel.font());
    for (int i = 0; i < panel.count(); ++i) {
      const QRect row = panel.visualItemRect(panel.item(i));
      EXPECT_TRUE(room.contains(row)) << width << " row " << i;
      // The row holds the text wrapped at the row's own width.
      const QRect text = fm.boundingRect(QRect(0, 0, row.width() - 4, 1 << 20), Qt::TextWordWrap,
                                         panel.item(i)->text());
      EXPECT_GE(row.height(), text.height()) << width << " row " << i;
    }
    EXPECT_FALSE(panel.horizontalScrollBar()->isVisible()) << width;
    if (width == 600) {
      EXPECT_GT(panel.height(), 2 * (fm.height() + 4)) << "wrapped lines";
    }
  }
  // Many warnings: the panel stops at its bound and scrolls.
  for (int i = 0; i < 30; ++i) form_->Warnings->AddThreads(ThreadShortfall{});
  form_->resize(901, 700);
  QCoreApplication::processEvents();
  EXPECT_LE(panel.height(), form_->height() / 2);
  EXPECT_GT(panel.verticalScrollBar()->maximum(), 0);
  // The next load starts with none.
  Load(Model("otro.txt", {"TMP_c"}, 1));
  EXPECT_TRUE(form_->Warnings->Lines().isEmpty());
  EXPECT_FALSE(form_->Warnings->isVisibleTo(form_.get()));
}

// #57: at the first size, larger, at the smallest size and (in the ctest
// run at scale 2) at twice the scale, with two warnings shown: every text
// of the charts and every warning line whole, and the charts taking half
// the client area's height where the window is larger or smaller than the
// first size; at the first size the documented components where they are.
TEST_F(Desktop, TheChartsTakeTheRoomAndNoTextOfAChartOrAWarningIsCut) {
  Load(Model("modelo.txt", {"VEL_a", "TMP_b"}, 1));
  ShowActive();
  const int menu = form_->height() - form_->Client->height();
  struct Case {
    QSize client;
    bool halfForCharts;
  } const cases[] = {
      {{901, 513}, false}, {{1580, 931}, true}, {{600, 360}, true}, {{750, 420}, true}};
  for (const Case& c : cases) {
    form_->resize(c.client + QSize(0, menu));
    QCoreApplication::processEvents();
    const LayoutFacts facts = ReadLayout(*form_);
    const std::string what = LayoutText(facts).toStdString();
    ASSERT_EQ(facts.Client, c.client) << what;
    EXPECT_EQ(facts.Warnings, 2) << what;
    EXPECT_TRUE(facts.WarningsShown) << what;
    EXPECT_EQ(facts.WarningsCut, 0) << what;
    EXPECT_GT(facts.ChartTexts, 20) << what;
    EXPECT_EQ(facts.ChartTextsCut, 0) << what;
    if (c.halfForCharts) {
      EXPECT_GE(2 * facts.ChartsHeight, c.client.height()) << what;
    }
    if (c.client == QSize(901, 513)) {
      EXPECT_EQ(facts.Button, QRect(32, 24, 128, 32));
      EXPECT_EQ(facts.Path, QRect(32, 72, 781, 33));
      EXPECT_FALSE(facts.BelowFolded);
    }
  }
  // The smallest window folds the list and the summary for the charts.
  form_->resize(form_->minimumSize());
  QCoreApplication::processEvents();
  EXPECT_TRUE(ReadLayout(*form_).BelowFolded);
}

TEST_F(Desktop, TheCountOfWarningsFoldsAndOpensTheirPanelAndTheSplitIsRemembered) {
  Load(Model("modelo.txt", {"VEL_a"}, 1));
  ShowActive();
  form_->resize(1200, 800);
  QCoreApplication::processEvents();
  ASSERT_TRUE(form_->Warnings->isVisible());
  const int viewHeight = form_->View->height();
  // The count is a link in the status line; its text reads as before.
  EXPECT_NE(form_->StatusLine->text().indexOf("<a href"), -1);
  EXPECT_EQ(Status(), "2 gr\u00e1ficos escritos en " + Out() + " \u00b7 2 avisos");
  emit form_->StatusLine->linkActivated(QStringLiteral("#avisos"));
  EXPECT_FALSE(form_->Warnings->isVisible());
  EXPECT_GT(form_->View->height(), viewHeight) << "the view takes the panel's room";
  emit form_->StatusLine->linkActivated(QStringLiteral("#avisos"));
  EXPECT_TRUE(form_->Warnings->isVisible());
  EXPECT_EQ(form_->View->height(), viewHeight);
  // Folded, the next load opens it again.
  form_->FoldWarnings(true);
  Load(Model("otro.txt", {"VEL_c"}, 1));
  EXPECT_TRUE(form_->Warnings->isVisible());

  // The split between the charts and the list, moved by the user, is kept
  // at other sizes and in the next window.
  QSplitter& split = *form_->View->Split;
  const int handleAt = split.handle(1)->mapTo(&split, QPoint(0, 0)).y();
  QTest::mousePress(split.handle(1), Qt::LeftButton, {}, QPoint(10, 2));
  QMouseEvent drag(QEvent::MouseMove, QPointF(10, -98),
                   split.handle(1)->mapToGlobal(QPointF(10, -98)), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(split.handle(1), &drag);
  QTest::mouseRelease(split.handle(1), Qt::LeftButton, {}, QPoint(10, -98));
  const int wanted = form_->View->WantedBelowHeight();
  EXPECT_GT(wanted, split.sizes()[1] - 5);
  EXPECT_LT(split.handle(1)->mapTo(&split, QPoint(0, 0)).y(), handleAt - 50);
  form_->close();
  Reopen();
  EXPECT_EQ(form_->View->WantedBelowHeight(), wanted);
}

TEST_F(Desktop, TheButtonsAndTheEmptyWindowSayWhatHappensAndWhatToDo) {
  EXPECT_EQ(Status().rfind("Cargue un modelo BORX", 0), 0u) << Status();
  Load(Model("modelo.txt", {"TMP_a"}));
  const std::string saved = dir_.File("guardado.png");
  form_->View->SaveDialog = [&](ProfileChart) { return saved; };
  form_->View->SaveMenu->actions()[1]->trigger();
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(Status(), "Ciclo anual guardado en " + saved);
  // No file manager: said, not silent.
  const std::string none = "No se puede abrir la carpeta " + Out() +
                           ": no hay ning\u00fan programa del escritorio que abra carpetas";
  const auto opened = form_->OpenFolder;
  form_->OpenFolder = [](const std::string&) { return false; };
  QTest::mouseClick(form_->btAbrirCarpeta, Qt::LeftButton);
  EXPECT_EQ(Status(), none);
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
  // The desktop's opener judged by how it ends, not by its start (#57): one
  // that fails, one that is missing, one that opens.
  form_->OpenFolder = opened;
  const std::string marker = dir_.File("opened");
  const std::string opens = dir_.File("opens");
  test::WriteFile(opens, "#!/bin/sh\ntouch '" + marker + "'\n");
  fs::permissions(opens, fs::perms::owner_all);
  const struct {
    std::string program;
    bool fails;
  } openers[] = {{"/bin/false", true}, {dir_.File("no-such-opener"), true}, {opens, false}};
  for (const auto& o : openers) {
    // A status the opener's failure would replace.
    form_->SetOutputFolder(Out());
    const std::string before = Status();
    form_->FolderOpener = QString::fromStdString(o.program);
    QTest::mouseClick(form_->btAbrirCarpeta, Qt::LeftButton);
    // Until the failure is told, or the opener that opens has run and its
    // end is handled (a bound far beyond either, not a timing).
    const QDeadlineTimer bound(20000);
    while (!bound.hasExpired() && (o.fails ? Status() == before : !fs::exists(marker)))
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (!o.fails) {
      const QDeadlineTimer settle(300);
      while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_EQ(Status(), o.fails ? none : before) << o.program;
  }
#endif
  fs::remove_all(Out());
  form_->Menus.OpenFolder->trigger();
  EXPECT_EQ(Status(), "No se puede abrir la carpeta " + Out() + ": no existe");
}

}  // namespace
}  // namespace borx
