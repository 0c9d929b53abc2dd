// What a report is given: its settings (a value, the same for every run),
// the listener that hears it as it runs, the handles of one run (the
// threads its charts are drawn on, the stop), and for a report over many
// models the caller that loads and accepts them.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/umodelosintborx.hpp"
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
  // A file of the series is in place.
  virtual void Written(const std::string& file);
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

// Models loaded ahead of the one whose files are being written.
inline constexpr int kModelsAhead = 2;

// What a report over many models asks of its caller, in the order of a
// model's life: Load and Accept on a loading thread of the report's own,
// in model order and at most kModelsAhead models ahead of the one being
// written; the others on the calling thread, in model order, Next, then
// Loading while the report waits for the model, Loaded, Writing, the
// listener's calls for its series, and Ended. Keep follows Accept on a
// thread of the report's; Folder from any thread.
class ReportModels : public ReportListener {
 public:
  // Loads model i, raising on failure, with the report's Progress (the
  // share of its text read), Stop (set when the report gives up),
  // SeriesRead and Abandoned (the series drawn while the rest of the text
  // is read) in its options; report's other fields are unset.
  virtual std::unique_ptr<TModeloSintetizadorBORX> Load(int i, const LoadOptions& report) = 0;
  // The folder of model i's files, ending with its separator (empty: the
  // settings' folder): its charts are drawn for it before Accept makes it.
  virtual std::string Folder(int i);
  // Accepts model i, right after its load: raises to refuse it (its
  // warnings are still told, none of its files written), or makes the
  // folder of its files.
  virtual void Accept(int i, TModeloSintetizadorBORX& model) = 0;
  // Keeps model i once accepted (its cache written), in model order, on
  // the loading thread or on one of its own while the next model loads;
  // raises to refuse it still.
  virtual void Keep(int i, TModeloSintetizadorBORX& model);
  // Model i is next.
  virtual void Next(int i);
  // The share of model i's text read so far, while the report waits for it.
  virtual void Loading(int i, int percent);
  // Model i has loaded; its series follow.
  virtual void Loaded(int i, const TModeloSintetizadorBORX& model);
  // Model i, accepted, writes its files next, those of the models before
  // it all in place: raises to refuse it still (none of its files is
  // written).
  virtual void Writing(int i, const TModeloSintetizadorBORX& model);
  // Model i is done: its files written (no failure), or what stopped it;
  // model is null when its load failed. The files of its series before the
  // failure stay written.
  virtual void Ended(int i, std::unique_ptr<TModeloSintetizadorBORX> model,
                     std::exception_ptr failure);
};

}  // namespace borx
