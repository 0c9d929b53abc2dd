/*
 * Lists a model's series and, below them, comparisons with other models, and draws two profile
 * charts for the row picked. A change of the list's current row runs ShowSeries, which drops the
 * previous state, then builds the row's statistics or hands over to ShowComparison; both draw
 * through Redraw. Chart builds a new chart from that state with zoom and axis fitting applied, and
 * drawing, saving and copying go through it, so they agree. Chart and ShownKind may be called only
 * while HasChart holds. Layout is computed by hand: PlaceParts divides the view's height, and
 * PlaceCharts arranges the charts' box whenever it is resized.
 */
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
#include <filesystem>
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
  // The first series' x values decide for all of them, so CSV row n must belong to x[n].
  const TDAofNReal& x = chart.XSeriesList.front()->Values;
  std::string shown;
  std::size_t at = 0;
  for (int line = 0; at < csv.size(); ++line) {
    // One past the line's newline. Without a final newline, find gives npos and the minimum brings
    // end to csv.size(), so the last line is still copied whole. The loop condition keeps size() -
    // 1 from wrapping on an empty CSV.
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

// Computes both arrangements and keeps the one with the larger chart. For 1200 x 600, side by side
// gives 597 x 398 and one above the other gives 891 x 297; the second has more area, so the charts
// go at x 154, the lower one at y 303. For 1200 x 400 the stacked charts shrink to 591 x 197 and
// side by side wins.
std::array<QRect, kProfileCharts.size()> ArrangeCharts(QSize size) {
  const int w = std::max(0, size.width()), h = std::max(0, size.height());
  // Side by side: half the width each, no taller than 3:2, no wider than
  // 3:1.
  int sideHeight = std::min(h, (w - kGap) / 2 * 2 / 3);
  // A box narrower than the gap makes these terms negative, so the width and then the height are
  // clamped to 0.
  const int sideWidth = std::max(0, std::min((w - kGap) / 2, 3 * sideHeight));
  sideHeight = std::max(0, sideHeight);
  // One above the other: half the height each, the same bounds.
  const int aboveWidth = std::max(0, std::min(w, 3 * ((h - kGap) / 2)));
  const int aboveHeight = std::max(0, std::min((h - kGap) / 2, aboveWidth * 2 / 3));
  // A tie, such as two empty arrangements, goes to side by side.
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
  // The gap is taken off before dividing: a width of 906 gives 300 to the detail and 600 to the
  // charts, with the detail starting at 606.
  const int detail = std::max(0, (size.width() - kGap) / 3);
  const int charts = std::max(0, size.width() - kGap - detail);
  return {QRect(0, 0, charts, size.height()), QRect(charts + kGap, 0, detail, size.height())};
}

int ChartsHeight(QSize size) {
  const auto charts = ArrangeCharts(size);
  // QRect::bottom() is top + height - 1, hence the 1 added. The last chart is the lowest one in
  // either arrangement.
  return charts.back().bottom() + 1 - charts.front().top();
}

// For a 400 x 706 view with a handle of 6 and 100 wanted, the charts are offered 600 of the 700
// left. At that width they use only 2 * 266 + 6 = 538, so the part below gets 162 instead of 100.
int BelowHeight(QSize view, int wanted, int belowAtLeast, int chartsAtLeast, int handle) {
  const int room = std::max(0, view.height() - handle);
  // A part folded by the user stays folded, even when the charts leave height unused.
  if (wanted == 0) return 0;
  // The charts' minimum is itself capped at the room there is, so the area never exceeds it
  // through chartsAtLeast.
  const int area = std::max(room - wanted, std::min(chartsAtLeast, room));
  // What the charts cannot use goes below them.
  const int below = room - ChartsHeight(QSize(view.width(), area));
  return below < belowAtLeast ? 0 : below;
}

// Order matters here: MakeBelow lays out the list, the summary, both check boxes and the save
// button, so all of them must exist before it runs. The split then takes the charts as part 0 and
// the part below as part 1, the indexes used wherever its sizes are read or set.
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
  // charts_ has no layout. Moving the split resizes it without resizing this view, so its own
  // resize events are what trigger PlaceCharts.
  charts_->installEventFilter(this);
  for (std::size_t i = 0; i < Charts.size(); ++i) {
    // The object names here and ViewOf both take index 0 to be the seasonal chart, so
    // kProfileCharts must keep it first.
    Charts[i] = new ChartView(kProfileCharts[i], charts_);
    Charts[i]->setObjectName(i == 0 ? "SeasonalChart" : "AnnualChart");
    ConnectChartMenu(Charts[i]);
  }
  Detail = new PointDetailView(charts_);
  Detail->setObjectName("PointDetail");
  // Clicking the detail's chart then leaves the keyboard focus where it was.
  Detail->Chart->setFocusPolicy(Qt::NoFocus);
  Detail->hide();
  CloseDetail = new QPushButton(QStringLiteral("×"), charts_);
  CloseDetail->setObjectName("CloseDetail");
  CloseDetail->setToolTip(QStringLiteral("Cerrar lo que hay detrás del punto (Esc)"));
  CloseDetail->setFlat(true);
  CloseDetail->hide();
  connect(CloseDetail, &QPushButton::clicked, this, [this] { HideDetail(); });
  CompareExceedance = new QCheckBox(QStringLiteral("PE_20% y PE_80%"), this);
  CompareExceedance->setObjectName("CompareExceedance");
  CompareExceedance->setToolTip(QStringLiteral(
      "En una comparación, también los valores excedidos con probabilidad 20 % y 80 % de cada "
      "modelo"));
  CompareExceedance->setEnabled(false);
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
  // The part below stays collapsible, which is how the user folds it; the charts cannot be dragged
  // away.
  Split->setCollapsible(0, false);
  Split->setStretchFactor(0, 1);
  Split->setToolTip(QStringLiteral(
      "Arrastre la división para dar más sitio a los gráficos o a la lista de series"));
  // Moving the handle emits this, while setSizes in PlaceParts does not. So wantedBelow_ keeps the
  // user's wish even while the view is too small to grant it. A fold arrives here as 0.
  connect(Split, &QSplitter::splitterMoved, this, [this] {
    wantedBelow_ = Split->sizes().at(1);
    if (BelowHeightMoved) BelowHeightMoved(wantedBelow_);
  });

  connect(SeriesList, &QListWidget::currentRowChanged, this, [this](int row) { ShowSeries(row); });
  connect(FitAxes, &QCheckBox::toggled, this, [this] { Redraw(); });
  connect(CompareExceedance, &QCheckBox::toggled, this, [this] { Redraw(); });
  // The menu actions read these members when triggered, so replacing one later takes effect at
  // once.
  SaveDialog = [this](ProfileChart which) { return AskForFile(which, OutputFormat::Png); };
  SaveNumbersDialog = [this](ProfileChart which) { return AskForFile(which, OutputFormat::Csv); };
  ShowError = [this](const QString& text) {
    QMessageBox::critical(this, window()->windowTitle(), text);
  };
}

