/*
 * Runs the main window: builds its controls, loads models in the background, hands them to the
 * view and has their charts written to the output folder. A load goes from LoadFile through
 * LoadInBackground to Loaded, then by MakeFolderAndReport and StartReport to Reported; files to
 * compare wait in toCompare_ and pass through CompareNext and Compared. One load or report runs at
 * a time: running_ is raised before it starts, and lowering it with SetRunning starts the next
 * waiting comparison. Jobs tell their progress by posts to jobs_. Choices go to settings_ as they
 * change, and LayOutView places the controls again after a change of size or warnings.
 */
#include "window/uborx_explorer.hpp"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "platform/cp1252.hpp"
#include "platform/workqueue.hpp"
#include "report/outputfolder.hpp"
#include "texts/messages.hpp"
#include "texts/warnings.hpp"
#include "window/qtspanish.hpp"

namespace borx {

namespace {

// The documented components end at y = 105; the view starts below them.
constexpr int kMargin = 32;
constexpr int kViewTop = 113;
constexpr int kStatusHeight = 32;
constexpr int kGap = 8;
// The warnings panel shows this many lines at most; it scrolls for more.
constexpr int kWarningLines = 3;
// The smallest client area at which every control can still be used, and
// the margins there.
constexpr int kMinClientWidth = 600;
// Without the menu bar, whose height the constructor adds for the window's minimum.
constexpr int kMinClientHeight = 360;
// The margin slides between this and kMargin with the width. At 750 it is 8 + 24 * 150 / 301 = 19,
// the division rounding down; at 600 it is 8 and from 901 on 32.
constexpr int kSmallMargin = 8;
constexpr int kSmallGap = 4;
// The documented client area.
constexpr QSize kFirstClient(901, 513);

// The names under which the settings file holds these choices: under a changed name, a choice
// saved before is no longer found and its fallback applies.
const char* const kOutputFolderKey = "outputFolder";
const char* const kModelFolderKey = "modelFolder";
const char* const kFitAxesKey = "fitAxes";
const char* const kBelowHeightKey = "belowHeight";
const char* const kWriteOnLoadKey = "writeOnLoad";

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// "/a/b" becomes "/a/b/" and "/a/b/" stays, so a remembered folder that already went through here
// can go through again. The test for empty comes first because back() needs a character.
std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// One spelling for each path, as the recent models and the remembered series are looked up by it:
// "/m/x/../a.txt" becomes "/m/a.txt". The ".." is resolved in the text alone, without following
// links. When the current folder cannot be read, the name stays as given.
std::string Absolute(const std::string& fileName) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(fileName, ec);
  return ec ? fileName : absolute.lexically_normal().string();
}

// The client area: the documented components at their places, the rest
// laid out again at each size.
class ClientArea : public QWidget {
 public:
  using QWidget::QWidget;
  // Called after each resize; may be empty.
  std::function<void()> Resized;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (Resized) Resized();
  }
};

}  // namespace

std::string ErrorText(const std::exception& e) {
  const ErrorDescription d = Describe(e, Language::Spanish);
  std::string text = d.Message;
  // The file once: a message about the file names it already.
  if (!d.File.empty() && (d.Line > 0 || !d.FileInMessage)) {
    text += "\n" + d.File;
    if (d.Line > 0) text += ", línea " + std::to_string(d.Line);
  }
  return text;
}

QString ChartsWrittenText(int charts, const std::string& folder) {
  const QString where = Q(Printable(folder));
  if (charts == 1) return QStringLiteral("1 gráfico escrito en ") + where;
  return QString::number(charts) + QStringLiteral(" gráficos escritos en ") + where;
}

