// One profile chart in the window, drawn for the screen: laid out at the
// size it is shown (the widget, from 3:2 to 3:1; a box below 640 x 320,
// or one too small for the chart's texts to lie whole inside it, gets a
// larger layout scaled down) and painted at the screen's device pixel ratio,
// so that its text keeps its size in device-independent pixels. The values
// under the mouse show in a tip over it; a right click offers to copy or
// save it.
#pragma once

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRect>
#include <QRubberBand>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "chart/surface.hpp"
#include "profiles/profilecharts.hpp"
#include "profiles/profiles.hpp"

namespace borx {

// Layout pixels to a pixel of a chart's box: above 1 for a box narrower
// than the smallest layout, 640 x 320, below which the axis labels in the
// files' text size would run into one another.
double LayoutScale(QSize box);
// The layout scale at which every text of a chart lies whole inside its
// layout: LayoutScale(box), or larger where a text (a long axis title) needs
// more room than that layout gives. boxesAt lays the chart out at a size and
// gives its texts' boxes; the second form measures in the chart font.
double FittingLayoutScale(QSize box, const std::function<std::vector<TRect>(int, int)>& boxesAt);
double FittingLayoutScale(TGrafico& chart, QSize box);
// The chart as a box of that size shows it at the device pixel ratio: laid
// out at the box's size times FittingLayoutScale (given in layoutScale), as
// many device pixels as the box has.
QImage DrawnForBox(TGrafico& chart, QSize box, double ratio, double* layoutScale = nullptr);

// What the tip says at the point (x, y) of a drawn profile chart, in the
// pixels of that drawing: for the x value nearest to x, the season and hour
// (seasonal chart) or the day of the year, 1-365 (annual chart), then VE,
// PE_20% and PE_80% with the series' unit. Empty outside the plot.
QString ValuesAt(const TGrafico& drawn, ProfileChart which, SeriesKind kind, int x, int y);

// The unit of a series' values: "p.u.", "°C" or "m/s".
QString UnitOf(SeriesKind kind);

class ChartView : public QWidget {
 public:
  explicit ChartView(ProfileChart which, QWidget* parent = nullptr);

  // Shows the chart (kind: its series', for the units of the tip) or, with
  // SetText, a short text instead.
  void SetChart(std::unique_ptr<TGrafico> chart, SeriesKind kind);
  void SetText(const QString& text);

  ProfileChart Which() const noexcept { return which_; }
  // The chart as shown: drawn at ChartBox's size and the widget's device
  // pixel ratio, drawn again when either changed since. Null when a text is
  // shown (a failed drawing shows its error).
  const QImage& Image();
  const QString& Text() const noexcept { return text_; }
  // The part of the widget the chart takes: the whole widget when it is
  // from 3:2 to 3:1, else the largest box of the nearer bound, centred.
  QRect ChartBox() const;
  // Layout pixels to a pixel of the chart's box: above 1 for a box smaller
  // than the smallest layout, or than its texts need, which is drawn at that
  // layout and scaled down.
  double LayoutScale() const;
  // The chart whose layout Image shows, or nullptr.
  const TGrafico* Drawn() const noexcept { return image_.isNull() ? nullptr : chart_.get(); }
  // The texts of the chart as Image shows it, and how many of them do not
  // lie whole inside its layout, by the recording surface's measure.
  struct TextsShown {
    int Count = 0, Cut = 0;
  };
  TextsShown Texts();

  // The x range shown, when the chart is zoomed: the wheel zooms about the
  // pointer, a drag pans, a drag with Shift zooms to the range it covers,
  // + and - zoom about the middle, the arrows pan, and a double click or
  // Escape goes back to the documented axis. Always within the documented
  // range, never narrower than a 48th of it.
  struct XRange {
    double From = 0, To = 0;
  };
  const std::optional<XRange>& Zoom() const noexcept { return zoom_; }
  void SetZoom(std::optional<XRange> range);
  // Heard when the zoom changed: the owner gives the chart zoomed anew.
  std::function<void()> ZoomChanged;
  // A single click on the plot (told from a double click by the
  // platform's interval): the index of the point nearest to it.
  std::function<void(int)> PointClicked;
  // The index of the point nearest to the widget's point on the plot.
  std::optional<int> PointAt(QPoint at) const;

  // The tip of the values under the mouse, a tool-tip window. Its text is
  // also its window's title, which the window system and assistive tools
  // read.
  QLabel* Tip;
  // The right click's menu: copy the chart, save it, save its numbers.
  QMenu* Menu;
  QAction* CopyAction;
  QAction* SaveAction;
  QAction* SaveNumbersAction;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Shows the values at a point of the widget in the tip, or hides it.
  void ShowValuesAt(QPoint at);

  void Invalidate();
  // The x value at a column of the widget, by the drawn chart's scale.
  std::optional<double> XAt(int column) const;
  // The range asked for now: the zoom, or the documented range.
  XRange Asked() const;
  void ZoomBy(double factor, double about);
  void PanBy(double units);

  ProfileChart which_;
  SeriesKind kind_ = SeriesKind::Wind;
  std::unique_ptr<TGrafico> chart_;
  QString text_;
  QImage image_;
  // What image_ was drawn for; an empty size when it must be drawn again.
  QSize drawnSize_;
  double drawnRatio_ = 0;
  double drawnScale_ = 1;
  std::optional<XRange> zoom_;
  // A press of the left button: where, the range then, and what it does.
  enum class Gesture { None, Click, Pan, Band };
  Gesture gesture_ = Gesture::None;
  QPoint pressAt_;
  XRange pressRange_;
  double pressUnitsPerPixel_ = 0;
  QRubberBand* band_;
  QTimer* click_;
  QPoint clickAt_;
};

}  // namespace borx
