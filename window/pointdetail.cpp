/*
 * Draws the steps behind one point of a profile chart, with a line below that counts them. Show
 * makes the chart and its caption, or puts an error's words in the chart's place; Clear empties
 * both. An event filter on the chart takes the mouse events before the chart can answer them.
 */
#include "window/pointdetail.hpp"

#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "profiles/pointdetail.hpp"
#include "texts/catalogue.hpp"
#include "texts/messages.hpp"

namespace borx {

PointDetailView::PointDetailView(QWidget* parent) : QWidget(parent) {
  setObjectName("PointDetail");
  Chart = new ChartView(ProfileChart::Seasonal, this);
  Chart->setObjectName("PointDetailChart");
  Chart->installEventFilter(this);
  Caption = new QLabel(this);
  Caption->setObjectName("PointDetailCaption");
  // Whole in a narrow window too.
  Caption->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Chart, 1);
  layout->addWidget(Caption);
}

bool PointDetailView::Show(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
                           ProfileChart which, int index) {
  // Kept before the chart is made: after a failure Which and Index still name the point asked for,
  // while Showing is false.
  which_ = which;
  index_ = index;
  try {
    PointDetailChart detail = MakePointDetailChart(which, seriesName, deformers, index);
    Chart->SetChart(std::move(detail.Chart), KindOf(seriesName));
    Caption->setText(QString::fromStdString(
        Words(N_("%1$s steps of %2$s samples each"),
              {std::to_string(detail.Steps), std::to_string(detail.Samples)}, Language::Spanish)));
    showing_ = true;
  } catch (const std::exception& e) {
    Chart->SetText(QString::fromStdString(Describe(e, Language::Spanish).Message));
    Caption->clear();
    showing_ = false;
  }
  return showing_;
}

void PointDetailView::Clear() {
  Chart->SetText(QString());
  Caption->clear();
  showing_ = false;
  // -1 is no point, as points count from 0; which_ keeps its last value.
  index_ = -1;
}

bool PointDetailView::eventFilter(QObject* watched, QEvent* event) {
  // Nor does it zoom: its axes are not a profile chart's.
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      // True ends the event here, as a filter runs ahead of the watched object's own handlers.
      if (watched == Chart) return true;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace borx
