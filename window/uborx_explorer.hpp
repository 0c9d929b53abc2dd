// The main window: one button that loads a model file and writes the
// profile charts of every series, and below it a view of the loaded model
// and a status line that says what was written where.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "model/umodelosintborx.hpp"
#include "reportfiles/report.hpp"
#include "window/modelview.hpp"

namespace borx {

class TForm1 : public QWidget {
 public:
  // settings: where the output folder and the last model's folder are
  // remembered; nullptr for the user's own settings.
  explicit TForm1(QWidget* parent = nullptr, std::unique_ptr<QSettings> settings = nullptr);
  // Waits for a load or report still running.
  ~TForm1() override;

  QPushButton* btCargarBORX;
  QLineEdit* eArchi;
  ModelView* View;
  // The status line: what the last load wrote where, its warnings, or the
  // progress of the load running.
  QLabel* StatusLine;
  // Opens the output folder in the desktop's file manager.
  QPushButton* btAbrirCarpeta;
  // Chooses another output folder.
  QPushButton* btCarpeta;

  // The open-file dialog: the chosen full path, or nothing when cancelled.
  // Tests replace it.
  std::function<std::optional<std::string>()> OpenDialog1;
  // The folder dialog of btCarpeta, the same way.
  std::function<std::optional<std::string>()> ChooseFolder;
  // Shows a folder in the desktop's file manager.
  std::function<void(const std::string&)> OpenFolder;
  // Shows an error that left the load action; the program keeps running.
  std::function<void(const QString&)> ShowError;
  // Where the report writes its files; Report.Folder is remembered when
  // chosen with btCarpeta.
  ReportOptions Report;

  // The load action: ask for a file, then LoadFile.
  void btCargarBORXClick();
  // The load action without the dialog (a model given on the command line
  // or dropped on the window): load the model, show its path, write the
  // charts of every series. The load and the report run off this thread;
  // the call returns at once. Ignored while a load runs.
  void LoadFile(const std::string& fileName);
  // Whether a load or its report is still running.
  bool LoadRunning() const noexcept { return running_; }
  // Sets the output folder (a trailing separator is added) and remembers it.
  void SetOutputFolder(const std::string& folder);

  // The model of the most recent successful load, or nullptr.
  const TModeloSintetizadorBORX* LoadedModel() const noexcept { return Model.get(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  using ModelHolder = std::shared_ptr<std::unique_ptr<TModeloSintetizadorBORX>>;

  void LayOutView();
  // The dialogs and the error box (tests replace them), and what each
  // button does.
  void MakeDialogs();
  void ConnectButtons();
  void FitOnScreen();
  // Runs fn on this window's thread, from any thread.
  void Post(std::function<void()> fn);
  void StartWorker(std::function<void()> job);
  void Loaded(const std::string& fileName, const ModelHolder& model, std::exception_ptr failure);
  void Reported(int charts, std::exception_ptr failure);
  void EndLoad();
  void SetStatus(const QString& text);
  // Adds to what the status line shows after its text.
  void AddWarning(const QString& text);

  std::unique_ptr<TModeloSintetizadorBORX> Model;
  std::unique_ptr<QSettings> settings_;
  std::thread worker_;
  bool running_ = false;
  bool placed_ = false;
  QString status_;
  QString warnings_;
};

// The text a person sees for an error: its message and, for an error in a
// file, the file (and line) on a second line; UTF-8.
std::string ErrorText(const std::exception& e);

// "6 gráficos escritos en FOLDER" ("1 gráfico escrito en ..." for one).
QString ChartsWrittenText(int charts, const std::string& folder);

}  // namespace borx
