/*
 * Shows a model as a summary, a list of series and two chart images. SetModel fills the summary
 * and the list, then selects the first row; a change of row reaches ShowSeries, which computes the
 * statistics, renders both charts and hands them to the ChartImage widgets, which scale them when
 * painting. The model is only borrowed through model_, so Clear or SetModel must run before its
 * owner destroys it.
 */
#include "app/modelview.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <sstream>

#include "app/messages.hpp"
#include "app/profiles.hpp"
#include "app/summary.hpp"
#include "chart/jpegexport.hpp"

namespace borx {

ChartImage::ChartImage(QWidget* parent) : QWidget(parent) {
  setMinimumSize(120, 60);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ChartImage::SetImage(QImage image) {
  image_ = std::move(image);
  text_.clear();
  // paintEvent compares sizes only, so without this a new image of the same size would leave the
  // old one on screen.
  scaled_ = QPixmap();
  update();
}

void ChartImage::SetText(const QString& text) {
  image_ = QImage();
  text_ = text;
  scaled_ = QPixmap();
  update();
}

void ChartImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (image_.isNull()) {
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text_);
    return;
  }
  // A 1200 x 600 image in a 500 x 400 widget fits as 500 x 250 and is drawn at x 0, y 75.
  const QSize fit = image_.size().scaled(size(), Qt::KeepAspectRatio);
  if (fit.isEmpty()) return;
  // Scaled once per size, not on every repaint.
  if (scaled_.size() != fit)
    scaled_ =
        QPixmap::fromImage(image_.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  p.drawPixmap((width() - fit.width()) / 2, (height() - fit.height()) / 2, scaled_);
}

ModelView::ModelView(QWidget* parent) : QWidget(parent) {
  setObjectName("ModelView");
  SeriesList = new QListWidget(this);
  SeriesList->setObjectName("SeriesList");
  Summary = new QPlainTextEdit(this);
  Summary->setObjectName("Summary");
  Summary->setReadOnly(true);
  Summary->setLineWrapMode(QPlainTextEdit::NoWrap);
  Summary->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* charts = new QHBoxLayout;
  charts->setContentsMargins(0, 0, 0, 0);
  for (std::size_t i = 0; i < Charts.size(); ++i) {
    Charts[i] = new ChartImage(this);
    Charts[i]->setObjectName(i == 0 ? "SeasonalChart" : "AnnualChart");
    charts->addWidget(Charts[i]);
  }
  auto* below = new QHBoxLayout;
  below->setContentsMargins(0, 0, 0, 0);
  below->addWidget(SeriesList, 1);
  below->addWidget(Summary, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The charts take most of the height: they are what the view is for.
  layout->addLayout(charts, 3);
  layout->addLayout(below, 2);

  connect(SeriesList, &QListWidget::currentRowChanged, this, [this](int row) { ShowSeries(row); });
}

void ModelView::SetModel(const TModeloSintetizadorBORX* model, const std::string& path) {
  Clear();
  model_ = model;
  if (model == nullptr) return;
  std::ostringstream summary;
  WriteModelSummary(summary, path, *model);
  Summary->setPlainText(QString::fromStdString(summary.str()));
  {
    // The list fills without showing a series for each row it adds.
    const QSignalBlocker quiet(SeriesList);
    for (int i = 0; i < model->SeriesCount; ++i)
      SeriesList->addItem(QString::fromStdString(PrintableName(model->SeriesNames[i])));
  }
  // Runs after the blocker's scope has ended, so the selection signal reaches ShowSeries.
  if (model->SeriesCount > 0) SelectSeries(0);
}

void ModelView::Clear() {
  model_ = nullptr;
  {
    const QSignalBlocker quiet(SeriesList);
    SeriesList->clear();
  }
  Summary->clear();
  for (ChartImage* c : Charts) c->SetText({});
}

void ModelView::SelectSeries(int row) {
  // Setting the row that is already current emits no signal, so the charts are then drawn by a
  // direct call; otherwise the signal draws them.
  if (SeriesList->currentRow() == row)
    ShowSeries(row);
  else
    SeriesList->setCurrentRow(row);
}

void ModelView::ShowSeries(int row) {
  // The list reports row -1 when nothing is selected, which blanks the charts.
  if (model_ == nullptr || row < 0 || row >= model_->SeriesCount) {
    for (ChartImage* c : Charts) c->SetText({});
    return;
  }
  const std::string& name = model_->SeriesNames[row];
  try {
    // Computed once and shared by both charts.
    const ProfileStatistics st(name, model_->Deformers[row]);
    for (std::size_t i = 0; i < Charts.size(); ++i) {
      const std::unique_ptr<TGrafico> chart =
          MakeProfileChart(kProfileCharts[i], KindOf(name), name, st);
      Charts[i]->SetImage(Render(*chart, kProfileChartWidth, kProfileChartHeight));
    }
  } catch (const std::exception& e) {
    // A series the report refuses (too short, say) has no charts to show.
    const QString why = QString::fromStdString(Describe(e).Message);
    // Both widgets get the reason, even if the first already had its image, so a chart never
    // stands beside an error.
    for (ChartImage* c : Charts) c->SetText(why);
  }
}

}  // namespace borx
