// The main window: one button that loads a model file and writes the
// profile charts of every series, and below it a view of the loaded model,
// the load's warnings and a status line that says what was written where;
// above them a menu bar.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "report/report.hpp"
#include "window/helpwindow.hpp"
#include "window/jobs.hpp"
#include "window/menus.hpp"
#include "window/modelview.hpp"
#include "window/placement.hpp"
#include "window/seriesmemory.hpp"
#include "window/settingsfile.hpp"
#include "window/warningspanel.hpp"

namespace borx {

class TForm1 : public QMainWindow {
 public:
  // settingsFile: where the output folder, the recent models, the window's
  // geometry and the view's choices are remembered (settingsfile.hpp);
  // empty for the user's own settings. When it is neither a regular file
  // nor a link to one, the window starts with the default settings, saves
  // none and says so in the status line.
  explicit TForm1(QWidget* parent = nullptr, const std::string& settingsFile = {});
  // Stops a load or report still running and waits for it: a report ends
  // after the file it is putting in place, a load (a FIFO's too) at once.
  ~TForm1() override;

  // The documented client area of 901 x 513 below the menu bar, parent of
  // the documented components.
  QWidget* Client;
  QPushButton* btCargarBORX;
  QLineEdit* eArchi;
  ModelView* View;
  // Every warning of the last load and its report, one a line; hidden when
  // there is none.
  WarningsPanel* Warnings;
  // The status line: what the last load wrote where and how many warnings
  // it had, or the progress of the load running; and, once the settings
  // could not be saved, that they are not. The count of warnings opens
  // their panel, and folds it.
  QLabel* StatusLine;
  // The status line's text as it reads.
  const QString& StatusText() const noexcept { return statusText_; }
  // Folds the warnings panel away or opens it; each load opens it.
  void FoldWarnings(bool folded);
  bool WarningsFolded() const noexcept { return warningsFolded_; }
  // Opens the output folder in the desktop's file manager.
  QPushButton* btAbrirCarpeta;
  // Chooses another output folder.
  QPushButton* btCarpeta;
  MainMenus Menus;
  // The command line's usage, shown in the help.
  QString CommandLineUsage;

  // The open-file dialog: the chosen full path, or nothing when cancelled.
  // Tests replace it.
  std::function<std::optional<std::string>()> OpenDialog1;
  // The dialog of the models to compare: the chosen files, none when
  // cancelled. Tests replace it.
  std::function<std::vector<std::string>()> CompareDialog;
  // The folder dialog of btCarpeta, the same way.
  std::function<std::optional<std::string>()> ChooseFolder;
  // Shows a folder in the desktop's file manager: false when nothing could.
  // Where the desktop's opener runs as a program (FolderOpener), its exit
  // status says later whether it could; a failure then goes to the status
  // line as a false would.
  std::function<bool(const std::string&)> OpenFolder;
  QString FolderOpener = QStringLiteral("xdg-open");
  // Shows an error that left the load action; the program keeps running.
  std::function<void(const QString&)> ShowError;
  // Shows the about box's text.
  std::function<void(const QString&)> ShowAbout;
  // What the report writes where; Report.Folder is remembered when chosen
  // with btCarpeta. Its files keep the documented axes (FitAxes stays
  // false): the view fits its own, and the warnings say what the files hide.
  ReportSettings Report;

  // The load action: ask for a file, then LoadFile.
  void btCargarBORXClick();
  // The load action without the dialog (a model given on the command line,
  // dropped on the window, typed into eArchi or chosen among the recent
  // ones): load the model, show its path, write the charts of every series.
  // The load and the report run off this thread; the call returns at once.
  // Ignored while a load runs.
  void LoadFile(const std::string& fileName);
  // Opens models to compare with the one shown (#59): each loaded by the
  // model's constructor, in order, after what runs now; it writes no chart
  // file and leaves the model shown, its path and the recent models as
  // they are. The call returns at once.
  void CompareFiles(const std::vector<std::string>& fileNames);
  // The models opened for comparison, in order.
  std::vector<const TModeloSintetizadorBORX*> ComparedModels() const;
  void CloseCompared();
  // Whether a load writes the report into the output folder (the
  // default), or only shows the model (#59); remembered.
  bool WritesOnLoad() const;
  // Writes the report of the model shown into the output folder, with the
  // files and messages of a load's.
  void WriteCharts();
  // Whether a load or its report is still running.
  bool LoadRunning() const noexcept { return running_; }
  // Sets the output folder (a trailing separator is added) and remembers it.
  void SetOutputFolder(const std::string& folder);
  // The help window (F1), opened or raised.
  void ShowHelp();
  // The keys the status line and the help name, as the menus name them.
  HelpKeys Keys() const;

