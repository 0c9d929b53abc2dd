/*
 * Shows one chart as an image fitted to the widget, tells the values under the pointer, and turns
 * wheel, mouse and keys into a zoom along x. The layout may be larger than the box on screen and
 * is then scaled down, so pointer positions are multiplied by the same scale before the chart's
 * mapping is asked. Image draws again only after Invalidate or when the box or the pixel ratio
 * changes. SetZoom stores the range and calls ZoomChanged but leaves the picture as it is: a new
 * one comes through SetChart.
 */
#include "window/chartview.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <vector>

#include "chart/plotmapping.hpp"
#include "chart/qt/chartraster.hpp"
#include "chart/qt/measuringsurface.hpp"
#include "chart/recordingsurface.hpp"
#include "platform/cp1252.hpp"
#include "platform/numtext.hpp"
#include "texts/messages.hpp"

namespace borx {

namespace {

// The seasons of the seasonal chart's x axis, 24 hours each.
const char* const kSeasons[] = {"Verano", "Otoño", "Invierno", "Primavera"};

// The index of the x value nearest to x; the values ascend.
int NearestIndex(const TDAofNReal& values, double x) {
  // Finds the first value not below x, then steps back if the one before is as near or nearer. For
  // 0, 1, 2, 3 and x = 1.4 the search ends at 2, and 0.4 against 0.6 gives index 1. An x past
  // either end gives the end index. The list must not be empty, which both callers check.
  const int n = values.Length();
  int lo = 0, hi = n - 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (values[mid] < x)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo > 0 && x - values[lo - 1] <= values[lo] - x) --lo;
  return lo;
}

QString Shown(double v) {
  return QString::fromStdString(FloatToText(v, FloatFormat::General, 4, 0));
}

}  // namespace

QString UnitOf(SeriesKind kind) {
  switch (kind) {
    case SeriesKind::ClearnessIndex:
      return QStringLiteral("p.u.");
    case SeriesKind::Temperature:
      return QStringLiteral("°C");
    case SeriesKind::Wind:
      break;
  }
  return QStringLiteral("m/s");
}

// x and y are pixels of the chart's layout, not of the widget; ShowValuesAt converts them.
QString ValuesAt(const TGrafico& drawn, ProfileChart which, SeriesKind kind, int x, int y) {
  const PlotMapping plot = drawn.Mapping();
  if (!plot.Contains(x, y) || drawn.XSeriesList.empty() || !plot.HasXScale()) return {};
  const TDAofNReal& xs = drawn.XSeriesList.front()->Values;
  if (xs.Length() == 0) return {};
  const int i = NearestIndex(xs, plot.XAt(x));
  QString text;
  // With 24 hours a day, index 50 is 50 / 24 = 2 and 50 % 24 = 2: Invierno, hora 2. The cap at 3
  // keeps an index past the fourth day within kSeasons.
  if (which == ProfileChart::Seasonal)
    text = QStringLiteral("%1, hora %2")
               .arg(QString::fromUtf8(kSeasons[std::min(i / kHoursPerDay, 3)]))
               .arg(i % kHoursPerDay);
  else
    text = QStringLiteral("Día %1").arg(i + 1);
  const QString unit = UnitOf(kind);
  // A series shorter than the x values is left out where it has no value.
  for (const auto& ys : drawn.YSeriesList)
    if (i < ys->Values.Length())
      text += QStringLiteral("\n%1: %2 %3")
                  .arg(QString::fromStdString(Cp1252ToUtf8(ys->Name)), Shown(ys->Values[i]), unit);
  return text;
}

