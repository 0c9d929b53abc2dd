#include "window/modelview.hpp"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <sstream>

#include "chart/qt/chartraster.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/safefile.hpp"
#include "report/messages.hpp"
#include "report/summary.hpp"
#include "reportfiles/report.hpp"

namespace borx {

ChartImage::ChartImage(QWidget* parent) : QWidget(parent) {
  setMinimumSize(120, 60);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ChartImage::SetImage(QImage image) {
  image_ = std::move(image);
  text_.clear();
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
  FitAxes = new QCheckBox(QStringLiteral("Ejes ajustados"), this);
  FitAxes->setObjectName("FitAxes");
  FitAxes->setToolTip(QStringLiteral(
      "El eje vertical ajustado a los valores; los archivos de la carga conservan los ejes fijos"));
  MakeSaveMenu();
  LayOut(charts);

  connect(SeriesList, &QListWidget::currentRowChanged, this, [this](int row) { ShowSeries(row); });
  connect(FitAxes, &QCheckBox::toggled, this, [this] { Redraw(); });
  SaveDialog = [this](ProfileChart which) { return AskForFile(which); };
  ShowError = [this](const QString& text) {
    QMessageBox::critical(this, window()->windowTitle(), text);
  };
}

void ModelView::MakeSaveMenu() {
  SaveAs = new QPushButton(QStringLiteral("Guardar como..."), this);
  SaveAs->setObjectName("SaveAs");
  SaveMenu = new QMenu(SaveAs);
  for (ProfileChart which : kProfileCharts) {
    QAction* action = SaveMenu->addAction(which == ProfileChart::Seasonal
                                              ? QStringLiteral("Perfil diario por estación...")
                                              : QStringLiteral("Ciclo anual..."));
    connect(action, &QAction::triggered, this, [this, which] {
      try {
        if (const std::optional<std::string> file = SaveDialog(which)) {
          SaveChart(which, *file);
          if (Saved) Saved(which, *file);
        }
      } catch (const std::exception& e) {
        ShowError(QString::fromStdString(Describe(e, Language::Spanish).Message));
      }
    });
  }
  SaveAs->setMenu(SaveMenu);
  SaveAs->setEnabled(false);
}

void ModelView::LayOut(QLayout* charts) {
  auto* controls = new QVBoxLayout;
  controls->setContentsMargins(0, 0, 0, 0);
  controls->addWidget(FitAxes);
  controls->addWidget(SaveAs);
  controls->addStretch(1);
  auto* below = new QHBoxLayout;
  below->setContentsMargins(0, 0, 0, 0);
  below->addWidget(SeriesList, 1);
  below->addLayout(controls);
  below->addWidget(Summary, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The charts take most of the height: they are what the view is for.
  layout->addLayout(charts, 3);
  layout->addLayout(below, 2);
}

std::optional<std::string> ModelView::AskForFile(ProfileChart which) {
  const std::string suggested =
      model_ != nullptr && row_ >= 0
          ? ChartFile(SaveFolder, which, model_->SeriesNames[row_], OutputFormat::Png)
          : SaveFolder;
  // "PNG (*.png)" and the other images, the first one chosen.
  QStringList filters;
  std::vector<const char*> extensions;
  for (const ChartFormat& f : ChartFormats())
    if (f.Image) {
      filters << QString("%1 (*%2)").arg(f.Label, f.Extension);
      extensions.push_back(f.Extension);
    }
  QString filter = filters.front();
  QString file =
      QFileDialog::getSaveFileName(this, QStringLiteral("Guardar como"),
                                   QString::fromStdString(suggested), filters.join(";;"), &filter);
  if (file.isEmpty()) return std::nullopt;
  // Without an extension of its own, the file gets the filter's.
  if (!FormatOfFile(file.toStdString()))
    file += extensions[static_cast<std::size_t>(std::max<qsizetype>(0, filters.indexOf(filter)))];
  return file.toStdString();
}

std::unique_ptr<TGrafico> ModelView::Chart(ProfileChart which) const {
  const std::string& name = model_->SeriesNames[row_];
  std::unique_ptr<TGrafico> chart = MakeProfileChart(which, KindOf(name), name, *stats_);
  if (FitAxes->isChecked()) FitYAxisToData(*chart);
  return chart;
}

void ModelView::SaveChart(ProfileChart which, const std::string& fileName) {
  if (!stats_) throw Error(W("No hay ningún gráfico que guardar"));
  const std::optional<OutputFormat> format = FormatOfFile(fileName);
  if (!format || *format == OutputFormat::Csv)
    throw Error(W("El gráfico se guarda como .jpg, .png, .svg o .pdf, no como ") +
                Utf8ToCp1252(fileName));
  const std::unique_ptr<TGrafico> chart = Chart(which);
  WriteFileSafely(fileName, ChartBytes(*chart, which, *format, fileName));
}

void ModelView::SetModel(const TModeloSintetizadorBORX* model, const std::string& path) {
  Clear();
  model_ = model;
  if (model == nullptr) return;
  std::ostringstream summary;
  WriteModelSummary(summary, path, *model, Language::Spanish);
  Summary->setPlainText(QString::fromStdString(summary.str()));
  {
    // The list fills without showing a series for each row it adds.
    const QSignalBlocker quiet(SeriesList);
    for (int i = 0; i < model->SeriesCount; ++i)
      SeriesList->addItem(QString::fromStdString(PrintableName(model->SeriesNames[i])));
  }
  if (model->SeriesCount > 0) SelectSeries(0);
}

void ModelView::Clear() {
  model_ = nullptr;
  row_ = -1;
  stats_.reset();
  SaveAs->setEnabled(false);
  {
    const QSignalBlocker quiet(SeriesList);
    SeriesList->clear();
  }
  Summary->clear();
  for (ChartImage* c : Charts) c->SetText({});
}

void ModelView::SelectSeries(int row) {
  if (SeriesList->currentRow() == row)
    ShowSeries(row);
  else
    SeriesList->setCurrentRow(row);
}

void ModelView::ShowSeries(int row) {
  stats_.reset();
  row_ = -1;
  SaveAs->setEnabled(false);
  if (model_ == nullptr || row < 0 || row >= model_->SeriesCount) {
    for (ChartImage* c : Charts) c->SetText({});
    return;
  }
  row_ = row;
  try {
    stats_ = std::make_unique<ProfileStatistics>(model_->SeriesNames[row], model_->Deformers[row]);
  } catch (const std::exception& e) {
    // A series the report refuses (too short, say) has no charts to show.
    const QString why = QString::fromStdString(Describe(e, Language::Spanish).Message);
    for (ChartImage* c : Charts) c->SetText(why);
    return;
  }
  Redraw();
}

void ModelView::Redraw() {
  if (!stats_) return;
  try {
    for (std::size_t i = 0; i < Charts.size(); ++i)
      Charts[i]->SetImage(
          Render(*Chart(kProfileCharts[i]), kProfileChartWidth, kProfileChartHeight));
    SaveAs->setEnabled(true);
  } catch (const std::exception& e) {
    const QString why = QString::fromStdString(Describe(e, Language::Spanish).Message);
    for (ChartImage* c : Charts) c->SetText(why);
  }
}

}  // namespace borx