// An empty settingsFile means the user's own. recent_, placement_ and series_ are all built on
// settings_, so it has to be declared ahead of them in the class: members are built in that order,
// whatever the order written here.
TForm1::TForm1(QWidget* parent, const std::string& settingsFile)
    : QMainWindow(parent),
      settings_(settingsFile.empty() ? UserSettingsFile() : settingsFile),
      recent_(settings_),
      placement_(*this, settings_),
      series_(settings_, recent_),
      jobs_([this](const std::string& reason) {
        // The queue's reason joins the report's own thread warnings, in the panel and in the
        // status line's count.
        AddThreadWarning({0, 1, reason});
      }) {
  setObjectName("Form1");
  setWindowTitle("Form1");
  setAcceptDrops(true);
  Menus = MakeMainMenus(*menuBar());
  MakeComponents();
  // The menu bar lies above the documented client area: the window grows by
  // its height.
  const int menuHeight = menuBar()->sizeHint().height();
  // The first position and size, set before Restore so that a remembered geometry replaces them.
  move(391, 227);
  resize(901, 513 + menuHeight);
  setMinimumSize(kMinClientWidth, kMinClientHeight + menuHeight);
  placement_.Restore();

  Report.Jobs = WorkQueue::Cores();
  const QString remembered = settings_.Value(kOutputFolderKey).toString();
  if (!remembered.isEmpty()) Report.Folder = WithSeparator(remembered.toStdString());
  // The remembered choices are applied before ConnectMenus and ConnectView, and before
  // BelowHeightMoved is set: restoring them therefore does not count as a change to be saved.
  View->FitAxes->setChecked(settings_.Value(kFitAxesKey, false).toBool());
  Menus.FitAxes->setChecked(View->FitAxes->isChecked());
  View->SetWantedBelowHeight(settings_.Value(kBelowHeightKey, -1).toInt());
  Menus.WriteOnLoad->setChecked(settings_.Value(kWriteOnLoadKey, true).toBool());
  View->BelowHeightMoved = [this](int height) { settings_.SetValue(kBelowHeightKey, height); };
  const QString settingsShown = Q(Printable(settings_.Path()));
  if (settings_.Refused())
    SettingsUnsaved(QStringLiteral("La configuración ") + settingsShown +
                    QStringLiteral(" no es un archivo normal: la ventana empieza con la "
                                   "predeterminada y no la guardará"));
  else
    SetStatus(QStringLiteral("Cargue un modelo BORX con «Cargar BORX» (%1), arrastrándolo aquí o "
                             "escribiendo su ruta y pulsando %2. Carpeta de salida: %3")
                  .arg(Keys().Load, Keys().Enter, Q(Printable(Report.Folder))));
  // The text is captured by value, as a save may call this long after the constructor has
  // returned.
  settings_.Unsaved = [this, settingsShown] {
    SettingsUnsaved(QStringLiteral("La configuración no se guardó: ") + settingsShown +
                    QStringLiteral(" ya no es un archivo normal"));
  };
  // After Report.Folder has been read from the settings, because MakeDialogs copies it into the
  // view's SaveFolder.
  MakeDialogs();
  ConnectButtons();
  ConnectMenus();
  ConnectView();
  FillRecentMenu();
}

void TForm1::MakeComponents() {
  auto* client = new ClientArea(this);
  client->setObjectName("Client");
  // LayOutView touches all the controls made below. A widget not shown yet gets its resize event
  // only when it is shown, so they exist by then.
  client->Resized = [this] { LayOutView(); };
  Client = client;
  setCentralWidget(Client);

  btCargarBORX = new QPushButton("Cargar BORX", Client);
  btCargarBORX->setObjectName("btCargarBORX");
  btCargarBORX->setGeometry(32, 24, 128, 32);

  eArchi = new QLineEdit(Client);
  eArchi->setObjectName("eArchi");
  eArchi->setGeometry(32, 72, 781, 33);
  setTabOrder(btCargarBORX, eArchi);

  View = new ModelView(Client);
  Warnings = new WarningsPanel(Client);
  Warnings->hide();
  StatusLine = new QLabel(Client);
  StatusLine->setObjectName("StatusLine");
  // Always read as HTML, which is why SetStatus escapes the texts it puts in.
  StatusLine->setTextFormat(Qt::RichText);
  StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                      Qt::LinksAccessibleByKeyboard);
  connect(StatusLine, &QLabel::linkActivated, this, [this] { FoldWarnings(!warningsFolded_); });
  // A long path or hint on a second line rather than cut off.
  StatusLine->setWordWrap(true);
  btAbrirCarpeta = new QPushButton(QStringLiteral("Abrir carpeta"), Client);
  btAbrirCarpeta->setObjectName("btAbrirCarpeta");
  // Enabled by Reported, once a report has run.
  btAbrirCarpeta->setEnabled(false);
  btCarpeta = new QPushButton(QStringLiteral("Carpeta de salida..."), Client);
  btCarpeta->setObjectName("btCarpeta");
  // The warning sign of a series (MarkSeries) no taller than its row.
  View->SeriesList->setIconSize(QSize(16, 16));
  // Enter on a focused button presses it, as Space does.
  for (QPushButton* b : {btCargarBORX, btAbrirCarpeta, btCarpeta, View->SaveAs})
    b->setAutoDefault(true);
  LayOutView();
}

