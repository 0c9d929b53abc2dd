// The window in Spanish throughout (#52): the errors and warnings it words
// from the catalogue, its status line, its help with the command line's
// Spanish usage, the toolkit's own file dialogs, and one name for each key.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "chart/recordingsurface.hpp"
#include "cli/cli.hpp"
#include "platform/safefile.hpp"
#include "report/outputfolder.hpp"
#include "tests/model/fixtures.hpp"
#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"
#include "tests/window/toolkitsettings.hpp"
#include "texts/catalogue.hpp"
#include "window/qtspanish.hpp"
#include "window/uborx_explorer.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

// The first file the safe writer creates (the load's cache) fails as on a
// read-only file system; the report's files are written.
std::atomic<int> g_creates{0};
int FirstCreateReadOnly(const char* step) {
  return std::strcmp(step, "create") == 0 && g_creates++ == 0 ? EROFS : 0;
}

class SpanishWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // As the program starts the window: the toolkit's Spanish first.
    ASSERT_TRUE(InstallSpanishTranslation(*QCoreApplication::instance()))
        << "qtbase_es.qm missing: scripts/setup.sh installs qt6-translations-l10n";
    fs::create_directory(dir_.Path() / "out");
    form_ = std::make_unique<TForm1>(nullptr, dir_.File("settings.ini"));
    form_->Report.Folder = Out();
    form_->Report.Jobs = 2;
    form_->ShowError = [this](const QString& text) { errors_.push_back(text); };
  }
  std::string Out() const { return dir_.File("out") + "/"; }
  void Load(const std::string& file) {
    form_->LoadFile(file);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->LoadRunning(); }, 120000));
  }
  QString Status() const { return form_->StatusText(); }

  test::TempDir dir_;
  test::ToolkitSettingsIn toolkit_{dir_.File("toolkit")};
  std::unique_ptr<TForm1> form_;
  QStringList errors_;
};

QString S(const std::string& utf8) { return QString::fromStdString(utf8); }

// The command line's usage as the program gives it to the window.
QString Usage(Language language) { return S(std::string(Translate(kUsage, language))); }

