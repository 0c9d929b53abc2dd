// What a report is given: its settings (a value, the same for every run),
// the listener that hears it as it runs, and the handles of one run (the
// threads its charts are drawn on, the stop).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/workqueue.hpp"
#include "profiles/profilecharts.hpp"
#include "report/chartformats.hpp"
#include "report/outputfolder.hpp"

namespace borx {

struct ReportSettings {
  // Folder the files go to, ending with its separator.
  std::string Folder = DefaultOutputFolder();
  // The files of each chart, written in this order.
  std::vector<OutputFormat> Formats{OutputFormat::Jpeg};
  // Series drawn at once; 1 draws them one after the other.
  int Jobs = 1;
  // Draws the y axes fitted to the data instead of the documented ranges.
  bool FitAxes = false;
};

// Hears a report, on the thread that runs it, in series order. Each call
// does nothing unless overridden.
class ReportListener {
 public:
  virtual ~ReportListener() = default;
  // Series i (0-based) of the model is next.
  virtual void SeriesNext(int i, const std::string& name);
  // A chart of the series has values outside its y axis.
  virtual void OutsideAxis(const std::string& seriesName, const AxisWarning& warning);
  // Before the first series: fewer threads than asked for could be
  // started; the series are drawn on those, or on the calling thread.
  virtual void ThreadsShort(const ThreadShortfall& shortfall);
};

struct ReportRun {
  // The threads the charts are drawn on (StartChartDrawers); nullptr: each
  // on the thread that encodes it.
  WorkQueue* Drawers = nullptr;
  // Once *Stop is true, the report ends quietly after the file it is
  // putting in place: no other file is written (a window that closes).
  const std::atomic<bool>* Stop = nullptr;

  bool Stopped() const noexcept { return Stop != nullptr && *Stop; }
};

}  // namespace borx
