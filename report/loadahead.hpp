// The loading ahead of a report over many models: one thread loads the
// models in order, at most kModelsAhead ahead of the one being written,
// and the caller accepts each there, right after its load, then keeps it
// on a thread of its own while the next model loads; the writer
// waits for each model in turn, hearing how far its text has been read.
// The series of a text are heard as they are read.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "report/reportsettings.hpp"

namespace borx {

class LoadAhead {
 public:
  // What the load of a model left: the model (also one refused) and the
  // failure of its load, its acceptance or its folder.
  struct Result {
    std::unique_ptr<TModeloSintetizadorBORX> Model;
    std::exception_ptr Failure;
  };

  // What the loads tell, on the thread that loads, with no lock held.
  struct Hooks {
    // Model i has loaded and been accepted, or failed.
    std::function<void(int i)> Ready;
    // The series of model i's text, as LoadOptions::SeriesRead and
    // Abandoned hear them.
    std::function<void(int i, int series, int count, const std::string& name,
                       const DeformerRow& deformers)>
        SeriesRead;
    std::function<void(int i)> Abandoned;
  };

  LoadAhead(int models, ReportModels& caller, Hooks hooks);
  // Stops the load running and waits for it.
  ~LoadAhead();
  LoadAhead(const LoadAhead&) = delete;
  LoadAhead& operator=(const LoadAhead&) = delete;

  // Starts the loading thread: empty, or why there is none (UTF-8); then
  // each model loads on the calling thread when it is waited for.
  std::string Start();
  // Model i as loaded, or nullptr while it is not (from any thread). It
  // stays put until Take.
  const Result* Ready(int i);
  // Waits for model i (the calling thread), telling the caller how far its
  // text has been read.
  const Result& Wait(int i);
  // Model i, handed on once its files are written; the next may load.
  std::unique_ptr<TModeloSintetizadorBORX> Take(int i);
  void Done();

 private:
  struct Slot {
    Result Loaded;
    bool Ready = false;
    int Percent = -1;  // of its text read, while it loads
  };
  void LoadAll();
  void Load(int i, bool isInline);
  void KeepAll();
  // The caller's Keep of a model accepted.
  void Keep(int i, Result& r);
  // Model i is ready.
  void Finish(int i, Result r);

  ReportModels& caller_;
  const Hooks hooks_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stop_{false};
  int writing_ = 0;      // the model being written
  int loaded_ = 0;       // models loaded on the loading thread, for the keeping thread
  bool loading_ = true;  // the loading thread loads on
  std::thread thread_;
  std::thread keeper_;
};

}  // namespace borx
