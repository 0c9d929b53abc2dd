// What lies behind a point of a profile chart (#58), for beside the
// charts: the chart of the steps the report formed the point from
// (profiles/pointdetail.hpp), drawn as the window draws its charts (a
// ChartView), and a line counting those steps and their samples.
#pragma once

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QWidget>
#include <string>

#include "model/umodelosintborx.hpp"
#include "profiles/profilecharts.hpp"
#include "window/chartview.hpp"

namespace borx {

class PointDetailView : public QWidget {
 public:
  explicit PointDetailView(QWidget* parent = nullptr);

  // Shows what lies behind point index of the series' chart which, the
  // point numbered as the chart's x values are, from 0 (24 s + h on the
  // seasonal chart, day - 1 on the annual one). The deformers are read
  // here and not kept. An error (a point the chart does not have, a series
  // the report refuses) shows its words in the chart's place instead:
  // false then.
  bool Show(const std::string& seriesName, const TDAOf_ddp_VectDeMuestras& deformers,
            ProfileChart which, int index);
  // Shows nothing.
  void Clear();

  // The point shown, when a chart is.
  bool Showing() const noexcept { return showing_; }
  ProfileChart Which() const noexcept { return which_; }
  int Index() const noexcept { return index_; }

  // The chart, drawn for the screen. Its tip and its right-click menu name
  // the profile charts' values and act on them, so they stay closed here.
  ChartView* Chart;
  // "N pasos de M muestras cada uno".
  QLabel* Caption;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool showing_ = false;
  ProfileChart which_ = ProfileChart::Seasonal;
  int index_ = -1;
};

}  // namespace borx
