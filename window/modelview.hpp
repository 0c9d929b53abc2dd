// The view of a loaded model in the window: its series, the two profile
// charts of the selected series exactly as their files have them (the same
// 1200 x 600 raster, scaled to fit), and the summary `info` prints.
#pragma once

#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/umodelosintborx.hpp"
#include "report/profilecharts.hpp"
#include "report/profiles.hpp"

namespace borx {

// An image scaled smoothly to fit the widget with its aspect kept, centred;
// or a short text where there is no image.
class ChartImage : public QWidget {
 public:
  explicit ChartImage(QWidget* parent = nullptr);

  void SetImage(QImage image);
  void SetText(const QString& text);
  // The image as given (not scaled); null when a text is shown.
  const QImage& Image() const noexcept { return image_; }
  const QString& Text() const noexcept { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  QString text_;
  QPixmap scaled_;  // image_ at the size last painted
};

class ModelView : public QWidget {
 public:
  explicit ModelView(QWidget* parent = nullptr);

  // Shows the model read from path (not owned: it must stay alive until
  // the next SetModel or Clear) and selects its first series.
  void SetModel(const TModeloSintetizadorBORX* model, const std::string& path);
  void Clear();
  // Shows the charts of series row (0-based) and selects it in the list.
  void SelectSeries(int row);
  // The chart shown, as shown (fitted or not): the file of the chart in the
  // format of its extension (.jpg, .png, .svg, .pdf), written safely.
  // Raises when nothing is shown, for another extension and when the file
  // cannot be written.
  void SaveChart(ProfileChart which, const std::string& fileName);

  QListWidget* SeriesList;
  std::array<ChartImage*, kProfileCharts.size()> Charts{};
  QPlainTextEdit* Summary;
  // Draws the y axes fitted to the data: the view and what SaveChart saves,
  // never the files of the load action.
  QCheckBox* FitAxes;
  // "Guardar como...": a menu of the two charts, each asking for a file.
  QPushButton* SaveAs;
  QMenu* SaveMenu;

  // The save dialog: the chosen file (UTF-8) for the chart, or nothing.
  // Tests replace it.
  std::function<std::optional<std::string>(ProfileChart)> SaveDialog;
  // Shows an error of SaveAs.
  std::function<void(const QString&)> ShowError;
  // Hears each chart SaveAs wrote, and its file.
  std::function<void(ProfileChart, const std::string&)> Saved;
  // The folder the save dialog starts in.
  std::string SaveFolder;

 private:
  void ShowSeries(int row);
  // Draws the shown series' charts again (after FitAxes changed).
  void Redraw();
  std::unique_ptr<TGrafico> Chart(ProfileChart which) const;
  // The parts of the view: SaveAs and its menu, and where each part goes.
  void MakeSaveMenu();
  void LayOut(QLayout* charts);
  // The file dialog of SaveDialog, with one filter per image format.
  std::optional<std::string> AskForFile(ProfileChart which);

  const TModeloSintetizadorBORX* model_ = nullptr;
  int row_ = -1;
  std::unique_ptr<ProfileStatistics> stats_;  // of series row_, when it has any
};

}  // namespace borx