TEST_F(SpanishWindow, TheErrorBoxTheWarningsTheStatusLineAndTheHelpSpeakSpanishOnly) {
  const QString empty = Status();

  test::ModelText bad = test::SmallModel();
  bad.lines[2] = "NSeries 07-14T17";
  const std::string badFile = dir_.File("malo.txt");
  test::WriteFile(badFile, bad.Text());
  Load(badFile);
  ASSERT_EQ(errors_.size(), 1);

  // A wind series above its axis, and a cache the file system refuses.
  const std::string model = dir_.File("modelo.txt");
  test::WriteFile(model, test::YearModelText({"VEL_a"}, 3, 1));
  g_creates = 0;
  SetFileFaultHook(FirstCreateReadOnly);
  Load(model);
  SetFileFaultHook(nullptr);
  ASSERT_NE(form_->LoadedModel(), nullptr);
  const std::string cache = TModeloSintetizadorBORX::CacheFileName(model);

  form_->CommandLineUsage = Usage(Language::Spanish);
  form_->ShowHelp();
  auto* help = form_->findChild<HelpWindow*>();
  ASSERT_NE(help, nullptr);

  const struct {
    const char* what;
    QString shown;
    QString expected;
  } rows[] = {
      {"the empty window's status line", empty,
       S("Cargue un modelo BORX con «Cargar BORX» (Control+O), arrastrándolo aquí o escribiendo "
         "su ruta y pulsando Intro. Carpeta de salida: " +
         DefaultOutputFolder())},
      {"the error box of a bad integer", errors_[0],
       S("\"07-14T17\" no es un entero válido\n" + badFile + ", línea 3")},
      {"the warnings panel", form_->Warnings->Lines().join('\n'),
       S("aviso: no se escribió la caché " + cache + ": No se puede crear el archivo \"" + cache +
         "\": Sistema de ficheros de sólo lectura\n"
         "aviso: serie VEL_a, gráfico estacional: valores hasta 25 quedan por encima de su eje y "
         "(-12 a 12)\n"
         "aviso: serie VEL_a, gráfico anual: valores hasta 13.5 quedan por encima de su eje y "
         "(-12 a 12)")},
      {"the status line after the load", Status(),
       S("2 gráficos escritos en " + Out() + " · 3 avisos")},
      {"the help's title", help->windowTitle(), "Ayuda"},
      {"the help", help->findChild<QPlainTextEdit*>()->toPlainText(),
       S("BORX explorer carga un modelo BORX (un archivo de texto, o su caché binaria cuando es "
         "más nueva) y escribe, para cada serie, dos gráficos JPEG de 1200 x 600 píxeles: el "
         "perfil diario por estación y el ciclo anual, con el valor esperado y los valores "
         "excedidos con probabilidad 20 % y 80 %.\n\n"
         "Cargar BORX (Control+O) pide el modelo; también se carga arrastrándolo a la ventana, "
         "escribiendo su ruta y pulsando Intro, o desde Modelos recientes. La lista de la "
         "izquierda elige la serie cuyos gráficos se muestran; Ejes ajustados ajusta sus ejes a "
         "los datos en la vista (los archivos conservan los ejes documentados). Guardar gráfico "
         "como... (Control+S) guarda el gráfico mostrado como JPEG, PNG, SVG o PDF, o sus "
         "valores como CSV. Los avisos de la última carga se listan bajo los gráficos.\n\n"
         "En un gráfico, la rueda del ratón amplía el eje horizontal en torno al puntero, "
         "arrastrar lo desplaza, arrastrar con Mayús amplía el tramo marcado, y un doble clic o "
         "Esc vuelve a los ejes documentados (+, - y las flechas desde el teclado). Un clic en "
         "un punto muestra, al lado, de qué se formó.\n\n"
         "La línea de órdenes:\n\n") +
           Usage(Language::Spanish)},
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.shown.toStdString(), row.expected.toStdString()) << row.what;
  // The usage is the Spanish command line's: no line of the English one.
  const QString shownHelp = help->findChild<QPlainTextEdit*>()->toPlainText();
  for (const QString& line : Usage(Language::English).split('\n', Qt::SkipEmptyParts))
    if (!Usage(Language::Spanish).contains(line)) {
      EXPECT_FALSE(shownHelp.contains(line)) << line.toStdString();
    }
  help->close();
}

TEST_F(SpanishWindow, EveryKeyIsNamedAsTheMenusNameIt) {
  const MainMenus& m = form_->Menus;
  const struct {
    QAction* action;
    const char* name;
  } rows[] = {
      {m.Load, "Control+O"}, {m.SaveChart, "Control+S"}, {m.Quit, "Control+Q"}, {m.Help, "F1"}};
  for (const auto& row : rows)
    EXPECT_EQ(KeyName(row.action->shortcut()), row.name) << row.action->text().toStdString();
  form_->ShowHelp();
  const QString help = form_->findChild<HelpWindow*>()->findChild<QPlainTextEdit*>()->toPlainText();
  for (const QString& text : {Status(), help}) {
    EXPECT_TRUE(text.contains("(" + KeyName(m.Load->shortcut()) + ")")) << text.toStdString();
    EXPECT_FALSE(text.contains("Ctrl")) << text.toStdString();
  }
  EXPECT_TRUE(help.contains("(" + KeyName(m.SaveChart->shortcut()) + ")"));
}

// What a file dialog shows of its own, beside the names of the files.
struct DialogTexts {
  QString title;
  QStringList labels;   // visible, in the order of the dialog's children
  QStringList buttons;  // visible buttons' texts, or their tooltips
  QStringList columns;  // the detail view's
  QStringList rows;     // the detail view's, a row's columns joined by " | "
  QStringList types;    // the file types to choose
  QStringList actions;  // the menus' entries
  QStringList sidebar;
};

void PrintTo(const DialogTexts& t, std::ostream* os) {
  for (const QStringList& l : {QStringList{t.title}, t.labels, t.buttons, t.columns, t.rows,
                               t.types, t.actions, t.sidebar})
    *os << "{" << l.join("; ").toStdString() << "}\n";
}

