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
#include <QSplitter>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "profiles/comparison.hpp"
#include "profiles/profilecharts.hpp"
#include "profiles/profiles.hpp"
#include "report/chartformats.hpp"
#include "window/chartview.hpp"
#include "window/pointdetail.hpp"

namespace borx {

// The part of the charts' box that what lies behind a point takes beside
// them (a third of its width), and the rest, for the charts.
struct ChartsAndDetail {
  QRect Charts, Detail;
};
ChartsAndDetail SplitForDetail(QSize size);

// Where the two charts go in a box of the size: side by side or one above
// the other, whichever makes them larger, each from 3:2 to 3:1 and as large
// as the box allows, centred across and from the top down.
std::array<QRect, kProfileCharts.size()> ArrangeCharts(QSize size);
// The height the charts of ArrangeCharts use in a box of the size.
int ChartsHeight(QSize size);

// How the view's height goes to the charts and to the part below them (the
// series list and the summary): the part below gets the height wanted for
// it (the first size's unless the user moved the split), the charts the
// rest, and the part below what the charts cannot use; but the charts get
// at least chartsAtLeast, and the part below folds (0) when less than
// belowAtLeast would be left to it. Gives the part below's height.
int BelowHeight(QSize view, int wanted, int belowAtLeast, int chartsAtLeast, int handle);

class ModelView : public QWidget {
 public:
  explicit ModelView(QWidget* parent = nullptr);

  // Shows the model read from path (not owned: it must stay alive until
  // the next SetModel or Clear) and selects its first series.
  void SetModel(const TModeloSintetizadorBORX* model, const std::string& path);
  void Clear();

  // Models opened for comparison (#59), beside the one shown, each with its
  // file stem (UTF-8); not owned, as SetModel's. With any, the series list
  // offers below the series, for each series name and each kind of series
  // (its mark, "KTM_", "TMP_", "VIENTO_"), the comparison of every model's
  // profiles: the shown model first, then these in order.
  struct ComparedModel {
    std::string Stem;
    const TModeloSintetizadorBORX* Model = nullptr;
  };
  void SetCompared(std::vector<ComparedModel> models);
  // The rows of the list that compare: what each compares.
  int ComparisonRow(const ComparedSeries& compared) const;
  // Whether the charts shown compare models.
  bool Comparing() const noexcept { return compareRow_ >= 0; }
  // Shows the charts of series row (0-based) and selects it in the list.
  void SelectSeries(int row);
  // The chart shown (fitted or not) as its file has it, 1200 x 600
  // whatever the view's size: the file in the format of its extension
  // (.jpg, .png, .svg, .pdf, or .csv for its numbers), written safely.
  // Raises when nothing is shown, for another extension and when the file
  // cannot be written.
  void SaveChart(ProfileChart which, const std::string& fileName);
  // The height the charts get at least, whatever the part below wants
  // (the window asks for half its client area's).
  void SetChartsAtLeast(int height);
  // The part below the charts: the height the user gave it by moving the
  // split (0 folded), or -1 for the first size's; heard when the user
  // moves the split.
  int WantedBelowHeight() const noexcept { return wantedBelow_; }
  void SetWantedBelowHeight(int height);
  std::function<void(int)> BelowHeightMoved;
  // Whether the series list and the summary are folded away.
  bool BelowFolded() const;
  // The same chart's 1200 x 600 image, on the clipboard.
  void CopyChart(ProfileChart which);

  QListWidget* SeriesList;
  std::array<ChartView*, kProfileCharts.size()> Charts{};
  QPlainTextEdit* Summary;
  // What lies behind the point last clicked on a chart, beside the charts;
  // hidden until a click, closed by its button or Escape, and cleared with
  // the series shown.
  PointDetailView* Detail;
  QPushButton* CloseDetail;
  // Draws the y axes fitted to the data: the view and what SaveChart saves,
  // never the files of the load action.
  QCheckBox* FitAxes;
  // Draws the compared models' 20 % and 80 % values too.
  QCheckBox* CompareExceedance;
  // "Guardar como...": a menu of the two charts, each asking for a file.
  QPushButton* SaveAs;
  QMenu* SaveMenu;
  // Between the charts and the part below: the user moves it, and folds
  // the part below by moving it to the bottom.
  QSplitter* Split;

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
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowSeries(int row);
  void ShowComparison(int index);
  // The comparison rows of the list, for the models shown.
  void ListComparisons();
  // The models a comparison takes: the one shown first, then the others.
  std::vector<ComparedModel> ModelsCompared() const;
  // Something is shown that a save, a copy or a redraw can take.
  bool HasChart() const noexcept { return stats_ || !compareLines_.empty(); }
  SeriesKind ShownKind() const;
  // Shows what lies behind point index of the chart, or hides it.
  void ShowDetail(ProfileChart which, int index);
  void HideDetail();
  void PlaceCharts();
  // Draws the shown series' charts again (after FitAxes changed).
  void Redraw();
  // The chart as shown: zoomed, its y axis fitted when asked.
  std::unique_ptr<TGrafico> Chart(ProfileChart which) const;
  ChartView& ViewOf(ProfileChart which) const;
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

  // The first size's height of the part below.
  int FirstBelowHeight() const;

  QWidget* charts_;
  QWidget* below_;
  int wantedBelow_ = -1;
  int chartsAtLeast_ = 0;
  const TModeloSintetizadorBORX* model_ = nullptr;
  int row_ = -1;
  std::unique_ptr<ProfileStatistics> stats_;  // of series row_, when it has any
  std::string summary_;                       // of the model shown
  std::string stem_;                          // of its file, UTF-8
  std::vector<ComparedModel> compared_;
  std::vector<ComparedSeries> comparisons_;  // a row each, after the series
  int compareRow_ = -1;                      // of comparisons_, when one is shown
  // The comparison shown: the statistics of each model's series, and its
  // lines, each model's stem (Windows-1252) with those statistics.
  std::vector<std::unique_ptr<ProfileStatistics>> compareStats_;
  std::vector<ComparedProfiles> compareLines_;
};

}  // namespace borx