ChartView::ChartView(ProfileChart which, QWidget* parent) : QWidget(parent), which_(which) {
  setMinimumSize(120, 60);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Without it, moves arrive only while a button is held, and the values would not follow a
  // hovering pointer.
  setMouseTracking(true);

  Tip = new QLabel(this, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
  Tip->setObjectName("ChartTip");
  Tip->setPalette(QToolTip::palette());
  Tip->setFont(QToolTip::font());
  Tip->setForegroundRole(QPalette::ToolTipText);
  Tip->setBackgroundRole(QPalette::ToolTipBase);
  Tip->setAutoFillBackground(true);
  Tip->setFrameStyle(QFrame::Box | QFrame::Plain);
  Tip->setMargin(4);
  // Showing the tip must not make it the active window, or the keys would no longer reach the
  // chart.
  Tip->setAttribute(Qt::WA_ShowWithoutActivating);
  Tip->setAttribute(Qt::WA_TransparentForMouseEvents);

  // Its keys (zoom, pan, Escape) after a click or a turn of the wheel on it.
  setFocusPolicy(Qt::WheelFocus);
  band_ = new QRubberBand(QRubberBand::Rectangle, this);
  // Tells a click from a double click: a release starts the timer and a double click stops it. The
  // point is looked up when the time is out, in the chart held then.
  click_ = new QTimer(this);
  click_->setSingleShot(true);
  connect(click_, &QTimer::timeout, this, [this] {
    if (const std::optional<int> i = PointAt(clickAt_); i && PointClicked) PointClicked(*i);
  });

  Menu = new QMenu(this);
  CopyAction = Menu->addAction(QStringLiteral("Copiar el gráfico"));
  SaveAction = Menu->addAction(QStringLiteral("Guardar el gráfico..."));
  SaveNumbersAction = Menu->addAction(QStringLiteral("Guardar los valores como CSV..."));
}

void ChartView::Invalidate() {
  image_ = QImage();
  // This is what makes Image draw again: it compares sizes, and the invalid size equals no box. An
  // empty image_ alone would not do it.
  drawnSize_ = QSize();
  Tip->hide();
  update();
}

void ChartView::SetChart(std::unique_ptr<TGrafico> chart, SeriesKind kind) {
  // The zoom is left as it is, so a chart set in answer to ZoomChanged does not undo it.
  chart_ = std::move(chart);
  kind_ = kind;
  text_.clear();
  Invalidate();
}

void ChartView::SetText(const QString& text) {
  // With no chart, Image returns the empty image and paintEvent writes the text instead.
  chart_.reset();
  text_ = text;
  Invalidate();
}

constexpr QSize kSmallestLayout(640, 320);

// A box 320 wide gets 2, a layout 640 wide shown at half size; from 640 up it is 1. Only the width
// counts, and a width of 0 gives 1 instead of a division by zero.
double LayoutScale(QSize box) {
  return box.width() <= 0
             ? 1.0
             : std::max(1.0, static_cast<double>(kSmallestLayout.width()) / box.width());
}

double FittingLayoutScale(QSize box, const std::function<std::vector<TRect>(int, int)>& boxesAt) {
  double scale = LayoutScale(box);
  if (box.isEmpty()) return scale;
  // A layout a tenth larger each time: the texts keep their size while the
  // room around them grows, so a few steps fit the longest title.
  for (int step = 0; step < 40; ++step, scale *= 1.1) {
    // A box of 640 x 320 is tried as 640 x 320, 704 x 352, 774 x 387 and so on. If none of the 40
    // sizes fits, the scale returned is about 45 times the first and has not been tried itself.
    const int w = static_cast<int>(std::lround(box.width() * scale));
    const int h = static_cast<int>(std::lround(box.height() * scale));
    if (AllInside(boxesAt(w, h), w, h)) break;
  }
  return scale;
}

double FittingLayoutScale(TGrafico& chart, QSize box) {
  MeasuringSurface measure;
  return FittingLayoutScale(box, [&](int w, int h) {
    // Cleared for each trial, so that only the boxes of this size are judged.
    measure.Clear();
    chart.Draw(measure, w, h);
    return measure.TextBoxes();
  });
}

QImage DrawnForBox(TGrafico& chart, QSize box, double ratio, double* layoutScale) {
  const double scale = FittingLayoutScale(chart, box);
  if (layoutScale != nullptr) *layoutScale = scale;
  QImage image = Render(chart, static_cast<int>(std::lround(box.width() * scale)),
                        static_cast<int>(std::lround(box.height() * scale)), ratio);
  if (scale == 1) return image;
  // A box of 320 x 200 at ratio 1.5 becomes 480 x 300 pixels. Rounding up keeps a fractional last
  // pixel covered, and the ratio set on the image below makes it 320 wide again to a painter.
  const QSize pixels(static_cast<int>(std::ceil(box.width() * ratio)),
                     static_cast<int>(std::ceil(box.height() * ratio)));
  image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image.setDevicePixelRatio(ratio);
  return image;
}

ChartView::TextsShown ChartView::Texts() {
  // Drawing comes first, because it sets drawnScale_ for the present box. An image that is not
  // null also means there is a chart to draw below.
  if (Image().isNull()) return {};
  const QSize box = ChartBox().size();
  const int w = static_cast<int>(std::lround(box.width() * drawnScale_));
  const int h = static_cast<int>(std::lround(box.height() * drawnScale_));
  RecordingSurface recorded;
  chart_->Draw(recorded, w, h);
  TextsShown texts;
  for (const TRect& r : recorded.TextBoxes()) {
    ++texts.Count;
    if (!AllInside({&r, 1}, w, h)) ++texts.Cut;
  }
  return texts;
}

double ChartView::LayoutScale() const {
  // With no image there is no fitted scale yet, so the starting one stands in.
  return image_.isNull() ? borx::LayoutScale(ChartBox().size()) : drawnScale_;
}

QRect ChartView::ChartBox() const {
  // The widget itself from 3:2 to 3:1; beyond, the largest box of that
  // bound.
  QSize box = size();
  // A widget of 900 x 200 is wider than 3:1 and gets a box of 600 x 200 at x = 150; one of 300 x
  // 400 gets 300 x 200 at y = 100. Comparing products avoids dividing by a height of 0.
  if (box.width() > 3 * box.height())
    box = QSize(3, 1).scaled(size(), Qt::KeepAspectRatio);
  else if (2 * box.width() < 3 * box.height())
    box = QSize(3, 2).scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box);
}