bool operator==(const DialogTexts& a, const DialogTexts& b) {
  return a.title == b.title && a.labels == b.labels && a.buttons == b.buttons &&
         a.columns == b.columns && a.rows == b.rows && a.types == b.types &&
         a.actions == b.actions && a.sidebar == b.sidebar;
}

DialogTexts TextsOf(QFileDialog& dialog) {
  DialogTexts t;
  t.title = dialog.windowTitle();
  for (const QLabel* l : dialog.findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) t.labels << l->text();
  for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
    if (b->isVisible()) t.buttons << (b->text().isEmpty() ? b->toolTip() : b->text());
  const auto* tree = dialog.findChild<QTreeView*>("treeView");
  const QAbstractItemModel& model = *tree->model();
  for (int c = 0; c < model.columnCount(tree->rootIndex()); ++c)
    if (!tree->header()->isSectionHidden(c))
      t.columns << model.headerData(c, Qt::Horizontal).toString();
  for (int r = 0; r < model.rowCount(tree->rootIndex()); ++r) {
    QStringList columns;
    for (int c = 0; c < model.columnCount(tree->rootIndex()); ++c)
      columns << model.index(r, c, tree->rootIndex()).data().toString();
    t.rows << columns.join(" | ");
  }
  const auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
  if (types->isVisible())
    for (int i = 0; i < types->count(); ++i) t.types << types->itemText(i);
  for (const QAction* a : dialog.findChildren<QAction*>())
    if (!a->text().isEmpty()) t.actions << a->text();
  const auto* sidebar = dialog.findChild<QListView*>("sidebar");
  for (int r = 0; r < sidebar->model()->rowCount(); ++r)
    t.sidebar << sidebar->model()->index(r, 0).data().toString();
  return t;
}

// Opens a dialog through open, waits for it to list its one file or folder
// with its type, takes its texts and cancels it. (After 20 s it is taken as
// it is: a guard against a hang, not a timing.)
DialogTexts ShownBy(const std::function<void()>& open) {
  DialogTexts shown;
  QTimer watch;
  int ticks = 0;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    const DialogTexts now = TextsOf(*dialog);
    const bool typed = now.rows.size() == 1 && !now.rows[0].split(" | ").value(2).isEmpty();
    if (!typed && ++ticks < 2000) return;
    shown = now;
    dialog->reject();
  });
  watch.start(10);
  open();
  return shown;
}

