#include "window/modelview.hpp"

#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>
#include <sstream>

#include "chart/qt/chartraster.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/safefile.hpp"
#include "report/report.hpp"
#include "texts/messages.hpp"
#include "texts/summary.hpp"
#include "window/qtspanish.hpp"

namespace borx {

namespace {

// Between the charts, and between them and the part below.
constexpr int kGap = 6;

// The numbers of a zoomed chart as shown: the heading and the rows whose x
// value lies on its x axis, each as the whole chart's CSV has it.
std::string RowsShown(const TGrafico& chart, const std::string& csv) {
  const TDAofNReal& x = chart.XSeriesList.front()->Values;
  std::string shown;
  std::size_t at = 0;
  for (int line = 0; at < csv.size(); ++line) {
    const std::size_t end = std::min(csv.find('\n', at), csv.size() - 1) + 1;
    const int row = line - 1;
    if (row < 0 ||
        (row < x.Length() && x[row] >= chart.XAxis.FixedMin && x[row] <= chart.XAxis.FixedMax))
      shown.append(csv, at, end - at);
    at = end;
  }
  return shown;
}

}  // namespace

std::array<QRect, kProfileCharts.size()> ArrangeCharts(QSize size) {
  const int w = std::max(0, size.width()), h = std::max(0, size.height());
  // Side by side: half the width each, no taller than 3:2, no wider than
  // 3:1.
  int sideHeight = std::min(h, (w - kGap) / 2 * 2 / 3);
  const int sideWidth = std::max(0, std::min((w - kGap) / 2, 3 * sideHeight));
  sideHeight = std::max(0, sideHeight);
  // One above the other: half the height each, the same bounds.
  const int aboveWidth = std::max(0, std::min(w, 3 * ((h - kGap) / 2)));
  const int aboveHeight = std::max(0, std::min((h - kGap) / 2, aboveWidth * 2 / 3));
  if (sideWidth * sideHeight >= aboveWidth * aboveHeight) {
    const int left = (w - 2 * sideWidth - kGap) / 2;
    return {QRect(left, 0, sideWidth, sideHeight),
            QRect(left + sideWidth + kGap, 0, sideWidth, sideHeight)};
  }
  const int left = (w - aboveWidth) / 2;
  return {QRect(left, 0, aboveWidth, aboveHeight),
          QRect(left, aboveHeight + kGap, aboveWidth, aboveHeight)};
}

ChartsAndDetail SplitForDetail(QSize size) {
  const int detail = std::max(0, (size.width() - kGap) / 3);
  const int charts = std::max(0, size.width() - kGap - detail);
  return {QRect(0, 0, charts, size.height()), QRect(charts + kGap, 0, detail, size.height())};
}

int ChartsHeight(QSize size) {
  const auto charts = ArrangeCharts(size);
  return charts.back().bottom() + 1 - charts.front().top();
}

int BelowHeight(QSize view, int wanted, int belowAtLeast, int chartsAtLeast, int handle) {
  const int room = std::max(0, view.height() - handle);
  if (wanted == 0) return 0;
  const int area = std::max(room - wanted, std::min(chartsAtLeast, room));
  // What the charts cannot use goes below them.
  const int below = room - ChartsHeight(QSize(view.width(), area));
  return below < belowAtLeast ? 0 : below;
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

  // The charts' part of the view, laid out again at each size.
  charts_ = new QWidget(this);
  charts_->setObjectName("Charts");
  charts_->installEventFilter(this);
  for (std::size_t i = 0; i < Charts.size(); ++i) {
    Charts[i] = new ChartView(kProfileCharts[i], charts_);
    Charts[i]->setObjectName(i == 0 ? "SeasonalChart" : "AnnualChart");
    ConnectChartMenu(Charts[i]);
  }
  Detail = new PointDetailView(charts_);
  Detail->setObjectName("PointDetail");
  Detail->Chart->setFocusPolicy(Qt::NoFocus);
  Detail->hide();
  CloseDetail = new QPushButton(QStringLiteral("×"), charts_);
  CloseDetail->setObjectName("CloseDetail");
  CloseDetail->setToolTip(QStringLiteral("Cerrar lo que hay detrás del punto (Esc)"));
  CloseDetail->setFlat(true);
  CloseDetail->hide();
  connect(CloseDetail, &QPushButton::clicked, this, [this] { HideDetail(); });
  FitAxes = new QCheckBox(QStringLiteral("Ejes ajustados"), this);
  FitAxes->setObjectName("FitAxes");
  FitAxes->setToolTip(QStringLiteral(
      "El eje vertical ajustado a los valores; los archivos de la carga conservan los ejes fijos"));
  MakeSaveMenu();
  below_ = MakeBelow();
  Split = new QSplitter(Qt::Vertical, this);
  Split->setObjectName("Split");
  Split->addWidget(charts_);
  Split->addWidget(below_);
  Split->setCollapsible(0, false);
  Split->setStretchFactor(0, 1);
  Split->setToolTip(QStringLiteral(
      "Arrastre la división para dar más sitio a los gráficos o a la lista de series"));
  connect(Split, &QSplitter::splitterMoved, this, [this] {
    wantedBelow_ = Split->sizes().at(1);
    if (BelowHeightMoved) BelowHeightMoved(wantedBelow_);
  });

  connect(SeriesList, &QListWidget::currentRowChanged, this, [this](int row) { ShowSeries(row); });
  connect(FitAxes, &QCheckBox::toggled, this, [this] { Redraw(); });
  SaveDialog = [this](ProfileChart which) { return AskForFile(which, OutputFormat::Png); };
  SaveNumbersDialog = [this](ProfileChart which) { return AskForFile(which, OutputFormat::Csv); };
  ShowError = [this](const QString& text) {
    QMessageBox::critical(this, window()->windowTitle(), text);
  };
}

void ModelView::Try(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    ShowError(QString::fromStdString(Describe(e, Language::Spanish).Message));
  }
}