const QImage& ChartView::Image() {
  const QSize size = ChartBox().size();
  const double ratio = devicePixelRatioF();
  if (!chart_ || (size == drawnSize_ && ratio == drawnRatio_)) return image_;
  // Noted before drawing, so that a chart that fails is not tried again at every repaint; image_
  // stays empty and the message is shown.
  drawnSize_ = size;
  drawnRatio_ = ratio;
  image_ = QImage();
  if (size.isEmpty()) return image_;
  try {
    image_ = DrawnForBox(*chart_, size, ratio, &drawnScale_);
    text_.clear();
  } catch (const std::exception& e) {
    // Shown in its place; another size draws it again.
    text_ = QString::fromStdString(Describe(e, Language::Spanish).Message);
  }
  return image_;
}

void ChartView::paintEvent(QPaintEvent*) {
  const QImage& image = Image();
  QPainter p(this);
  if (image.isNull()) {
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text_);
    return;
  }
  // At the widget's own ratio: one image pixel to one device pixel.
  p.drawImage(ChartBox().topLeft(), image);
}

void ChartView::ShowValuesAt(QPoint at) {
  const TGrafico* drawn = Drawn();
  // Pointer to layout: with the box at x = 150 and a scale of 2, a pointer at 200 is layout column
  // 100.
  const QPoint inBox = at - ChartBox().topLeft();
  const double scale = LayoutScale();
  const QString text =
      drawn ? ValuesAt(*drawn, which_, kind_, static_cast<int>(std::lround(inBox.x() * scale)),
                       static_cast<int>(std::lround(inBox.y() * scale)))
            : QString();
  if (text.isEmpty()) {
    Tip->hide();
    return;
  }
  if (Tip->text() != text) {
    Tip->setText(text);
    Tip->setWindowTitle(text);
    Tip->adjustSize();
  }
  // Below and right of the pointer, or on its other side near the
  // screen's edge.
  const QPoint pointer = mapToGlobal(at);
  QPoint place = pointer + QPoint(16, 20);
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    if (place.x() + Tip->width() > area.right()) place.rx() = pointer.x() - 16 - Tip->width();
    if (place.y() + Tip->height() > area.bottom()) place.ry() = pointer.y() - 8 - Tip->height();
  }
  Tip->move(place);
  Tip->show();
}

