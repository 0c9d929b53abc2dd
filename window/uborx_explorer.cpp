#include "window/uborx_explorer.hpp"

#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <filesystem>

#include "platform/cp1252.hpp"
#include "platform/formatsettings.hpp"
#include "platform/workqueue.hpp"
#include "report/messages.hpp"
#include "reportfiles/outputfolder.hpp"

namespace borx {

namespace {

// The documented components end at y = 105; the view starts below them.
constexpr int kMargin = 32;
constexpr int kViewTop = 113;
constexpr int kStatusHeight = 32;
constexpr int kGap = 8;

const char* const kOutputFolderKey = "outputFolder";
const char* const kModelFolderKey = "modelFolder";

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::unique_ptr<QSettings> UserSettings() {
  return std::make_unique<QSettings>("borx-explorer", "borx-explorer");
}

}  // namespace

std::string ErrorText(const std::exception& e) {
  const ErrorDescription d = Describe(e);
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

TForm1::TForm1(QWidget* parent, std::unique_ptr<QSettings> settings)
    : QWidget(parent), settings_(settings ? std::move(settings) : UserSettings()) {
  setObjectName("Form1");
  setWindowTitle("Form1");
  move(391, 227);
  resize(901, 513);
  setAcceptDrops(true);

  btCargarBORX = new QPushButton("Cargar BORX", this);
  btCargarBORX->setObjectName("btCargarBORX");
  btCargarBORX->setGeometry(32, 24, 128, 32);

  eArchi = new QLineEdit(this);
  eArchi->setObjectName("eArchi");
  eArchi->setGeometry(32, 72, 781, 33);
  setTabOrder(btCargarBORX, eArchi);

  View = new ModelView(this);
  StatusLine = new QLabel(this);
  StatusLine->setObjectName("StatusLine");
  StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A warning or two after the text: on a second line rather than cut off.
  StatusLine->setWordWrap(true);
  btAbrirCarpeta = new QPushButton(QStringLiteral("Abrir carpeta"), this);
  btAbrirCarpeta->setObjectName("btAbrirCarpeta");
  btAbrirCarpeta->setEnabled(false);
  btCarpeta = new QPushButton(QStringLiteral("Carpeta de salida..."), this);
  btCarpeta->setObjectName("btCarpeta");
  LayOutView();

  Report.Jobs = WorkQueue::Cores();
  const QString remembered = settings_->value(kOutputFolderKey).toString();
  if (!remembered.isEmpty()) Report.Folder = WithSeparator(remembered.toStdString());
  SetStatus(QStringLiteral("Carpeta de salida: ") + Q(Printable(Report.Folder)));
  MakeDialogs();
  ConnectButtons();
}

void TForm1::MakeDialogs() {
  OpenDialog1 = [this]() -> std::optional<std::string> {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Cargar BORX"), settings_->value(kModelFolderKey).toString(),
        QStringLiteral("Modelos BORX (*.txt);;Todos los archivos (*)"));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  };
  ChooseFolder = [this]() -> std::optional<std::string> {
    const QString path = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Carpeta de salida"), Q(Report.Folder));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  };
  OpenFolder = [](const std::string& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(folder)));
  };
  ShowError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
  View->ShowError = [this](const QString& text) { ShowError(text); };
  View->SaveFolder = Report.Folder;
}

void TForm1::ConnectButtons() {
  connect(btCargarBORX, &QPushButton::clicked, this, [this] {
    // The toolkit's error report: show the message, keep running.
    try {
      btCargarBORXClick();
    } catch (const std::exception& e) {
      ShowError(Q(ErrorText(e)));
    }
  });
  connect(btAbrirCarpeta, &QPushButton::clicked, this, [this] { OpenFolder(Report.Folder); });
  connect(btCarpeta, &QPushButton::clicked, this, [this] {
    if (const std::optional<std::string> folder = ChooseFolder()) SetOutputFolder(*folder);
  });
}

TForm1::~TForm1() {
  if (worker_.joinable()) worker_.join();
}

void TForm1::LayOutView() {
  const int w = width(), h = height();
  const int statusTop = h - kGap - kStatusHeight;
  const int right = w - kMargin;
  btCarpeta->setGeometry(right - 150, statusTop, 150, kStatusHeight);
  btAbrirCarpeta->setGeometry(right - 150 - kGap - 120, statusTop, 120, kStatusHeight);
  StatusLine->setGeometry(kMargin, statusTop, std::max(0, btAbrirCarpeta->x() - kGap - kMargin),
                          kStatusHeight);
  View->setGeometry(kMargin, kViewTop, std::max(0, w - 2 * kMargin),
                    std::max(0, statusTop - kGap - kViewTop));
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOutView();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!placed_) {
    placed_ = true;
    FitOnScreen();
  }
}