void ModelView::SaveAsked(ProfileChart which, const FileDialog& dialog) {
  Try([&] {
    if (const std::optional<std::string> file = dialog(which)) {
      SaveChart(which, *file);
      if (Saved) Saved(which, *file);
    }
  });
}

void ModelView::MakeSaveMenu() {
  SaveAs = new QPushButton(QStringLiteral("Guardar como..."), this);
  SaveAs->setObjectName("SaveAs");
  SaveMenu = new QMenu(SaveAs);
  for (ProfileChart which : kProfileCharts) {
    QAction* action = SaveMenu->addAction(which == ProfileChart::Seasonal
                                              ? QStringLiteral("Perfil diario por estación...")
                                              : QStringLiteral("Ciclo anual..."));
    connect(action, &QAction::triggered, this, [this, which] { SaveAsked(which, SaveDialog); });
  }
  SaveAs->setMenu(SaveMenu);
  SaveAs->setEnabled(false);
}

void ModelView::ConnectChartMenu(ChartView* chart) {
  const ProfileChart which = chart->Which();
  chart->PointClicked = [this, which](int index) { ShowDetail(which, index); };
  chart->ZoomChanged = [this, chart] {
    if (!stats_) return;
    try {
      chart->SetChart(Chart(chart->Which()), KindOf(model_->SeriesNames[row_]));
    } catch (const std::exception& e) {
      chart->SetText(QString::fromStdString(Describe(e, Language::Spanish).Message));
    }
  };
  connect(chart->CopyAction, &QAction::triggered, this,
          [this, which] { Try([&] { CopyChart(which); }); });
  connect(chart->SaveAction, &QAction::triggered, this,
          [this, which] { SaveAsked(which, SaveDialog); });
  connect(chart->SaveNumbersAction, &QAction::triggered, this,
          [this, which] { SaveAsked(which, SaveNumbersDialog); });
}

QWidget* ModelView::MakeBelow() {
  auto* below = new QWidget(this);
  auto* controls = new QVBoxLayout;
  controls->setContentsMargins(0, 0, 0, 0);
  controls->addWidget(FitAxes);
  controls->addWidget(SaveAs);
  controls->addStretch(1);
  auto* layout = new QHBoxLayout(below);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(SeriesList, 1);
  layout->addLayout(controls);
  layout->addWidget(Summary, 2);
  return below;
}