void ChartView::leaveEvent(QEvent* event) {
  Tip->hide();
  QWidget::leaveEvent(event);
}

void ChartView::hideEvent(QHideEvent* event) {
  // The tip is a window of its own and would stay on the screen when the chart is hidden.
  Tip->hide();
  QWidget::hideEvent(event);
}

void ChartView::contextMenuEvent(QContextMenuEvent* event) {
  if (Drawn() == nullptr) return;
  Tip->hide();
  Menu->popup(event->globalPos());
}

std::optional<double> ChartView::XAt(int column) const {
  const TGrafico* drawn = Drawn();
  if (drawn == nullptr) return std::nullopt;
  const PlotMapping plot = drawn->Mapping();
  if (!plot.HasXScale()) return std::nullopt;
  return plot.XAt(static_cast<int>(std::lround((column - ChartBox().left()) * LayoutScale())));
}

std::optional<int> ChartView::PointAt(QPoint at) const {
  const TGrafico* drawn = Drawn();
  if (drawn == nullptr || drawn->XSeriesList.empty()) return std::nullopt;
  const PlotMapping plot = drawn->Mapping();
  const QPoint inBox = at - ChartBox().topLeft();
  const int x = static_cast<int>(std::lround(inBox.x() * LayoutScale()));
  const int y = static_cast<int>(std::lround(inBox.y() * LayoutScale()));
  const TDAofNReal& xs = drawn->XSeriesList.front()->Values;
  if (!plot.Contains(x, y) || !plot.HasXScale() || xs.Length() == 0) return std::nullopt;
  return NearestIndex(xs, plot.XAt(x));
}

ChartView::XRange ChartView::Asked() const {
  if (zoom_) return *zoom_;
  const auto [from, to] = XRangeOf(which_);
  return {from, to};
}

void ChartView::SetZoom(std::optional<XRange> range) {
  if (range) {
    const auto [first, last] = XRangeOf(which_);
    const double full = last - first;
    double from = std::min(range->From, range->To), to = std::max(range->From, range->To);
    // The narrowest zoom is 1/48 of the full range, widened about its middle: for a range 96 wide,
    // 2 units, 1 to each side.
    if (to - from < full / 48) {
      const double middle = from + (to - from) / 2;
      from = middle - full / 96;
      to = middle + full / 96;
    }
    // Moved back inside the documented range; as wide as it, no zoom.
    if (from < first) to += first - from, from = first;
    // With a range of 0 to 96, 80 to 110 moves to 66 to 96 and keeps its width. For -10 to 100,
    // the step above gives 0 to 110 and this one -14 to 96, which covers the range and so clears
    // the zoom.
    if (to > last) from -= to - last, to = last;
    if (from <= first && to >= last)
      range.reset();
    else
      range = XRange{std::max(from, first), to};
  }
  const bool same = range.has_value() == zoom_.has_value() &&
                    (!range || (range->From == zoom_->From && range->To == zoom_->To));
  // Stored before the call, so that Asked gives the new range to whoever handles it. An unchanged
  // range makes no call.
  zoom_ = range;
  if (!same && ZoomChanged) ZoomChanged();
}

void ChartView::ZoomBy(double factor, double about) {
  const XRange r = Asked();
  // Keeps about at the same share of the width: 0 to 96 halved about 24 gives 12 to 60, and 24 is
  // a quarter of the way in both.
  SetZoom(XRange{about - (about - r.From) * factor, about + (r.To - about) * factor});
}

void ChartView::PanBy(double units) {
  if (!zoom_) return;
  SetZoom(XRange{zoom_->From + units, zoom_->To + units});
}