// A file or folder modified at 14:07 on 5 March 2024, local time.
void SetModified(const std::string& path) {
  const time_t at = QDateTime(QDate(2024, 3, 5), QTime(14, 7)).toSecsSinceEpoch();
  const struct timespec times[2] = {{at, 0}, {at, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST_F(SpanishWindow, TheFileDialogsShowNoEnglishWordOfTheirOwn) {
  const std::string root = dir_.File("raiz"), models = root + "/modelos";
  fs::create_directories(models);
  test::WriteFile(models + "/modelo.txt", std::string(1536, 'x'));
  SetModified(models + "/modelo.txt");
  SetModified(models);
  // The dialogs open where the window says: the models' folder, the output
  // folder, the folder the charts are saved in.
  test::WriteFile(dir_.File("settings.ini"), "[General]\nmodelFolder=" + models + "\n");
  form_ = std::make_unique<TForm1>(nullptr, dir_.File("settings.ini"));
  form_->Report.Folder = root + "/";
  form_->View->SaveFolder = root + "/";
  const QString home = QDir::home().dirName();
  const QStringList tools = {
      "Atrás",          "Siguiente",      "Directorio superior", "Crear nueva carpeta",
      "Vista de lista", "Vista detallada"};
  const QStringList columns = {"Nombre", "Tamaño", "Tipo", "Última modificación"};
  const QString file = "modelo.txt | 1,50 KiB | documento de texto sencillo | 5/3/24 14:07";
  const QString folder = "modelos |  | Carpeta | 5/3/24 14:07";
  const QStringList actions = {
      "Mostrar Tamaño",     "Mostrar Tipo", "Mostrar Última modificación",
      "Cambia&r de nombre", "&Borrar",      "Mostrar los fic&heros ocultos",
      "&Nueva carpeta"};
  const struct {
    const char* what;
    std::function<void()> open;
    DialogTexts expected;
  } dialogs[] = {
      {"Cargar BORX",
       [&] { form_->OpenDialog1(); },
       {"Cargar BORX",
        {"Ver en:", "&Nombre de fichero:", "Ficheros de tipo:"},
        tools + QStringList{"&Abrir", "Cancelar"},
        columns,
        {file},
        {"Modelos BORX (*.txt *.borx)", "Todos los archivos (*)"},
        actions,
        {"Equipo", home}}},
      {"Carpeta de salida",
       [&] { form_->ChooseFolder(); },
       {"Carpeta de salida",
        {"Ver en:", "Directorio:", "Ficheros de tipo:"},
        tools + QStringList{"&Seleccionar", "Cancelar"},
        columns,
        {folder},
        {"Directorios"},
        actions,
        {"Equipo", home}}},
      {"Guardar como",
       [&] { form_->View->SaveDialog(ProfileChart::Seasonal); },
       {"Guardar como",
        {"Ver en:", "&Nombre de fichero:", "Ficheros de tipo:"},
        tools + QStringList{"&Guardar", "Cancelar"},
        columns,
        {folder},
        {"PNG (*.png)", "JPEG (*.jpg)", "SVG (*.svg)", "PDF (*.pdf)", "CSV (*.csv)"},
        actions,
        {"Equipo", home}}},
  };
  for (const auto& d : dialogs) EXPECT_EQ(ShownBy(d.open), d.expected) << d.what;
}

// Qt words some of its texts from its default locale, which the window sets
// to Spanish; the window's numbers and its files' bytes come from none.
TEST_F(SpanishWindow, TheSpanishLocaleChangesNoNumberOfTheWindowNorAByteOfItsFiles) {
  const std::string model = dir_.File("modelo.txt");
  test::WriteFile(model, test::YearModelText({"VEL_a"}, 3, 1));
  Load(model);
  ASSERT_NE(form_->LoadedModel(), nullptr);
  const TModeloSintetizadorBORX& m = *form_->LoadedModel();
  const ProfileStatistics st(m.SeriesNames[0], m.Deformers[0]);
  // Every file of both charts and the values the tip shows along them.
  const auto made = [&] {
    std::vector<std::string> out;
    for (const ProfileChart which : kProfileCharts) {
      const auto chart = MakeProfileChart(which, SeriesKind::Wind, "VEL_a", st);
      for (const ChartFormat& f : ChartFormats())
        out.push_back(ChartBytes(*chart, which, f.Format, dir_.File("g") + f.Extension));
      RecordingSurface surface;
      chart->Draw(surface, 640, 320);
      for (int x = chart->PlotLeft; x <= chart->PlotRight; x += 7)
        out.push_back(ValuesAt(*chart, which, SeriesKind::Wind, x, chart->PlotTop).toStdString());
    }
    return out;
  };
  const std::vector<std::string> spanish = made();
  QLocale::setDefault(QLocale::c());
  const std::vector<std::string> c = made();
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  ASSERT_EQ(spanish.size(), c.size());
  // Compared as a whole, not printed: most are images.
  for (std::size_t i = 0; i < c.size(); ++i) EXPECT_TRUE(spanish[i] == c[i]) << i;
  EXPECT_TRUE(std::any_of(c.begin(), c.end(), [](const std::string& tip) {
    return tip.find("\nVE: ") != std::string::npos;
  }));
}

// The system's own texts in Spanish, also on a machine without a Spanish
// locale (ctest runs these tests once more without one: from the C
// library's own catalogue).
TEST_F(SpanishWindow, TheSystemsTextsAreSpanishWithOrWithoutASpanishLocale) {
  const struct {
    int err;
    const char* spanish;
  } rows[] = {
      {ENOENT, "No existe el fichero o el directorio"}, {ENOTDIR, "No es un directorio"},
      {EROFS, "Sistema de ficheros de sólo lectura"},   {EACCES, "Permiso denegado"},
      {ENOSPC, "No queda espacio en el dispositivo"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SystemText(row.err, Language::Spanish), row.spanish) << row.err;
    EXPECT_EQ(SystemText(row.err, Language::English), SystemErrorText(row.err)) << row.err;
  }
}

}  // namespace
}  // namespace borx
