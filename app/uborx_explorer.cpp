/*
 * Builds the main window and carries out its load action. A click runs btCargarBORXClick, which
 * gets a path from OpenDialog1, loads the model and hands it to the report; a std::exception
 * thrown on the way ends in the click handler, which shows its ErrorText through ShowError. Both
 * callbacks are looked up when called, so replacing them after construction takes effect.
 */
#include "app/uborx_explorer.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "app/messages.hpp"
#include "platform/workqueue.hpp"

namespace borx {

namespace {

// A busy cursor while the load action runs.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

std::string ErrorText(const std::exception& e) {
  const ErrorDescription d = Describe(e);
  std::string text = d.Message;
  // The file once: the missing file's message names it already.
  if (!d.File.empty() && (d.Line > 0 || text.find(d.File) == std::string::npos)) {
    text += "\n" + d.File;
    if (d.Line > 0) text += ", línea " + std::to_string(d.Line);
  }
  return text;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName("Form1");
  setWindowTitle("Form1");
  move(391, 227);
  resize(901, 513);

  btCargarBORX = new QPushButton("Cargar BORX", this);
  btCargarBORX->setObjectName("btCargarBORX");
  btCargarBORX->setGeometry(32, 24, 128, 32);

  eArchi = new QLineEdit(this);
  eArchi->setObjectName("eArchi");
  eArchi->setGeometry(32, 72, 781, 33);
  setTabOrder(btCargarBORX, eArchi);
  Report.Jobs = WorkQueue::Cores();

  OpenDialog1 = [this]() -> std::optional<std::string> {
    const QString path = QFileDialog::getOpenFileName(this);
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  };
  ShowError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };

  connect(btCargarBORX, &QPushButton::clicked, this, [this] {
    // The toolkit's error report: show the message, keep running.
    try {
      btCargarBORXClick();
    } catch (const std::exception& e) {
      ShowError(QString::fromStdString(ErrorText(e)));
    }
  });
}

TForm1::~TForm1() = default;

void TForm1::btCargarBORXClick() {
  const std::optional<std::string> fileName = OpenDialog1();
  if (!fileName) return;
  // Set only after the dialog has closed, so choosing a file keeps the normal cursor; unwinding
  // restores it before ShowError runs.
  BusyCursor busy;
  // Loaded into a local first: if the constructor throws, Model and the shown path stay as they
  // were.
  auto model = std::make_unique<TModeloSintetizadorBORX>(*fileName);
  Model = std::move(model);
  eArchi->setText(QString::fromStdString(*fileName));
  // An error from here leaves the new model and its path in place.
  RunSeriesReport(*Model, Report);
}

}  // namespace borx