void ChartView::wheelEvent(QWheelEvent* event) {
  // A notch of the wheel is 120. Smaller turns, as touchpads send, count as 0 steps and go to the
  // base class.
  const int steps = event->angleDelta().y() / 120;
  const std::optional<double> about = XAt(event->position().toPoint().x());
  if (steps == 0 || !about || Drawn() == nullptr) {
    QWidget::wheelEvent(event);
    return;
  }
  const XRange r = Asked();
  // Turning back gives negative steps, and 0.8 to the power -1 widens by 1.25. The clamp serves a
  // pointer beside the plot, which would otherwise zoom about a place outside the range.
  ZoomBy(std::pow(0.8, steps), std::clamp(*about, r.From, r.To));
  event->accept();
}

void ChartView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || Drawn() == nullptr) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressAt_ = event->position().toPoint();
  // A pan is reckoned from the range and scale at the press, not from the last move, so rounding
  // does not add up and a chart replaced meanwhile does not disturb it.
  pressRange_ = Asked();
  const PlotMapping plot = Drawn()->Mapping();
  // Widget pixels to x units: at layout scale 2 and an XScale of 10, one pixel is 0.2 units.
  // Without an x scale it is 0, and a pan moves nothing.
  pressUnitsPerPixel_ = plot.HasXScale() ? LayoutScale() / plot.XScale : 0;
  gesture_ = event->modifiers() & Qt::ShiftModifier ? Gesture::Band : Gesture::Click;
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (gesture_ != Gesture::None && (event->buttons() & Qt::LeftButton)) {
    const bool far = (at - pressAt_).manhattanLength() >= QApplication::startDragDistance();
    // Happens without a zoom too: such a drag moves nothing, but its release no longer counts as a
    // click.
    if (gesture_ == Gesture::Click && far) gesture_ = Gesture::Pan;
    if (gesture_ == Gesture::Pan && zoom_) {
      // Dragging 50 pixels right at 0.2 units each takes 10 from both ends, so the chart follows
      // the pointer.
      const double units = (pressAt_.x() - at.x()) * pressUnitsPerPixel_;
      SetZoom(XRange{pressRange_.From + units, pressRange_.To + units});
    } else if (gesture_ == Gesture::Band && far) {
      band_->setGeometry(QRect(QPoint(std::min(pressAt_.x(), at.x()), ChartBox().top()),
                               QPoint(std::max(pressAt_.x(), at.x()), ChartBox().bottom())));
      band_->show();
    }
    Tip->hide();
    return;
  }
  ShowValuesAt(at);
  QWidget::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || gesture_ == Gesture::None) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const QPoint at = event->position().toPoint();
  const Gesture done = gesture_;
  gesture_ = Gesture::None;
  // The band shows only once the drag has gone far enough, so a click with Shift neither zooms nor
  // selects a point.
  if (done == Gesture::Band && band_->isVisible()) {
    band_->hide();
    const std::optional<double> from = XAt(pressAt_.x()), to = XAt(at.x());
    // A band drawn leftwards gives its ends in reverse, and SetZoom puts them in order.
    if (from && to) SetZoom(XRange{*from, *to});
  } else if (done == Gesture::Click) {
    // A click, unless the second of a double click follows.
    clickAt_ = at;
    click_->start(QApplication::doubleClickInterval());
  }
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event) {
  click_->stop();
  // A second release follows the double click; with no gesture it is not taken for another click.
  gesture_ = Gesture::None;
  if (event->button() == Qt::LeftButton) SetZoom(std::nullopt);
}

void ChartView::keyPressEvent(QKeyEvent* event) {
  const XRange r = Asked();
  const double middle = r.From + (r.To - r.From) / 2;
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomBy(0.8, middle);
      return;
    case Qt::Key_Minus:
      // The inverse of the 0.8 above, so plus and then minus restore the range unless SetZoom had
      // to limit it.
      ZoomBy(1.25, middle);
      return;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (zoom_) {
        // A tenth of the visible width at each press.
        PanBy((event->key() == Qt::Key_Left ? -0.1 : 0.1) * (r.To - r.From));
        return;
      }
      break;
    case Qt::Key_Escape:
      // Without a zoom the key goes on to the base class, which ignores it, so a parent widget can
      // use it.
      if (zoom_) {
        SetZoom(std::nullopt);
        return;
      }
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace borx
