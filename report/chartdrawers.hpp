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

// Threads that draw charts, each of which sets up its fonts (the shared
// engines, or its own where they cannot be had) and its image as it
// starts: the first text drawn on a thread waits for that (a few
// milliseconds of CPU, one thread after the other), so the first of these
// are made before a model loads and get ready while it does; the report
// adds those its charts pay for (ChartDrawersFor, WorkQueue::Grow). Each
// is started only while room is left for its fonts and its image (fewer
// threads, down to none, where memory is short: the queue's Shortfall).
// Needs the toolkit's application object.
std::unique_ptr<WorkQueue> StartChartDrawers(int threads);
// Drawing threads made before the first model loads: those whose set-up
// the smallest report pays for.
inline constexpr int kEarlyChartDrawers = 1;
// The drawing threads that pay for their set-up in a report of that many
// charts drawn (images and vector files) by that many workers on a machine
// of that many cores: one for every kChartsPerDrawer charts, at most two
// for every three workers and one a core. Each draws and encodes its charts
// on its own image and encoder buffer; one more sets up its own image and
// encoder (about 4 MiB and 4 ms of CPU; the chart font's engines are
// shared, sharedchartfont.hpp), and only the charts it takes from the
// others make up for that. Only a worker waits for a chart, and part of its
// time goes to the series' statistics and files: over many models, whose
// charts come no faster than their loads, more drawing threads than that
// wait idle (#53).
int ChartDrawersFor(long long charts, int workers, int cores);
inline constexpr int kChartsPerDrawer = 5;

// Runs draw on one of the drawing threads, if there are any (drawers may be
// nullptr), and waits for it; its error is passed on.
void DrawOn(WorkQueue* drawers, const std::function<void()>& draw);

// The chart drawn on this thread's profile-chart-sized image, reused from
// chart to chart: valid until the thread draws the next one.
const QImage& DrawRaster(TGrafico& chart);

}  // namespace borx