  // The model of the most recent successful load, or nullptr.
  const TModeloSintetizadorBORX* LoadedModel() const noexcept { return Model.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  class ReportHeard;
  using ModelHolder = std::shared_ptr<std::unique_ptr<TModeloSintetizadorBORX>>;

  void MakeComponents();
  void LayOutView();
  // The dialogs and the error box (tests replace them), and what each
  // button, menu entry and the path box do.
  void MakeDialogs();
  void ConnectButtons();
  void ConnectMenus();
  void ConnectView();
  // The load action as the button and its menu entry run it: an error is
  // shown, the program keeps running.
  void RunLoadAction();
  void FillRecentMenu();
  void OpenRecent(const QString& path);
  void OpenOutputFolder();
  // Says in the status line that no program could open the folder.
  void FolderNotOpened(const std::string& folder);
  // The series shown of the loaded model: its warnings marked, and it
  // remembered for the model.
  void RememberSeries(int row);
  void Loaded(const std::string& fileName, const ModelHolder& model, std::exception_ptr failure);
  // Loads the model off this thread (its cache written, as for every model
  // the window takes), then done on this thread with it or its failure.
  void LoadInBackground(const std::string& fileName, LoadOptions options,
                        void (TForm1::*done)(const std::string&, const ModelHolder&,
                                             std::exception_ptr));
  void StartReport();
  // The output folder made, then the report; or the failure said.
  void MakeFolderAndReport();
  // The next model asked for comparison, when nothing runs.
  void CompareNext();
  void Compared(const std::string& fileName, const ModelHolder& model, std::exception_ptr failure);
  void Reported(int charts, std::exception_ptr failure);
  void SetRunning(bool running);
  void SetStatus(const QString& text);
  // That the settings are not saved, and why: said once in the status line,
  // then noted after each status of the run.
  void SettingsUnsaved(const QString& why);
  void AddAxisWarning(const std::string& series, const AxisWarning& warning);
  // That fewer threads than asked for could be started (reason UTF-8).
  void AddThreadWarning(const ThreadShortfall& shortfall);
  void MarkSeries(const std::string& series);
  void ShowFailure(std::exception_ptr failure);

  std::unique_ptr<TModeloSintetizadorBORX> Model;
  struct ComparedFile {
    std::string Stem;  // UTF-8
    std::unique_ptr<TModeloSintetizadorBORX> Model;
  };
  std::vector<ComparedFile> compared_;
  std::vector<std::string> toCompare_;
  std::string modelPath_;  // absolute, as remembered
  SettingsFile settings_;
  RecentModels recent_;
  WindowPlacement placement_;
  SeriesMemory series_;
  QPointer<HelpWindow> help_;
  bool running_ = false;
  QString status_;
  QString statusText_;
  bool warningsFolded_ = false;
  QString settingsNote_;
  // The load and the report. Stopped when the window closes: their results
  // are dropped (a message box after the close would keep the process
  // alive). Waited for before the members they use go, hence last.
  JobRunner jobs_;
};

// The text a person sees for an error: its message and, for an error in a
// file, the file (and line) on a second line; UTF-8, in Spanish.
std::string ErrorText(const std::exception& e);

// "6 gráficos escritos en FOLDER" ("1 gráfico escrito en ..." for one).
QString ChartsWrittenText(int charts, const std::string& folder);

}  // namespace borx