void TForm1::MakeDialogs() {
  // Each call makes a new dialog and reads the folder from the settings again, so it opens where
  // the last loaded model lies.
  OpenDialog1 = [this] {
    QFileDialog dialog(this, QStringLiteral("Cargar BORX"),
                       settings_.Value(kModelFolderKey).toString(),
                       QStringLiteral("Modelos BORX (*.txt *.borx);;Todos los archivos (*)"));
    PrepareFileDialog(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Chosen(dialog);
  };
  CompareDialog = [this] {
    QFileDialog dialog(this, QStringLiteral("Abrir para comparar"),
                       settings_.Value(kModelFolderKey).toString(),
                       QStringLiteral("Modelos BORX (*.txt *.borx);;Todos los archivos (*)"));
    PrepareFileDialog(dialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Stays empty when the dialog is cancelled; CompareFiles then adds nothing to its queue.
    std::vector<std::string> files;
    if (dialog.exec() == QDialog::Accepted)
      for (const QString& f : dialog.selectedFiles()) files.push_back(f.toStdString());
    return files;
  };
  ChooseFolder = [this] {
    QFileDialog dialog(this, QStringLiteral("Carpeta de salida"), Q(Report.Folder));
    PrepareFileDialog(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return Chosen(dialog);
  };
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  OpenFolder = [](const std::string& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(folder)));
  };
#else
  // The toolkit's own opening is true as soon as the opener starts, even
  // when it then finds no program for folders: its exit status tells.
  // The opener lives on if the window closes first (a file manager it
  // started in the foreground stays open).
  OpenFolder = [this](const std::string& folder) {
    // Without a parent, so that the window's end does not delete it and kill the program. Both
    // connections have the window as context: they end with it, and neither handler can run on a
    // window that is gone.
    auto* opener = new QProcess;
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(opener, &QProcess::finished, this,
            [this, opener, folder](int code, QProcess::ExitStatus how) {
              if (how != QProcess::NormalExit || code != 0) FolderNotOpened(folder);
              opener->deleteLater();
            });
    connect(opener, &QProcess::errorOccurred, this,
            [this, opener, folder](QProcess::ProcessError e) {
              // Only a failed start is not followed by finished. A crash raises both signals and
              // is left to the handler above; taken here too, it would be told twice.
              if (e != QProcess::FailedToStart) return;
              FolderNotOpened(folder);
              opener->deleteLater();
            });
    opener->start(FolderOpener, {Q(folder)});
    // Means only that the opener was launched; a failure comes later, through FolderNotOpened.
    return true;
  };
#endif
  ShowError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
  ShowAbout = [this](const QString& text) {
    QMessageBox::about(this, QStringLiteral("Acerca de"), text);
  };
  // Looks ShowError up at each call rather than copying it, so a function put in its place later
  // serves the view too.
  View->ShowError = [this](const QString& text) { ShowError(text); };
  View->SaveFolder = Report.Folder;
}

// Exceptions must not leave a slot, which Qt does not support. Those caught here come from the
// dialog or from starting the load; an error in the load itself arrives later, in Loaded.
void TForm1::RunLoadAction() {
  // The toolkit's error report: show the message, keep running.
  try {
    btCargarBORXClick();
  } catch (const std::exception& e) {
    ShowError(Q(ErrorText(e)));
  }
}

void TForm1::ConnectButtons() {
  connect(btCargarBORX, &QPushButton::clicked, this, [this] { RunLoadAction(); });
  connect(btAbrirCarpeta, &QPushButton::clicked, this, [this] { OpenOutputFolder(); });
  connect(btCarpeta, &QPushButton::clicked, this, [this] {
    if (const std::optional<std::string> folder = ChooseFolder()) SetOutputFolder(*folder);
  });
  // A typed path loads as a chosen one; a failed load leaves it to be mended.
  connect(eArchi, &QLineEdit::returnPressed, this, [this] {
    const std::string typed = eArchi->text().toStdString();
    if (!typed.empty()) LoadFile(typed);
  });
}

void TForm1::ConnectMenus() {
  connect(Menus.Load, &QAction::triggered, this, [this] { RunLoadAction(); });
  connect(Menus.Compare, &QAction::triggered, this, [this] { CompareFiles(CompareDialog()); });
  connect(Menus.CloseCompared, &QAction::triggered, this, [this] { CloseCompared(); });
  connect(Menus.WriteCharts, &QAction::triggered, this, [this] { WriteCharts(); });
  connect(Menus.WriteOnLoad, &QAction::toggled, this,
          [this](bool on) { settings_.SetValue(kWriteOnLoadKey, on); });
  connect(Menus.SaveChart, &QAction::triggered, this, [this] {
    // The menu entry stays enabled without a chart, so it says why nothing opens; otherwise the
    // button's own menu opens at its lower edge.
    if (!View->SaveAs->isEnabled()) {
      SetStatus(QStringLiteral("No hay ningún gráfico que guardar: cargue antes un modelo"));
      return;
    }
    View->SaveMenu->popup(View->SaveAs->mapToGlobal(QPoint(0, View->SaveAs->height())));
  });
  // By way of the button: click does nothing while a job has it disabled.
  connect(Menus.OutputFolder, &QAction::triggered, btCarpeta, &QPushButton::click);
  connect(Menus.OpenFolder, &QAction::triggered, this, [this] { OpenOutputFolder(); });
  connect(Menus.Quit, &QAction::triggered, this, &QWidget::close);
  connect(Menus.FitAxes, &QAction::toggled, View->FitAxes, &QCheckBox::setChecked);
  connect(Menus.Help, &QAction::triggered, this, [this] { ShowHelp(); });
  connect(Menus.About, &QAction::triggered, this,
          [this] { ShowAbout(AboutText(QCoreApplication::applicationVersion())); });
}

void TForm1::ConnectView() {
  connect(View->FitAxes, &QCheckBox::toggled, this, [this](bool on) {
    // The menu entry and the check box set each other. It ends there, since setChecked emits
    // toggled only when the state changes.
    Menus.FitAxes->setChecked(on);
    settings_.SetValue(kFitAxesKey, on);
    // The panel words its warnings by whether the axes are fitted, so it is told again for the
    // series shown.
    RememberSeries(View->SeriesList->currentRow());
  });
  connect(View->SeriesList, &QListWidget::currentRowChanged, this,
          [this](int row) { RememberSeries(row); });
  View->Saved = [this](ProfileChart which, const std::string& file) {
    SetStatus((which == ProfileChart::Seasonal ? QStringLiteral("Perfil diario por estación")
                                               : QStringLiteral("Ciclo anual")) +
              QStringLiteral(" guardado en ") + Q(Printable(file)));
  };
}

// Taken from the menu entries themselves, so the help and the first hint follow a changed
// shortcut.
HelpKeys TForm1::Keys() const {
  return {KeyName(Menus.Load->shortcut()), KeyName(Menus.SaveChart->shortcut()),
          KeyName(QKeySequence(Qt::Key_Enter))};
}

void TForm1::ShowHelp() {
  // Made at the first request and kept: closing it leaves it to be shown again, and the main
  // window owns it.
  if (help_ == nullptr) help_ = new HelpWindow(HelpText(CommandLineUsage, Keys()), this);
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void TForm1::FillRecentMenu() {
  Menus.Recent->clear();
  const QStringList list = recent_.List();
  for (const QString& path : list)
    connect(Menus.Recent->addAction(path), &QAction::triggered, this,
            [this, path] { OpenRecent(path); });
  // Loaded fills the menu while running_ is still true; it then stays disabled until SetRunning
  // enables it at the end.
  Menus.Recent->setEnabled(!list.isEmpty() && !running_);
}

void TForm1::OpenRecent(const QString& path) {
  if (running_) return;
  // Looked at only when chosen: a model that has gone keeps its entry until then.
  if (!std::filesystem::exists(path.toStdString())) {
    recent_.Remove(path);
    FillRecentMenu();
    ShowError(QStringLiteral("El modelo ") + path +
              QStringLiteral(" ya no existe; se quitó de los modelos recientes."));
    return;
  }
  LoadFile(path.toStdString());
}

void TForm1::OpenOutputFolder() {
  const QString folder = Q(Printable(Report.Folder));
  // Tested first, so that a missing folder is not blamed on a missing program.
  if (!std::filesystem::is_directory(Report.Folder))
    SetStatus(QStringLiteral("No se puede abrir la carpeta ") + folder +
              QStringLiteral(": no existe"));
  else if (!OpenFolder(Report.Folder))
    FolderNotOpened(Report.Folder);
}

void TForm1::FolderNotOpened(const std::string& folder) {
  SetStatus(QStringLiteral("No se puede abrir la carpeta ") + Q(Printable(folder)) +
            QStringLiteral(": no hay ningún programa del escritorio que abra carpetas"));
}

// jobs_, the last member, stops and waits for the job first.
TForm1::~TForm1() = default;

// Once the queue is stopped, LoadFile and CompareNext start nothing more. The geometry goes into
// the settings before they are saved, and they are saved at once because their timer needs an
// event loop that may not run again.
void TForm1::closeEvent(QCloseEvent* event) {
  // Whatever the load is doing: the process ends with the window.
  jobs_.Stop();
  placement_.Save();
  settings_.Save();
  if (help_ != nullptr) help_->close();
  QMainWindow::closeEvent(event);
}

void TForm1::LayOutView() {
  const int w = Client->width(), h = Client->height();
  // Hidden, the client area has no size of its own yet: it is taken at
  // the first size.
  const bool hidden = !Client->isVisible();
  // Below 513 the button and the path box share one row, and the charts get a least height.
  const bool low = !hidden && h < kFirstClient.height();
  // The margins narrow from the first size's down to the smallest width.
  const int margin = hidden || w >= kFirstClient.width()
                         ? kMargin
                         : kSmallMargin + (kMargin - kSmallMargin) *
                                              std::max(0, w - kMinClientWidth) /
                                              (kFirstClient.width() - kMinClientWidth);
  int viewTop = kViewTop, gap = kGap, statusHeight = kStatusHeight;
  if (!low) {
    // The documented components at their places; the path box keeps its
    // first size's width where the window has room for it, and ends at the
    // margin where it has not (a small screen, a large scale factor).
    btCargarBORX->setGeometry(margin, 24, 128, 32);
    // At width 901 the room is 901 - 64 = 837 and the box keeps its 781; at 800 the margin is 23
    // and the box shrinks to 754. The lower bound 0 keeps a very narrow client area from giving a
    // negative width.
    eArchi->setGeometry(margin, 72, hidden ? 781 : std::clamp(w - 2 * margin, 0, 781), 33);
  } else {
    // Lower than the first size the charts need the room: the button and
    // the path box share one lower row.
    const int row = 30;
    gap = kSmallGap;
    statusHeight = row;
    btCargarBORX->setGeometry(margin, gap, 128, row);
    // At the least width, with margin 8, the path box starts at 8 + 128 + 8 = 144 and is 600 - 8 -
    // 144 = 448 wide.
    const int pathLeft = margin + 128 + kGap;
    eArchi->setGeometry(pathLeft, gap, std::clamp(w - margin - pathLeft, 0, 781), row);
    // 2 * 4 + 30 = 38 in place of 113, which leaves 75 pixels more for the view.
    viewTop = 2 * gap + row;
  }
  // From here on the places are counted from the bottom and the right. At 901 by 513 the status
  // row starts at 513 - 8 - 32 = 473, and the view ends a gap above it, at 465.
  const int statusTop = h - gap - statusHeight;
  const int right = w - margin;
  btCarpeta->setGeometry(right - 150, statusTop, 150, statusHeight);
  btAbrirCarpeta->setGeometry(right - 150 - kGap - 120, statusTop, 120, statusHeight);
  // Takes what the buttons leave, so it reads btAbrirCarpeta's place after that has been set. At
  // width 901 the button stands at 591 and the line is 591 - 8 - 32 = 551 wide.
  StatusLine->setGeometry(margin, statusTop, std::max(0, btAbrirCarpeta->x() - kGap - margin),
                          statusHeight);
  int viewBottom = statusTop - gap;
  const bool warnings = Warnings->count() > 0 && !warningsFolded_;
  if (warnings) {
    // As high as its wrapped warnings, up to a bound: kWarningLines lines,
    // or more where the window is high enough that a third of the room
    // below the documented components holds more; then it scrolls.
    const int line = Warnings->fontMetrics().height() + 4;
    const int bound =
        std::max(kWarningLines * line + 2 * Warnings->frameWidth(), (viewBottom - viewTop) / 3);
    const int height = Warnings->FitRows(std::max(0, w - 2 * margin), bound);
    // The panel takes its room from the view's lower end. With the bottom at 465 and a panel 60
    // high, the view ends at 397 and the panel runs from 405 to 465.
    viewBottom -= height + gap;
    Warnings->setGeometry(margin, viewBottom + gap, std::max(0, w - 2 * margin), height);
  }
  Warnings->setVisible(warnings);
  // Below the first size's height the charts take half the client area's
  // height at least; the series list and the summary fold away for it.
  View->SetChartsAtLeast(low ? (h + 1) / 2 : 0);
  View->setGeometry(margin, viewTop, std::max(0, w - 2 * margin),
                    std::max(0, viewBottom - viewTop));
}

void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // Only puts the geometry in the settings, which gather the changes of a whole drag and write
  // them once the event loop is idle enough to run their timer.
  placement_.Save();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  placement_.Save();
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  placement_.Shown();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first file decides whether the drop is taken; dropEvent leaves out later ones that
  // are not local.
  if (!running_ && !urls.isEmpty() && urls.first().isLocalFile()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Tested again, as a job may have started since the drag entered the window.
  if (running_ || urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  // The first is loaded, the others opened to compare with it.
  std::vector<std::string> others;
  for (qsizetype i = 1; i < urls.size(); ++i)
    if (urls[i].isLocalFile()) others.push_back(urls[i].toLocalFile().toStdString());
  // Loading comes first: it raises running_, so CompareFiles only queues the others. They open one
  // by one after the load and its report have ended, or after the load has failed.
  LoadFile(urls.first().toLocalFile().toStdString());
  CompareFiles(others);
}

void TForm1::SetOutputFolder(const std::string& folder) {
  Report.Folder = WithSeparator(folder);
  settings_.SetValue(kOutputFolderKey, Q(Report.Folder));
  // While a job runs the status line is left to its progress.
  if (!running_) SetStatus(QStringLiteral("Carpeta de salida: ") + Q(Printable(Report.Folder)));
  // Written now rather than with the timer's next save.
  settings_.Save();
}

void TForm1::SettingsUnsaved(const QString& why) {
  // Before the note is set, so that the full reason does not carry its own short form. SetStatus
  // adds the note to the texts that follow.
  SetStatus(why);
  settingsNote_ = QStringLiteral("configuración sin guardar");
}

void TForm1::SetStatus(const QString& text) {
  status_ = text;
  const int n = Warnings->count();
  const QString count =
      n == 0 ? QString()
             : QString::number(n) + (n == 1 ? QStringLiteral(" aviso") : QStringLiteral(" avisos"));
  const QString note = settingsNote_.isEmpty() ? QString() : QStringLiteral(" · ") + settingsNote_;
  // The same line without markup, for the tooltip: "X" with two warnings and a note reads "X · 2
  // avisos · configuración sin guardar". In the label the text and the note are escaped, so a "<"
  // or "&" in a path shows as itself.
  statusText_ = status_ + (n > 0 ? QStringLiteral(" · ") + count : QString()) + note;
  // The count of warnings is a link that opens and folds their panel.
  StatusLine->setText(
      status_.toHtmlEscaped() +
      (n > 0 ? QStringLiteral(" · <a href=\"#avisos\">%1</a>").arg(count) : QString()) +
      note.toHtmlEscaped());
  StatusLine->setToolTip(n > 0 ? statusText_ + QStringLiteral("\n") + Warnings->Lines().join('\n')
                               : statusText_);
}

void TForm1::FoldWarnings(bool folded) {
  warningsFolded_ = folded;
  LayOutView();
}

void TForm1::RememberSeries(int row) {
  // The row is -1 when nothing is selected, and the list can have rows beyond the model's series;
  // neither names a series to remember.
  if (Model == nullptr || row < 0 || row >= Model->SeriesCount) return;
  const std::string& name = Model->SeriesNames[row];
  Warnings->SetShown(name, View->FitAxes->isChecked());
  // Reworded warnings may take more lines.
  LayOutView();
  series_.Remember(modelPath_, name);
}

void TForm1::btCargarBORXClick() {
  if (running_) return;
  const std::optional<std::string> fileName = OpenDialog1();
  if (!fileName) return;
  LoadFile(*fileName);
}

// Lowers or raises running_ and fits the controls to it. With false it may start the next waiting
// comparison before it returns: running_ can then be true again and the status line changed, so a
// caller must not count on an idle window afterwards.
void TForm1::SetRunning(bool running) {
  running_ = running;
  for (QWidget* w : std::initializer_list<QWidget*>{btCargarBORX, btCarpeta})
    w->setEnabled(!running);
  for (QAction* a : {Menus.Load, Menus.OutputFolder}) a->setEnabled(!running);
  Menus.Recent->setEnabled(!running && !recent_.List().isEmpty());
  Menus.WriteCharts->setEnabled(!running && Model != nullptr);
  Menus.CloseCompared->setEnabled(!running && !compared_.empty());
  // What was asked for comparison meanwhile.
  if (!running) CompareNext();
}

bool TForm1::WritesOnLoad() const { return Menus.WriteOnLoad->isChecked(); }

// Adds to the files still waiting. During a job they stay queued, and SetRunning takes them up
// when it ends.
void TForm1::CompareFiles(const std::vector<std::string>& fileNames) {
  toCompare_.insert(toCompare_.end(), fileNames.begin(), fileNames.end());
  if (!running_) CompareNext();
}

// The pointers are borrowed from compared_ and hold until CloseCompared or the window's end.
std::vector<const TModeloSintetizadorBORX*> TForm1::ComparedModels() const {
  std::vector<const TModeloSintetizadorBORX*> models;
  for (const ComparedFile& c : compared_) models.push_back(c.Model.get());
  return models;
}

void TForm1::CloseCompared() {
  if (running_) return;
  // The view holds plain pointers to these models, so it lets go of them before they are
  // destroyed.
  View->SetCompared({});
  compared_.clear();
  toCompare_.clear();
  Menus.CloseCompared->setEnabled(false);
  SetStatus(QStringLiteral("Sin modelos que comparar"));
}

void TForm1::CompareNext() {
  // Takes one file a call. Compared ends with SetRunning(false), which calls this again, so three
  // waiting files load one after the other until the queue is empty or stopped.
  if (running_ || toCompare_.empty() || jobs_.Stopped()) return;
  // A copy, as the next line erases the element.
  const std::string fileName = toCompare_.front();
  toCompare_.erase(toCompare_.begin());
  SetRunning(true);
  const QString shown = Q(Printable(fileName));
  SetStatus(QStringLiteral("Abriendo para comparar ") + shown + QStringLiteral("..."));
  LoadInBackground(fileName, {}, &TForm1::Compared);
}

void TForm1::LoadInBackground(const std::string& fileName, LoadOptions options,
                              void (TForm1::*done)(const std::string&, const ModelHolder&,
                                                   std::exception_ptr)) {
  // Lets the load hear that the window is closing.
  options.Stop = jobs_.StopFlag();
  // Shared by both functions below: the job puts the model in, and done takes it out. When the
  // constructor throws, the holder stays empty and done gets the exception, so done looks at
  // failure before the model.
  auto model = std::make_shared<std::unique_ptr<TModeloSintetizadorBORX>>();
  jobs_.Start(
      [model, fileName, options] {
        *model = std::make_unique<TModeloSintetizadorBORX>(fileName, options);
        // The window takes every model it loads.
        (*model)->WriteCache();
      },
      [this, fileName, model, done](std::exception_ptr failure) {
        (this->*done)(fileName, model, failure);
      });
}

void TForm1::Compared(const std::string& fileName, const ModelHolder& model,
                      std::exception_ptr failure) {
  if (failure) {
    SetStatus(QStringLiteral("No se pudo abrir para comparar ") + Q(Printable(fileName)));
    // Shown while running_ is still true, so no other load can start behind the message.
    ShowFailure(failure);
  } else {
    // Moves the model out of the holder: the reference to the holder is const, the pointer inside
    // it is not.
    compared_.push_back({std::filesystem::path(fileName).stem().string(), std::move(*model)});
    std::vector<ModelView::ComparedModel> shown;
    for (const ComparedFile& c : compared_) shown.push_back({c.Stem, c.Model.get()});
    // Gets the whole list each time, not just the new model.
    View->SetCompared(shown);
    // The series shown, now compared.
    const int row = View->SeriesList->currentRow();
    if (Model != nullptr && row >= 0 && row < Model->SeriesCount)
      View->SelectSeries(View->ComparisonRow({Model->SeriesNames[row], false}));
    // The count includes the loaded model: two files opened beside it give 3.
    SetStatus(QStringLiteral("Abierto para comparar: ") + Q(Printable(fileName)) +
              QStringLiteral(" (%1 en la comparación; elija «⇄» en la lista de series)")
                  .arg(compared_.size() + (Model != nullptr ? 1 : 0)));
  }
  // Last, since it may start the next file, which needs this one already in the view.
  SetRunning(false);
}

void TForm1::WriteCharts() {
  if (running_ || Model == nullptr) return;
  SetRunning(true);
  // A new report tells its warnings anew, so the panel starts empty and takes the load's own back
  // from the model, which keeps them.
  Warnings->Clear();
  for (const LoadWarning& w : Model->Warnings()) Warnings->AddLoad(w);
  RememberSeries(View->SeriesList->currentRow());
  MakeFolderAndReport();
}

void TForm1::LoadFile(const std::string& fileName) {
  if (running_ || jobs_.Stopped()) return;
  SetRunning(true);
  Warnings->Clear();
  // Warnings folded away for the last model open again for this one.
  warningsFolded_ = false;
  LayOutView();
  const QString shown = Q(Printable(fileName));
  SetStatus(QStringLiteral("Cargando ") + shown + QStringLiteral("..."));
  // A percentage posted only when it changes: the reader reports far more often.
  auto last = std::make_shared<std::atomic<int>>(-1);
  LoadOptions options;
  options.Progress = [this, last, shown](int percent) {
    // The exchange stores the new value and returns the former in one step. Starting from -1, the
    // reports 0, 0, 1, 1 post twice, for 0 and for 1.
    if (last->exchange(percent) == percent) return;
    // Runs later, so running_ is looked at again then: once nothing runs, a late percentage does
    // not replace the closing status.
    jobs_.Post([this, shown, percent] {
      if (running_)
        SetStatus(QStringLiteral("Cargando ") + shown + QStringLiteral("... ") +
                  QString::number(percent) + QStringLiteral(" %"));
    });
  };
  LoadInBackground(fileName, std::move(options), &TForm1::Loaded);
}

void TForm1::Loaded(const std::string& fileName, const ModelHolder& model,
                    std::exception_ptr failure) {
  if (failure) {
    SetStatus(QStringLiteral("No se pudo cargar ") + Q(Printable(fileName)));
    SetRunning(false);
    ShowFailure(failure);
    return;
  }
  View->Clear();  // it shows the model about to be replaced
  Model = std::move(*model);
  // The box shows the name as given; the absolute path is what the recent models and the
  // remembered series go by.
  modelPath_ = Absolute(fileName);
  eArchi->setText(Q(fileName));
  settings_.SetValue(kModelFolderKey, Q(std::filesystem::path(modelPath_).parent_path().string()));
  // SeriesMemory drops the choices of models not in this list, so the model has to be on it for
  // its series to outlast the next model's.
  recent_.Add(Q(modelPath_));
  FillRecentMenu();
  for (const LoadWarning& w : Model->Warnings()) Warnings->AddLoad(w);
  LayOutView();
  View->SaveFolder = Report.Folder;
  // Read before the view shows its first series, which it remembers.
  const int remembered = series_.Remembered(modelPath_, *Model);
  View->SetModel(Model.get(), fileName);
  if (remembered >= 0) View->SelectSeries(remembered);
  // Calling it again for a series already remembered writes nothing, as the settings skip an equal
  // value.
  RememberSeries(View->SeriesList->currentRow());

  if (!WritesOnLoad()) {
    SetStatus(QStringLiteral("Modelo cargado sin escribir gráficos (Ver > Escribir los gráficos "
                             "al cargar); Archivo > Escribir los gráficos los escribe en ") +
              Q(Printable(Report.Folder)));
    // This path ends the job here; on the other, running_ stays raised from the load right through
    // the report.
    SetRunning(false);
    return;
  }
  MakeFolderAndReport();
}

void TForm1::MakeFolderAndReport() {
  // Empty when the folder is ready, otherwise the words of the error.
  const std::string problem = MakeOutputFolder(Report.Folder, Language::Spanish);
  if (!problem.empty()) {
    SetStatus(QStringLiteral("No se escribió ningún gráfico"));
    SetRunning(false);
    ShowError(Q(problem));
    return;
  }
  StartReport();
}

// What the report tells, posted to the window as it runs.
class TForm1::ReportHeard : public ReportListener {
 public:
  // Holds the form by reference; the report's job ends before the form does.
  ReportHeard(TForm1& form, int count) : form_(form), count_(count) {}
  void SeriesNext(int i, const std::string&) override {
    form_.jobs_.Post([&form = form_, i, count = count_] {
      // i counts from 0: the first of 12 series reads "1 de 12".
      if (form.running_)
        form.SetStatus(QStringLiteral("Escribiendo los gráficos de la serie ") +
                       QString::number(i + 1) + QStringLiteral(" de ") + QString::number(count) +
                       QStringLiteral("..."));
    });
  }
  void OutsideAxis(const std::string& series, const AxisWarning& w) override {
    // The series and the warning are copied into the post, since the report's own may be gone when
    // it runs.
    form_.jobs_.Post([&form = form_, series, w] { form.AddAxisWarning(series, w); });
  }
  void ThreadsShort(const ThreadShortfall& s) override {
    form_.jobs_.Post([&form = form_, s] { form.AddThreadWarning(s); });
  }

 private:
  TForm1& form_;
  const int count_;
};

void TForm1::StartReport() {
  SetStatus(QStringLiteral("Escribiendo los gráficos en ") + Q(Printable(Report.Folder)) +
            QStringLiteral("..."));
  const int count = Model->SeriesCount;
  auto heard = std::make_shared<ReportHeard>(*this, count);
  // The job works on a copy of Report, so a folder set meanwhile counts from the next report. It
  // reads Model in place, which LoadFile leaves alone while running_ is true; the shared heard
  // lives as long as the job.
  jobs_.Start(
      [this, settings = Report, heard] {
        RunSeriesReport(*Model, settings, *heard, {nullptr, jobs_.StopFlag()});
      },
      [this, count](std::exception_ptr stopped) { Reported(2 * count, stopped); });
}

void TForm1::AddThreadWarning(const ThreadShortfall& shortfall) {
  Warnings->AddThreads(shortfall);
  LayOutView();
  // The same text again, to bring the count, its link and the tooltip up to date.
  SetStatus(status_);
}

void TForm1::AddAxisWarning(const std::string& series, const AxisWarning& w) {
  Warnings->AddAxis(series, w);
  // After AddAxis, because the row's tooltip is read back from the panel.
  MarkSeries(series);
  LayOutView();
  SetStatus(status_);
}

// A series with a warning carries the warning sign in the list, and its
// warnings as the row's tooltip.
void TForm1::MarkSeries(const std::string& series) {
  // Goes on after a match, so series that share the name are all marked. Both bounds count: the
  // list may be shorter or longer than the model's series.
  for (int i = 0; i < Model->SeriesCount && i < View->SeriesList->count(); ++i) {
    if (Model->SeriesNames[i] != series) continue;
    QListWidgetItem* item = View->SeriesList->item(i);
    item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    item->setToolTip(Warnings->LinesOf(series).join('\n'));
  }
}

void TForm1::Reported(int charts, std::exception_ptr failure) {
  SetRunning(false);
  // After an error too, as some charts may have been written by then.
  btAbrirCarpeta->setEnabled(true);
  if (!failure) {
    SetStatus(ChartsWrittenText(charts, Report.Folder));
    return;
  }
  SetStatus(QStringLiteral("Los gráficos se detuvieron por un error; los escritos están en ") +
            Q(Printable(Report.Folder)));
  ShowFailure(failure);
}

// Throws the exception again to reach its message. failure must not be null, which the callers
// test first.
void TForm1::ShowFailure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    ShowError(Q(ErrorText(e)));
  }
}

}  // namespace borx