// The save and copy actions run inside this, so that a std::exception ends as a message in Spanish
// instead of leaving a Qt slot.
void ModelView::Try(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    ShowError(QString::fromStdString(Describe(e, Language::Spanish).Message));
  }
}

void ModelView::SaveAsked(ProfileChart which, const FileDialog& dialog) {
  Try([&] {
    // No file means the user cancelled, and nothing is written or reported. Saved runs only once
    // SaveChart has returned without throwing.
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
  // Redraws only the chart whose zoom changed. Chart reads the new range back from the view
  // through ViewOf, and an error replaces that chart alone instead of opening a message box.
  chart->ZoomChanged = [this, chart] {
    if (!HasChart()) return;
    try {
      chart->SetChart(Chart(chart->Which()), ShownKind());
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

// Adding the widgets to this layout makes them children of the new widget. The summary gets twice
// the list's share of the spare width, and the controls between them get none.
QWidget* ModelView::MakeBelow() {
  auto* below = new QWidget(this);
  auto* controls = new QVBoxLayout;
  controls->setContentsMargins(0, 0, 0, 0);
  controls->addWidget(FitAxes);
  controls->addWidget(CompareExceedance);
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
  // No layout manages the split, so it must get its new geometry before PlaceParts divides its
  // height.
  Split->setGeometry(rect());
  PlaceParts();
}

bool ModelView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == charts_ && event->type() == QEvent::Resize) PlaceCharts();
  // The event is only observed: passing on the base result lets charts_ handle its resize as
  // usual.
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
  // isVisibleTo is also true while the window itself is not on screen yet, so the layout comes out
  // right before the first show.
  if (Detail->isVisibleTo(this)) {
    const ChartsAndDetail parts = SplitForDetail(box.size());
    box = parts.Charts;
    Detail->setGeometry(parts.Detail);
    const QSize close = CloseDetail->sizeHint();
    // QRect::right() is left + width - 1; the 1 added puts the button flush with the detail's
    // right edge.
    CloseDetail->setGeometry(parts.Detail.right() + 1 - close.width(), 0, close.width(),
                             close.height());
    // The button overlaps the detail and would be hidden if it were not on top.
    CloseDetail->raise();
  }
  const auto places = ArrangeCharts(box.size());
  for (std::size_t i = 0; i < Charts.size(); ++i) Charts[i]->setGeometry(places[i]);
}

void ModelView::ShowDetail(ProfileChart which, int index) {
  // A comparison's point has several models behind it: none is shown.
  if (model_ == nullptr || row_ < 0 || Comparing()) return;
  Detail->Show(model_->SeriesNames[row_], model_->Deformers[row_], which, index);
  // Shown before PlaceCharts, which gives the detail room only if it is visible; HideDetail hides
  // it first for the same reason.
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
  // Six text lines at first, against the three below which PlaceParts folds the part, so the first
  // size folds only when the charts need the room.
  return std::max(below_->minimumSizeHint().height(), 6 * fontMetrics().height());
}

void ModelView::SetChartsAtLeast(int height) {
  chartsAtLeast_ = height;
  PlaceParts();
}

void ModelView::SetWantedBelowHeight(int height) {
  // Any negative height becomes -1, which stands for the first size's height. BelowHeightMoved is
  // not called, as this is not the user's move.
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
  // A height of 0 collapses the part below, which BelowFolded then reports.
  Split->setSizes({std::max(0, height() - handle - below), below});
}

// With nothing shown, only the folder is suggested. filters and suffixes are filled in step, so a
// filter's index finds its suffix.
std::optional<std::string> ModelView::AskForFile(ProfileChart which, OutputFormat first) {
  std::string suggested = SaveFolder;
  if (model_ != nullptr && row_ >= 0)
    suggested = ChartFile(SaveFolder, which, model_->SeriesNames[row_], first);
  else if (Comparing())
    suggested = ChartFile(SaveFolder, which, "Comparacion_" + comparisons_[compareRow_].Key, first);
  // "PNG (*.png)" and the other formats, the first one's chosen.
  QStringList filters;
  QStringList suffixes;
  QString chosen;
  for (const ChartFormat& f : ChartFormats()) {
    filters << QString("%1 (*%2)").arg(f.Label, f.Extension);
    // Drops the leading dot: ".png" becomes "png".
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
  // selectNameFilter does not emit filterSelected, which reports the user's choices, so the first
  // suffix is set directly.
  useFilter(chosen);
  // useFilter refers to local variables. With the dialog as context, the connection ends with it,
  // before they go out of use.
  connect(&dialog, &QFileDialog::filterSelected, &dialog, useFilter);
  return Chosen(dialog);
}

SeriesKind ModelView::ShownKind() const {
  return KindOf(Comparing() ? comparisons_[compareRow_].Key : model_->SeriesNames[row_]);
}

// Makes a new chart at each call and gives it to the caller, so zooming and fitting never alter
// the statistics kept here.
std::unique_ptr<TGrafico> ModelView::Chart(ProfileChart which) const {
  std::unique_ptr<TGrafico> chart;
  if (Comparing()) {
    const ComparedSeries& c = comparisons_[compareRow_];
    // The count is of the models drawn, not of those opened: with three opened and one lacking the
    // series, the title says 2.
    chart = MakeComparisonChart(which, ShownKind(),
                                c.Key + " (" + std::to_string(compareLines_.size()) + " modelos)",
                                compareLines_, CompareExceedance->isChecked());
  } else {
    const std::string& name = model_->SeriesNames[row_];
    chart = MakeProfileChart(which, KindOf(name), name, *stats_);
  }
  const std::optional<ChartView::XRange>& zoom = ViewOf(which).Zoom();
  // Must come before the fitting below, which reads the zoomed limits back from the chart's x
  // axis.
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

// The file is touched last, after the extension is accepted and all the bytes are made, so an
// error in drawing leaves an existing file as it was.
void ModelView::SaveChart(ProfileChart which, const std::string& fileName) {
  if (!HasChart()) throw Error(N_("No chart to save"), {});
  const std::optional<OutputFormat> format = FormatOfFile(fileName);
  if (!format)
    throw Error(N_("A chart is saved as .jpg, .png, .svg, .pdf or .csv, not as %1$s"),
                {Utf8ToCp1252(fileName)});
  const std::unique_ptr<TGrafico> chart = Chart(which);
  std::string bytes = ChartBytes(*chart, which, *format, fileName);
  // The zoom narrows the axis but not the rows the CSV holds, so the rows outside it are cut here.
  if (*format == OutputFormat::Csv && ViewOf(which).Zoom()) bytes = RowsShown(*chart, bytes);
  WriteFileSafely(fileName, bytes);
}

void ModelView::CopyChart(ProfileChart which) {
  if (!HasChart()) throw Error(N_("No chart to copy"), {});
  QGuiApplication::clipboard()->setImage(
      Render(*Chart(which), kProfileChartWidth, kProfileChartHeight));
}

// Clear comes first so that nothing kept refers to the previous model. stem_ must be set before
// ListComparisons, which reads it through ModelsCompared and adds its rows after those of the
// series.
void ModelView::SetModel(const TModeloSintetizadorBORX* model, const std::string& path) {
  Clear();
  model_ = model;
  if (model == nullptr) return;
  std::ostringstream summary;
  WriteModelSummary(summary, path, *model, Language::Spanish);
  summary_ = summary.str();
  stem_ = std::filesystem::path(path).stem().string();
  Summary->setPlainText(QString::fromStdString(summary_));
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
  ListComparisons();
  if (model->SeriesCount > 0) SelectSeries(0);
}

// compared_ is kept, so the models opened for comparison are compared with the next model too.
void ModelView::Clear() {
  model_ = nullptr;
  // A new model starts at the documented axes.
  for (ChartView* c : Charts) c->SetZoom(std::nullopt);
  row_ = -1;
  stats_.reset();
  compareRow_ = -1;
  compareStats_.clear();
  // The lines hold plain pointers to the statistics that compareStats_ owns, so the two are always
  // emptied together.
  compareLines_.clear();
  summary_.clear();
  SaveAs->setEnabled(false);
  {
    // Otherwise emptying the list would report a row change and run ShowSeries halfway through.
    const QSignalBlocker quiet(SeriesList);
    SeriesList->clear();
  }
  Summary->clear();
  for (ChartView* c : Charts) c->SetText({});
}

// setCurrentRow signals only a change of row, so the row already current has to be shown directly.
void ModelView::SelectSeries(int row) {
  if (SeriesList->currentRow() == row)
    ShowSeries(row);
  else
    SeriesList->setCurrentRow(row);
}

// Resets everything first, so that at most one of row_ and compareRow_ is set afterwards. With 5
// series and 2 comparisons, rows 0 to 4 are series and rows 5 and 6 are comparisons 0 and 1; any
// other row, such as -1, blanks the charts.
void ModelView::ShowSeries(int row) {
  HideDetail();
  stats_.reset();
  row_ = -1;
  compareRow_ = -1;
  compareStats_.clear();
  compareLines_.clear();
  CompareExceedance->setEnabled(false);
  SaveAs->setEnabled(false);
  const int series = model_ == nullptr ? 0 : model_->SeriesCount;
  if (row >= series && row - series < static_cast<int>(comparisons_.size())) {
    ShowComparison(row - series);
    return;
  }
  // Only a comparison changes this text. Setting the same text again would lose the user's scroll
  // position and selection.
  if (Summary->toPlainText().toStdString() != summary_)
    Summary->setPlainText(QString::fromStdString(summary_));
  if (model_ == nullptr || row < 0 || row >= model_->SeriesCount) {
    for (ChartView* c : Charts) c->SetText({});
    return;
  }
  // Stays set even if the statistics throw. HasChart looks at stats_ instead, so a refused series
  // cannot be redrawn, saved or copied.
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
  if (!HasChart()) return;
  const SeriesKind kind = ShownKind();
  try {
    for (ChartView* c : Charts) c->SetChart(Chart(c->Which()), kind);
    // Reached only when every chart was drawn; ShowSeries has disabled the button before a new row
    // is tried.
    SaveAs->setEnabled(true);
  } catch (const std::exception& e) {
    const QString why = QString::fromStdString(Describe(e, Language::Spanish).Message);
    for (ChartView* c : Charts) c->SetText(why);
  }
}

void ModelView::SetCompared(std::vector<ComparedModel> models) {
  compared_ = std::move(models);
  // Read before ListComparisons, which deletes the comparison rows and can move the current row
  // without a signal.
  const int shown = SeriesList->currentRow();
  ListComparisons();
  // A comparison shown is drawn again with the models it now has.
  if (shown >= 0 && shown < SeriesList->count() && Comparing()) ShowSeries(shown);
}

// Gives the row in the list, counted after the series, or -1. ByKind is part of the match, so a
// series named like a kind's mark remains a separate entry.
int ModelView::ComparisonRow(const ComparedSeries& compared) const {
  const int series = model_ == nullptr ? 0 : model_->SeriesCount;
  for (std::size_t i = 0; i < comparisons_.size(); ++i)
    if (comparisons_[i].Key == compared.Key && comparisons_[i].ByKind == compared.ByKind)
      return series + static_cast<int>(i);
  return -1;
}

void ModelView::ListComparisons() {
  // Deleting the current row would otherwise run ShowSeries while comparisons_ is being rebuilt.
  const QSignalBlocker quiet(SeriesList);
  const int series = model_ == nullptr ? 0 : model_->SeriesCount;
  while (SeriesList->count() > series) delete SeriesList->takeItem(series);
  comparisons_.clear();
  if (compared_.empty()) return;
  // Every series name of the models, the shown model's first, then every
  // kind some model has.
  const std::vector<ComparedModel> models = ModelsCompared();
  for (const ComparedModel& m : models)
    for (int i = 0; i < m.Model->SeriesCount; ++i) {
      const ComparedSeries c{m.Model->SeriesNames[i], false};
      // Each name is listed once, where it is first met: a shown model with A and B and another
      // with B and C give A, B, C.
      if (ComparisonRow(c) < 0) comparisons_.push_back(c);
    }
  for (const std::string& mark : KindMarks())
    for (const ComparedModel& m : models)
      if (SeriesCompared(*m.Model, {mark, true}) >= 0) {
        comparisons_.push_back({mark, true});
        // One model with the kind is enough for its single row.
        break;
      }
  QPixmap blank(SeriesList->iconSize());
  blank.fill(Qt::transparent);
  for (const ComparedSeries& c : comparisons_) {
    const QString what = QString::fromStdString(PrintableName(c.Key));
    auto* item =
        new QListWidgetItem(QIcon(blank), c.ByKind ? QStringLiteral("⇄ todas las %1").arg(what)
                                                   : QStringLiteral("⇄ %1").arg(what));
    item->setToolTip(c.ByKind
                         ? QStringLiteral("La primera serie %1 de cada modelo, comparada").arg(what)
                         : QStringLiteral("La serie %1 de cada modelo, comparada").arg(what));
    SeriesList->addItem(item);
  }
}

// Copies stems and pointers, not models, so the models must outlive the use of the result.
std::vector<ModelView::ComparedModel> ModelView::ModelsCompared() const {
  std::vector<ComparedModel> models;
  if (model_ != nullptr) models.push_back({stem_, model_});
  models.insert(models.end(), compared_.begin(), compared_.end());
  return models;
}

// Expects ShowSeries to have emptied the statistics and lines and checked the index. A model that
// lacks the series, or whose statistics throw, gets a line of text and is left out of the charts,
// without stopping the others.
void ModelView::ShowComparison(int index) {
  compareRow_ = index;
  const ComparedSeries& c = comparisons_[index];
  const std::string what = PrintableName(c.Key);
  std::string said = (c.ByKind ? "Comparación de la primera serie " + what + " de cada modelo:\n"
                               : "Comparación de la serie " + what + ":\n");
  std::vector<std::string> stems;
  for (const auto& [stem, model] : ModelsCompared()) {
    // The legend tells apart models of one stem.
    std::string shown = stem;
    // Three models with the stem "a" become "a", "a (2)" and "a (3)"; a number already taken is
    // skipped.
    for (int n = 2; std::find(stems.begin(), stems.end(), shown) != stems.end(); ++n)
      shown = stem + " (" + std::to_string(n) + ")";
    stems.push_back(shown);
    const int row = SeriesCompared(*model, c);
    if (row < 0) {
      said += "  " + shown + (c.ByKind ? ": no tiene ninguna serie " : ": no tiene la serie ") +
              what + "\n";
      continue;
    }
    try {
      // The statistics go in first: if building them throws, neither vector has changed. The
      // pointer taken next stays valid as the vector grows, because only the unique_ptr moves.
      compareStats_.push_back(
          std::make_unique<ProfileStatistics>(model->SeriesNames[row], model->Deformers[row]));
      compareLines_.push_back({Utf8ToCp1252(shown), compareStats_.back().get()});
      said += "  " + shown + ": serie " + PrintableName(model->SeriesNames[row]) + ", " +
              std::to_string(model->StepCount) + " pasos\n";
    } catch (const std::exception& e) {
      said += "  " + shown + ": " + Describe(e, Language::Spanish).Message + "\n";
    }
  }
  // Replaces the model's summary until ShowSeries puts summary_ back for a series row.
  Summary->setPlainText(QString::fromStdString(said));
  CompareExceedance->setEnabled(true);
  // Without lines HasChart is false, so the save button stays disabled and ticking the check boxes
  // draws nothing.
  if (compareLines_.empty()) {
    for (ChartView* ch : Charts)
      ch->SetText(QStringLiteral("Ningún modelo tiene lo que se compara"));
    return;
  }
  Redraw();
}

}  // namespace borx
