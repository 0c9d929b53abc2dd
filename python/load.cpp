// borx.load: a model file read on a thread of its own while Python's signals
// are heard, the load's warnings as Python warnings, its failure as the
// Python exception it is.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "numeric/spareblocks.hpp"
#include "platform/cp1252.hpp"
#include "platform/filereader.hpp"
#include "platform/workqueue.hpp"
#include "python/errors.hpp"
#include "python/model.hpp"
#include "python/paths.hpp"
#include "python/register.hpp"
#include "texts/catalogue.hpp"
#include "texts/messages.hpp"
#include "texts/warnings.hpp"

namespace borx::python {

namespace {

// Threads that could not be started, as a RuntimeWarning at the caller of load.
void WarnOfThreads(const ThreadShortfall& shortfall) {
  py::module_::import("warnings")
      .attr("warn")(Utf8(Printable(ThreadShortfallText(shortfall, UserLanguage()))),
                    py::handle(PyExc_RuntimeWarning), py::arg("stacklevel") = 1);
}

// The load's warnings as CacheWarning (the threads' as RuntimeWarning),
// issued at the caller of load.
void IssueWarnings(const TModeloSintetizadorBORX& m) {
  if (m.Warnings().empty()) return;
  const py::object type = ErrorsModule().attr("CacheWarning");
  const py::object warn = py::module_::import("warnings").attr("warn");
  for (const LoadWarning& w : m.Warnings()) {
    if (w.Kind == LoadWarningKind::ThreadsNotStarted) {
      WarnOfThreads(w.Threads);
      continue;
    }
    const py::object offset = w.Offset() >= 0 ? py::object(py::int_(w.Offset())) : py::none();
    warn(type(Utf8(WarningMessage(w, UserLanguage())), FsText(w.File), offset),
         py::arg("stacklevel") = 1);
  }
}

// What a load leaves: the model or its failure, and whether a signal
// stopped it.
struct LoadOutcome {
  std::unique_ptr<const TModeloSintetizadorBORX> Model;
  std::exception_ptr Failure;
  bool Interrupted = false;
  std::string NoThread;  // why the load ran on the caller's thread, or empty
};

// Loads on a thread of its own while this one listens for a signal: Python
// runs its handlers (Ctrl-C's KeyboardInterrupt) only on the main thread,
// when the C code it called asks. Without a thread the load runs here, and
// a signal waits for its end. Called without the GIL.
LoadOutcome LoadListening(const std::string& file, LoadOptions options) {
  LoadOutcome r;
  std::atomic<bool> stop{false};
  options.Stop = &stop;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  const auto load = [&] {
    try {
      auto model = std::make_unique<TModeloSintetizadorBORX>(file, options);
      model->WriteCache();
      r.Model = std::move(model);
    } catch (...) {
      r.Failure = std::current_exception();
    }
    const std::lock_guard lock(mutex);
    done = true;
    finished.notify_one();
  };
  std::thread loader;
  r.NoThread = StartThread(loader, load);
  if (!r.NoThread.empty()) {
    load();
    return r;
  }
  std::unique_lock lock(mutex);
  while (!finished.wait_for(lock, std::chrono::milliseconds(FileReader::kStopLatencyMs),
                            [&] { return done; })) {
    lock.unlock();
    {
      const py::gil_scoped_acquire gil;
      r.Interrupted = PyErr_CheckSignals() != 0;
    }
    lock.lock();
    if (r.Interrupted) {
      stop = true;
      finished.wait(lock, [&] { return done; });
    }
  }
  lock.unlock();
  loader.join();
  return r;
}

Model Load(const py::handle& path, bool cache, int threads) {
  if (threads < 0) throw py::value_error("threads must be 0 (automatic) or more");
  const std::string file = FsBytes(path);
  CheckReadable(file);
  LoadOptions options;
  options.Cache = cache ? CachePolicy::UseAndWrite : CachePolicy::TextOnly;
  options.Threads = threads;
  LoadOutcome r;
  {
    const py::gil_scoped_release release;
    r = LoadListening(file, options);
  }
  // The handler's exception is set; the model, if it got that far, goes.
  if (r.Interrupted) {
    r.Model.reset();
    throw py::error_already_set();
  }
  if (!r.NoThread.empty()) WarnOfThreads({0, 1, r.NoThread});
  if (r.Failure) RaiseModelFailure(r.Failure, file);
  IssueWarnings(*r.Model);
  return Model(file, std::move(r.Model));
}

}  // namespace

namespace {

// A loop of loads as a context manager: while it runs, the sample blocks of
// the models it frees serve its next loads (numeric/spareblocks.hpp).
class SpareBlocksLoop {
 public:
  void Enter() { kept_.emplace(); }
  void Exit(const py::args&) { kept_.reset(); }

 private:
  std::optional<SpareBlocksKept> kept_;
};

}  // namespace

void register_load(py::module_& mod) {
  // The package's own texts, worded from the catalogue in the user's
  // language as the module's errors and warnings are.
  mod.def(
      "_say",
      [](const std::string& key, const std::vector<std::string>& values) {
        return Utf8(Words(key, values, UserLanguage()));
      },
      py::arg("key"), py::arg("values") = std::vector<std::string>{},
      "_say(key, values=[]) -> str: the catalogue's text of key, values put in");
  mod.def(
      "_system_text", [](int err) { return Utf8(SystemText(err, UserLanguage())); },
      py::arg("errno"), "_system_text(errno) -> str: the system's text of errno");
  py::class_<SpareBlocksLoop>(mod, "_SpareBlocks",
                              "with _SpareBlocks(): a loop of loads whose freed sample blocks "
                              "serve its next loads")
      .def(py::init<>())
      .def("__enter__", &SpareBlocksLoop::Enter)
      .def("__exit__", &SpareBlocksLoop::Exit);
  mod.def("load", &Load, py::arg("path"), py::kw_only(), py::arg("cache") = true,
          py::arg("threads") = 0,
          "load(path, *, cache=True, threads=0)\n--\n\n"
          "Loads a model text file (str or os.PathLike). With cache=True the cache beside it\n"
          "serves when it is newer than the text, and a text read rewrites it, as the window\n"
          "does; what the cache could not do is issued as CacheWarning. cache=False reads the\n"
          "text only and writes nothing. threads: the cores the read may use (0: automatic);\n"
          "fewer threads than asked for are issued as RuntimeWarning.\n"
          "Releases the GIL while it reads; Ctrl-C (KeyboardInterrupt) stops it, also while\n"
          "it waits for a pipe's writer. Raises ModelError for a fault in the file,\n"
          "FileNotFoundError for a missing file, OSError (with its errno) for other\n"
          "input/output failures.\n\n"
          "    >>> model = borx.load(path, cache=False)  # path: a model file\n"
          "    >>> model.series_names\n"
          "    ['KTM_Seattle', 'TMP_Seattle', 'VIENTO_Seattle']\n"
          "    >>> model.source, model.step_count, model.sample_count\n"
          "    ('text', 8760, 24)\n");
}

}  // namespace borx::python