void ModelView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Split->setGeometry(rect());
  PlaceParts();
}

bool ModelView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == charts_ && event->type() == QEvent::Resize) PlaceCharts();
  return QWidget::eventFilter(watched, event);
}

void ModelView::keyPressEvent(QKeyEvent* event) {
  // Escape that no zoomed chart took closes what lies behind a point.
  if (event->key() == Qt::Key_Escape && Detail->isVisibleTo(this)) {
    HideDetail();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ModelView::PlaceCharts() {
  QRect box(QPoint(0, 0), charts_->size());
  if (Detail->isVisibleTo(this)) {
    const ChartsAndDetail parts = SplitForDetail(box.size());
    box = parts.Charts;
    Detail->setGeometry(parts.Detail);
    const QSize close = CloseDetail->sizeHint();
    CloseDetail->setGeometry(parts.Detail.right() + 1 - close.width(), 0, close.width(),
                             close.height());
    CloseDetail->raise();
  }
  const auto places = ArrangeCharts(box.size());
  for (std::size_t i = 0; i < Charts.size(); ++i) Charts[i]->setGeometry(places[i]);
}

void ModelView::ShowDetail(ProfileChart which, int index) {
  if (model_ == nullptr || row_ < 0) return;
  Detail->Show(model_->SeriesNames[row_], model_->Deformers[row_], which, index);
  Detail->show();
  CloseDetail->show();
  PlaceCharts();
}

void ModelView::HideDetail() {
  Detail->Clear();
  Detail->hide();
  CloseDetail->hide();
  PlaceCharts();
}

int ModelView::FirstBelowHeight() const {
  return std::max(below_->minimumSizeHint().height(), 6 * fontMetrics().height());
}

void ModelView::SetChartsAtLeast(int height) {
  chartsAtLeast_ = height;
  PlaceParts();
}

void ModelView::SetWantedBelowHeight(int height) {
  wantedBelow_ = std::max(-1, height);
  PlaceParts();
}

bool ModelView::BelowFolded() const { return Split->sizes().at(1) == 0; }

void ModelView::PlaceParts() {
  const int handle = Split->handleWidth();
  // Less than a few lines of the list is folded away.
  const int least = std::max(below_->minimumSizeHint().height(), 3 * fontMetrics().height());
  const int below = BelowHeight(size(), wantedBelow_ < 0 ? FirstBelowHeight() : wantedBelow_, least,
                                chartsAtLeast_, handle);
  Split->setSizes({std::max(0, height() - handle - below), below});
}

std::optional<std::string> ModelView::AskForFile(ProfileChart which, OutputFormat first) {
  const std::string suggested = model_ != nullptr && row_ >= 0
                                    ? ChartFile(SaveFolder, which, model_->SeriesNames[row_], first)
                                    : SaveFolder;
  // "PNG (*.png)" and the other formats, the first one's chosen.
  QStringList filters;
  QStringList suffixes;
  QString chosen;
  for (const ChartFormat& f : ChartFormats()) {
    filters << QString("%1 (*%2)").arg(f.Label, f.Extension);
    suffixes << QString(f.Extension).mid(1);
    if (f.Format == first) chosen = filters.back();
  }
  QFileDialog dialog(this, QStringLiteral("Guardar como"), QString::fromStdString(suggested));
  // A name typed without an extension gets the chosen filter's before the
  // dialog asks whether to replace a file of that name: the toolkit's own
  // dialog does; a desktop's asks about the name as typed, and the file
  // with the extension would be replaced unasked.
  PrepareFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  const auto useFilter = [&](const QString& filter) {
    const qsizetype i = filters.indexOf(filter);
    if (i >= 0) dialog.setDefaultSuffix(suffixes[i]);
  };
  dialog.selectNameFilter(chosen);
  useFilter(chosen);
  connect(&dialog, &QFileDialog::filterSelected, &dialog, useFilter);
  return Chosen(dialog);
}

std::unique_ptr<TGrafico> ModelView::Chart(ProfileChart which) const {
  const std::string& name = model_->SeriesNames[row_];
  std::unique_ptr<TGrafico> chart = MakeProfileChart(which, KindOf(name), name, *stats_);
  const std::optional<ChartView::XRange>& zoom = ViewOf(which).Zoom();
  if (zoom) ZoomXAxis(*chart, zoom->From, zoom->To);
  if (FitAxes->isChecked()) {
    // Zoomed, the y axis fits the rows shown.
    if (zoom)
      FitYAxisToData(*chart, chart->XAxis.FixedMin, chart->XAxis.FixedMax);
    else
      FitYAxisToData(*chart);
  }
  return chart;
}

ChartView& ModelView::ViewOf(ProfileChart which) const {
  return *Charts[which == ProfileChart::Seasonal ? 0 : 1];
}

void ModelView::SaveChart(ProfileChart which, const std::string& fileName) {
  if (!stats_) throw Error(N_("No chart to save"), {});
  const std::optional<OutputFormat> format = FormatOfFile(fileName);
  if (!format)
    throw Error(N_("A chart is saved as .jpg, .png, .svg, .pdf or .csv, not as %1$s"),
                {Utf8ToCp1252(fileName)});
  const std::unique_ptr<TGrafico> chart = Chart(which);
  std::string bytes = ChartBytes(*chart, which, *format, fileName);
  if (*format == OutputFormat::Csv && ViewOf(which).Zoom()) bytes = RowsShown(*chart, bytes);
  WriteFileSafely(fileName, bytes);
}

void ModelView::CopyChart(ProfileChart which) {
  if (!stats_) throw Error(N_("No chart to copy"), {});
  QGuiApplication::clipboard()->setImage(
      Render(*Chart(which), kProfileChartWidth, kProfileChartHeight));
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
    // A blank sign where a series has no warning, so that every name starts
    // where the names beside a warning sign do.
    QPixmap blank(SeriesList->iconSize());
    blank.fill(Qt::transparent);
    const QIcon none(blank);
    for (int i = 0; i < model->SeriesCount; ++i)
      SeriesList->addItem(
          new QListWidgetItem(none, QString::fromStdString(PrintableName(model->SeriesNames[i]))));
  }
  if (model->SeriesCount > 0) SelectSeries(0);
}

void ModelView::Clear() {
  model_ = nullptr;
  // A new model starts at the documented axes.
  for (ChartView* c : Charts) c->SetZoom(std::nullopt);
  row_ = -1;
  stats_.reset();
  SaveAs->setEnabled(false);
  {
    const QSignalBlocker quiet(SeriesList);
    SeriesList->clear();
  }
  Summary->clear();
  for (ChartView* c : Charts) c->SetText({});
}

void ModelView::SelectSeries(int row) {
  if (SeriesList->currentRow() == row)
    ShowSeries(row);
  else
    SeriesList->setCurrentRow(row);
}

void ModelView::ShowSeries(int row) {
  HideDetail();
  stats_.reset();
  row_ = -1;
  SaveAs->setEnabled(false);
  if (model_ == nullptr || row < 0 || row >= model_->SeriesCount) {
    for (ChartView* c : Charts) c->SetText({});
    return;
  }
  row_ = row;
  try {
    stats_ = std::make_unique<ProfileStatistics>(model_->SeriesNames[row], model_->Deformers[row]);
  } catch (const std::exception& e) {
    // A series the report refuses (too short, say) has no charts to show.
    const QString why = QString::fromStdString(Describe(e, Language::Spanish).Message);
    for (ChartView* c : Charts) c->SetText(why);
    return;
  }
  Redraw();
}

void ModelView::Redraw() {
  if (!stats_) return;
  const SeriesKind kind = KindOf(model_->SeriesNames[row_]);
  try {
    for (ChartView* c : Charts) c->SetChart(Chart(c->Which()), kind);
    SaveAs->setEnabled(true);
  } catch (const std::exception& e) {
    const QString why = QString::fromStdString(Describe(e, Language::Spanish).Message);
    for (ChartView* c : Charts) c->SetText(why);
  }
}

}  // namespace borx