// The documented position may put part of the window off a small screen:
// move it (keeping its size) until it fits.
void TForm1::FitOnScreen() {
  const QScreen* s = screen();
  if (s == nullptr) return;
  const QRect screenArea = s->availableGeometry();
  const QRect frame = frameGeometry();
  const int x =
      std::max(screenArea.left(), std::min(frame.left(), screenArea.right() + 1 - frame.width()));
  const int y =
      std::max(screenArea.top(), std::min(frame.top(), screenArea.bottom() + 1 - frame.height()));
  if (x != frame.left() || y != frame.top()) move(x, y);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!running_ && !urls.isEmpty() && urls.first().isLocalFile()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (running_ || urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  LoadFile(urls.first().toLocalFile().toStdString());
}

void TForm1::SetOutputFolder(const std::string& folder) {
  Report.Folder = WithSeparator(folder);
  settings_->setValue(kOutputFolderKey, Q(Report.Folder));
  settings_->sync();
  if (!running_) SetStatus(QStringLiteral("Carpeta de salida: ") + Q(Printable(Report.Folder)));
}

void TForm1::SetStatus(const QString& text) {
  status_ = text;
  const QString shown = warnings_.isEmpty() ? status_ : status_ + QStringLiteral(" · ") + warnings_;
  StatusLine->setText(shown);
  StatusLine->setToolTip(shown);
}

void TForm1::AddWarning(const QString& text) {
  if (!warnings_.isEmpty()) warnings_ += QStringLiteral(" · ");
  warnings_ += text;
  SetStatus(status_);
}

void TForm1::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void TForm1::StartWorker(std::function<void()> job) {
  if (worker_.joinable()) worker_.join();
  // The worker formats numbers as this thread does.
  const std::string failed = StartThread(worker_, [job, format = CurrentFormat()] {
    CurrentFormat() = format;
    job();
  });
  if (failed.empty()) return;
  // Without a thread the job runs here, the window waiting for it.
  AddWarning(QStringLiteral("aviso: ") + Q(Printable(ThreadShortfallText(0, 1, failed))));
  job();
}

void TForm1::btCargarBORXClick() {
  if (running_) return;
  const std::optional<std::string> fileName = OpenDialog1();
  if (!fileName) return;
  LoadFile(*fileName);
}

void TForm1::LoadFile(const std::string& fileName) {
  if (running_) return;
  running_ = true;
  btCargarBORX->setEnabled(false);
  btCarpeta->setEnabled(false);
  warnings_.clear();
  const QString shown = Q(Printable(fileName));
  SetStatus(QStringLiteral("Cargando ") + shown + QStringLiteral("..."));
  // A percentage posted only when it changes: the reader reports far more often.
  auto last = std::make_shared<std::atomic<int>>(-1);
  LoadOptions options;
  options.Progress = [this, last, shown](int percent) {
    if (last->exchange(percent) == percent) return;
    Post([this, shown, percent] {
      if (running_)
        SetStatus(QStringLiteral("Cargando ") + shown + QStringLiteral("... ") +
                  QString::number(percent) + QStringLiteral(" %"));
    });
  };
  StartWorker([this, fileName, options] {
    auto model = std::make_shared<std::unique_ptr<TModeloSintetizadorBORX>>();
    std::exception_ptr failure;
    try {
      *model = std::make_unique<TModeloSintetizadorBORX>(fileName, options);
    } catch (...) {
      failure = std::current_exception();
    }
    Post([this, fileName, model, failure] { Loaded(fileName, model, failure); });
  });
}

void TForm1::Loaded(const std::string& fileName, const ModelHolder& model,
                    std::exception_ptr failure) {
  if (failure) {
    SetStatus(QStringLiteral("No se pudo cargar ") + Q(Printable(fileName)));
    EndLoad();
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      ShowError(Q(ErrorText(e)));
    }
    return;
  }
  View->Clear();  // it shows the model about to be replaced
  Model = std::move(*model);
  eArchi->setText(Q(fileName));
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(fileName, ec);
  if (!ec) settings_->setValue(kModelFolderKey, Q(absolute.parent_path().string()));
  for (const LoadWarning& w : Model->Warnings())
    AddWarning(QStringLiteral("aviso: ") + Q(WarningText(w)));
  View->SaveFolder = Report.Folder;
  View->SetModel(Model.get(), fileName);

  const std::string problem = MakeOutputFolder(Report.Folder);
  if (!problem.empty()) {
    SetStatus(QStringLiteral("No se escribió ningún gráfico"));
    EndLoad();
    ShowError(Q(problem));
    return;
  }
  SetStatus(QStringLiteral("Escribiendo los gráficos en ") + Q(Printable(Report.Folder)) +
            QStringLiteral("..."));
  ReportOptions options = Report;
  // The files keep the documented axes; what they hide is said here.
  options.FitAxes = false;
  options.Warning = [this](const std::string& series, const std::string& text) {
    Post([this, series, text] {
      AddWarning(QStringLiteral("aviso: serie ") + Q(PrintableName(series)) + QStringLiteral(": ") +
                 Q(text));
    });
  };
  options.ThreadWarning = [this](const std::string& text) {
    Post([this, text] { AddWarning(QStringLiteral("aviso: ") + Q(Printable(text))); });
  };
  const int count = Model->SeriesCount;
  options.Progress = [this, count](int i, const std::string&) {
    Post([this, i, count] {
      if (running_)
        SetStatus(QStringLiteral("Escribiendo los gráficos de la serie ") + QString::number(i + 1) +
                  QStringLiteral(" de ") + QString::number(count) + QStringLiteral("..."));
    });
  };
  StartWorker([this, options, count] {
    std::exception_ptr stopped;
    try {
      RunSeriesReport(*Model, options);
    } catch (...) {
      stopped = std::current_exception();
    }
    Post([this, count, stopped] { Reported(2 * count, stopped); });
  });
}

void TForm1::Reported(int charts, std::exception_ptr failure) {
  EndLoad();
  if (!failure) {
    SetStatus(ChartsWrittenText(charts, Report.Folder));
    btAbrirCarpeta->setEnabled(true);
    return;
  }
  SetStatus(QStringLiteral("Los gráficos se detuvieron por un error; los escritos están en ") +
            Q(Printable(Report.Folder)));
  btAbrirCarpeta->setEnabled(true);
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    ShowError(Q(ErrorText(e)));
  }
}

void TForm1::EndLoad() {
  running_ = false;
  btCargarBORX->setEnabled(true);
  btCarpeta->setEnabled(true);
}

}  // namespace borx
