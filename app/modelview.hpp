// The view of a loaded model in the window: its series, the two profile
// charts of the selected series exactly as their files have them (the same
// 1200 x 600 raster, scaled to fit), and the summary `info` prints.
#pragma once

#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <array>
#include <string>

#include "app/profilecharts.hpp"
#include "model/umodelosintborx.hpp"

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

  QListWidget* SeriesList;
  std::array<ChartImage*, kProfileCharts.size()> Charts{};
  QPlainTextEdit* Summary;

 private:
  void ShowSeries(int row);

  const TModeloSintetizadorBORX* model_ = nullptr;
};

}  // namespace borx
