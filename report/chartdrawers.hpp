// The threads the report's charts are drawn on, and the drawing of a chart
// on one of them: the toolkit sets up a thread's fonts the first time it
// draws text there, so charts go to a few threads made early.
#pragma once

#include <QImage>
#include <functional>
#include <memory>

#include "platform/workqueue.hpp"

namespace borx {

class TGrafico;

// Threads that draw charts, each of which sets up its fonts as it starts:
// the first text drawn on a thread waits for that (several milliseconds,
// one thread after the other), so these are made before a model loads and
// get ready while it does. Each is started only while room is left for
// its fonts and its image (fewer threads, down to none, where memory is
// short: the queue's Shortfall). Needs the toolkit's application object.
std::unique_ptr<WorkQueue> StartChartDrawers(int threads);
// Drawing threads enough for the report's charts: each draws and encodes
// its raster charts (on its own image and encoder buffer), and every one
// more waits longer for its fonts and keeps one more image.
inline constexpr int kChartDrawers = 4;
// For a report over many models, whose series keep more of them busy at
// once than one model's do.
inline constexpr int kManyModelChartDrawers = 8;

// Runs draw on one of the drawing threads, if there are any (drawers may be
// nullptr), and waits for it; its error is passed on.
void DrawOn(WorkQueue* drawers, const std::function<void()>& draw);

// The chart drawn on this thread's profile-chart-sized image, reused from
// chart to chart: valid until the thread draws the next one.
const QImage& DrawRaster(TGrafico& chart);

}  // namespace borx
