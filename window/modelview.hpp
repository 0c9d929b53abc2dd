// The view of a loaded model in the window: its series, the two profile
// charts of the selected series drawn for the screen (chartview.hpp), and
// the summary `info` prints.
#pragma once

#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/umodelosintborx.hpp"
#include "profiles/profilecharts.hpp"
#include "profiles/profiles.hpp"
#include "report/chartformats.hpp"
#include "window/chartview.hpp"

namespace borx {

// Where the parts of a view of the size go: the two charts, each 2:1 and
// as large as the view allows, side by side or one above the other,
// whichever makes them larger; side by side in a view higher than the first
// size's they grow taller, down to 3:2, by two thirds of that extra height;
// below them the rest of the view, at least belowHeight high, for the
// series list and the summary.
struct ViewParts {
  std::array<QRect, kProfileCharts.size()> Charts;
  QRect Below;
};
ViewParts ArrangeView(QSize size, int belowHeight);

class ModelView : public QWidget {
 public:
  explicit ModelView(QWidget* parent = nullptr);

  // Shows the model read from path (not owned: it must stay alive until
  // the next SetModel or Clear) and selects its first series.
  void SetModel(const TModeloSintetizadorBORX* model, const std::string& path);
  void Clear();
  // Shows the charts of series row (0-based) and selects it in the list.
  void SelectSeries(int row);
  // The chart shown (fitted or not) as its file has it, 1200 x 600
  // whatever the view's size: the file in the format of its extension
  // (.jpg, .png, .svg, .pdf, or .csv for its numbers), written safely.
  // Raises when nothing is shown, for another extension and when the file
  // cannot be written.
  void SaveChart(ProfileChart which, const std::string& fileName);
  // The same chart's 1200 x 600 image, on the clipboard.
  void CopyChart(ProfileChart which);

  QListWidget* SeriesList;
  std::array<ChartView*, kProfileCharts.size()> Charts{};
  QPlainTextEdit* Summary;
  // Draws the y axes fitted to the data: the view and what SaveChart saves,
  // never the files of the load action.
  QCheckBox* FitAxes;
  // "Guardar como...": a menu of the two charts, each asking for a file.
  QPushButton* SaveAs;
  QMenu* SaveMenu;

  // The save dialogs, of the chart (an image first) and of its numbers
  // (CSV first): the chosen file (UTF-8), or nothing. A name typed without
  // an extension gets the chosen format's, and a file of that name is
  // replaced only once the dialog has asked. Tests replace them.
  using FileDialog = std::function<std::optional<std::string>(ProfileChart)>;
  FileDialog SaveDialog;
  FileDialog SaveNumbersDialog;
  // Shows an error of SaveAs.
  std::function<void(const QString&)> ShowError;
  // Hears each chart SaveAs wrote, and its file.
  std::function<void(ProfileChart, const std::string&)> Saved;
  // The folder the save dialog starts in.
  std::string SaveFolder;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowSeries(int row);
  // Draws the shown series' charts again (after FitAxes changed).
  void Redraw();
  std::unique_ptr<TGrafico> Chart(ProfileChart which) const;
  // The parts of the view: SaveAs and its menu, the charts' menus, the
  // part below the charts, and where each part goes.
  void MakeSaveMenu();
  void ConnectChartMenu(ChartView* chart);
  QWidget* MakeBelow();
  void PlaceParts();
  // Runs a save or copy, showing its error.
  void Try(const std::function<void()>& action);
  // Saves the chart in the file the dialog asks for, if any.
  void SaveAsked(ProfileChart which, const FileDialog& dialog);
  // The file dialog of every save, with one filter per format, that of the
  // format given first.
  std::optional<std::string> AskForFile(ProfileChart which, OutputFormat first);

  QWidget* below_;
  const TModeloSintetizadorBORX* model_ = nullptr;
  int row_ = -1;
  std::unique_ptr<ProfileStatistics> stats_;  // of series row_, when it has any
};

}  // namespace borx
