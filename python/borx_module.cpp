// The extension of the Python package borx (borx._borx): a model loaded by
// the model library, its samples as read-only numpy views of the model's own
// storage, its matrices and profiles as arrays, the expression evaluator,
// and the library's errors as the Python exceptions of borx/_errors.py.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "numeric/xmatdefs.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/filereader.hpp"
#include "platform/formatsettings.hpp"
#include "platform/workqueue.hpp"
#include "profiles/profiles.hpp"
#include "texts/messages.hpp"
#include "texts/summary.hpp"

namespace py = pybind11;

namespace borx::python {

namespace {

// ---- Texts and file names

// A file name from the C++ side (bytes) as Python shows it: decoded the way
// os.fsdecode does, so that it encodes back to the same bytes.
py::str FsText(const std::string& bytes) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

// A path argument (str, bytes or os.PathLike) as the bytes the file system
// gets.
std::string FsBytes(const py::handle& path) {
  const py::object fspath = py::reinterpret_steal<py::object>(PyOS_FSPath(path.ptr()));
  if (!fspath) throw py::error_already_set();
  py::object bytes = fspath;
  if (!PyBytes_Check(fspath.ptr())) {
    bytes = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(fspath.ptr()));
    if (!bytes) throw py::error_already_set();
  }
  std::string name = bytes.cast<std::string>();
  // The file system would see the name up to the first NUL only.
  if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return name;
}

py::str Utf8(const std::string& utf8) { return py::str(utf8); }

// ---- Errors

py::object ErrorsModule() { return py::module_::import("borx._errors"); }

[[noreturn]] void Raise(const py::handle& type, const py::object& instance) {
  PyErr_SetObject(type.ptr(), instance.ptr());
  throw py::error_already_set();
}

// The kind of one of the library's errors, as ModelError.kind and
// ExpressionError.kind name it.
const char* KindName(const Error& e) {
  if (const auto* f = dynamic_cast<const FloatError*>(&e); f != nullptr) {
    switch (f->Kind()) {
      case FloatErrorKind::Overflow:
        return "float_overflow";
      case FloatErrorKind::ZeroDivide:
        return "float_zero_divide";
      case FloatErrorKind::Invalid:
        return "float_invalid";
      case FloatErrorKind::Underflow:
        return "float_underflow";
    }
  }
  if (dynamic_cast<const ConversionError*>(&e) != nullptr) return "conversion";
  if (dynamic_cast<const RangeError*>(&e) != nullptr) return "range";
  if (dynamic_cast<const IntOverflowError*>(&e) != nullptr) return "int_overflow";
  if (dynamic_cast<const InOutError*>(&e) != nullptr) return "io";
  return "error";
}

// The OSError of errno (FileNotFoundError, PermissionError, ...) for a file.
[[noreturn]] void RaiseErrno(int err, const std::string& file) {
  const py::str name = FsText(file);
  errno = err;  // last: making the name may have changed it
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
  throw py::error_already_set();
}

// What a person is told about the error, as in the window's first line.
py::str MessageOf(const Error& e) { return Utf8(Describe(e).Message); }

// A failure of the library while a model file was loaded or summarised, as
// the Python exception it is. Called with the GIL held.
[[noreturn]] void RaiseModelFailure(const std::exception_ptr& failure, const std::string& path) {
  try {
    std::rethrow_exception(failure);
  } catch (const InOutError& e) {
    // OSError(errno, message, filename) is the subclass of the errno
    // (FileNotFoundError, PermissionError, ...). A refusal of the library's
    // own without an errno of its own is told as an input/output error.
    const int err = e.Errno() != 0 ? e.Errno() : EIO;
    const py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
        err, MessageOf(e), FsText(e.HasFile() ? e.FileName() : path));
    Raise(py::type::handle_of(error), error);
  } catch (const Error& e) {
    const std::string& file = e.HasFile() ? e.FileName() : path;
    if (e.FileMissing()) RaiseErrno(ENOENT, file);
    const py::object type = ErrorsModule().attr("ModelError");
    const py::object lineno = e.Line() > 0 ? py::object(py::int_(e.Line())) : py::none();
    Raise(type, type(MessageOf(e), FsText(file), lineno, KindName(e)));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw std::runtime_error(e.what());
  }
}

// The errors a load can tell before the library opens the file, the way
// Python's own file functions raise them.
void CheckReadable(const std::string& path) {
  if (const int err = ReadAccessError(path); err != 0) RaiseErrno(err, path);
}

// ---- Arrays

void MakeReadOnly(py::array& a) {
  py::detail::array_proxy(a.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
}

// A copy of a matrix (rows 1..NRows, columns 1..NCols), read-only: the model
// does not change after its load.
py::array MatrixArray(const TMatR& m) {
  py::array_t<double> a({m.NRows, m.NCols});
  auto out = a.mutable_unchecked<2>();
  for (int i = 1; i <= m.NRows; ++i) {
    const double* row = m.Row(i)->Data();
    for (int j = 1; j <= m.NCols; ++j) out(i - 1, j - 1) = row[j];
  }
  py::array result = std::move(a);
  MakeReadOnly(result);
  return result;
}

// The matrix, or None when the model has none or it has no element: a text
// read and a cache read of one model then look alike.
py::object OptionalMatrix(const TMatR* m) {
  if (m == nullptr || m->NRows == 0 || m->NCols == 0) return py::none();
  return MatrixArray(*m);
}

py::array VectorArray(const double* values, int n) {
  py::array_t<double> a(n);
  std::copy(values, values + n, a.mutable_data());
  py::array result = std::move(a);
  MakeReadOnly(result);
  return result;
}

// ---- The model

// A new list of the items of list: py::list(list) would be list itself.
py::list NewList(const py::object& list) {
  PyObject* copy = PySequence_List(list.ptr());
  if (copy == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::list>(copy);
}

struct StateVariable {
  py::str name;
  py::array discretisation;
  py::array reducer_row;
};

class Model {
 public:
  Model(std::string path, std::unique_ptr<const TModeloSintetizadorBORX> model)
      : path_(std::move(path)), m_(std::move(model)) {
    names_.reserve(static_cast<std::size_t>(m_->SeriesCount));
    for (int i = 0; i < m_->SeriesCount; ++i) names_.push_back(Cp1252ToUtf8(m_->SeriesNames[i]));
  }

  const TModeloSintetizadorBORX& M() const noexcept { return *m_; }
  const std::string& Path() const noexcept { return path_; }
  const std::vector<std::string>& Names() const noexcept { return names_; }

  int SampleCount() const {
    if (m_->SeriesCount == 0 || m_->Deformers[0].Length() == 0) return 0;
    return m_->Deformers[0].SampleCount();
  }

  // The series given by index (negative from the end) or by name (the
  // first of that name).
  int SeriesIndex(const py::handle& series) const {
    if (PyUnicode_Check(series.ptr())) {
      // A name that is no UTF-8 (a lone surrogate) names no series either.
      Py_ssize_t size = 0;
      const char* utf8 = PyUnicode_AsUTF8AndSize(series.ptr(), &size);
      if (utf8 == nullptr) PyErr_Clear();
      const std::string_view name =
          utf8 != nullptr ? std::string_view(utf8, static_cast<std::size_t>(size)) : "";
      for (std::size_t i = 0; utf8 != nullptr && i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
      throw py::key_error("no series named " + py::repr(series).cast<std::string>());
    }
    const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(series.ptr()));
    if (!index) {
      PyErr_Clear();
      throw py::type_error(
          "a series is an int or a str, not " +
          py::str(py::type::handle_of(series).attr("__name__")).cast<std::string>());
    }
    int overflow = 0;
    long long i = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    const long long count = m_->SeriesCount;
    if (i < 0) i += count;
    if (overflow != 0 || i < 0 || i >= count)
      throw py::index_error("series index " + py::str(index).cast<std::string>() +
                            " out of range for " + std::to_string(count) + " series");
    return static_cast<int>(i);
  }

  // New lists each time, of the same read-only arrays: what a caller does
  // to a list changes nothing of the model.
  py::list Filters() const {
    if (filters_.is_none()) {
      py::list list;
      for (int k = 0; k < m_->FilterCount(); ++k)
        list.append(py::make_tuple(MatrixArray(m_->FilterA(k)), MatrixArray(m_->FilterB(k))));
      filters_ = std::move(list);
    }
    return NewList(filters_);
  }

  py::list StateVariables() const {
    if (stateVariables_.is_none()) {
      py::list list;
      for (int k = 0; k < m_->StateVarCount; ++k) {
        const TDAofNReal& points = m_->DiscretisationValues[k];
        const TVectR* row = m_->StateReducer ? m_->StateReducer->Row(k + 1) : nullptr;
        list.append(StateVariable{
            Utf8(Cp1252ToUtf8(m_->StateVarNames[k])), VectorArray(points.Data(), points.Length()),
            row != nullptr ? VectorArray(row->Data() + 1, row->N) : VectorArray(nullptr, 0)});
      }
      stateVariables_ = std::move(list);
    }
    return NewList(stateVariables_);
  }

  py::object Matrix(const std::unique_ptr<TMatR>& m, py::object& cache) const {
    if (cache.ptr() == nullptr) cache = OptionalMatrix(m.get());
    return cache;
  }
  py::object StateReducer() const { return Matrix(m_->StateReducer, stateReducer_); }
  py::object ReducerInverse() const { return Matrix(m_->ReducerInverse, reducerInverse_); }
  py::object Raux() const { return Matrix(m_->Raux, raux_); }

  std::string Summary() const {
    std::ostringstream out;
    WriteModelSummary(out, path_, *m_);
    return out.str();
  }

 private:
  std::string path_;  // as given, in the file system's bytes
  std::unique_ptr<const TModeloSintetizadorBORX> m_;
  std::vector<std::string> names_;  // UTF-8
  // Built on first use; arrays of an unchanging model.
  mutable py::object filters_ = py::none();
  mutable py::object stateVariables_ = py::none();
  mutable py::object stateReducer_, reducerInverse_, raux_;
};

// The samples of one series: shape (steps, samples), each row the step's
// ascending samples. A read-only view of the series' block (rows of element
// 0 and then the samples, so the view skips element 0), which keeps the
// model alive through its base. A loaded model's deformers are all made
// over their rows of the block.
py::array Samples(const py::object& self, const py::handle& series) {
  const Model& model = self.cast<const Model&>();
  const TDAOf_ddp_VectDeMuestras& row = model.M().Deformers[model.SeriesIndex(series)];
  const py::ssize_t n = row.SampleCount();
  constexpr auto kDouble = static_cast<py::ssize_t>(sizeof(double));
  py::array a(py::dtype::of<double>(), {static_cast<py::ssize_t>(row.Length()), n},
              {(n + 1) * kDouble, kDouble}, row.SampleData() + 1, self);
  MakeReadOnly(a);
  return a;
}

// The one argument of a method, by position or by keyword, with the
// TypeError texts of a Python function: pybind11's own would show the whole
// summary of the model it was called on.
py::object OneArgument(const char* method, const char* name, const py::args& args,
                       const py::kwargs& kwargs) {
  const std::string f = std::string(method) + "()";
  const std::string quoted = std::string("'") + name + "'";
  if (args.size() > 1)
    throw py::type_error(f + " takes 1 positional argument but " + std::to_string(args.size()) +
                         " were given");
  py::object value = args.size() == 1 ? py::object(args[0]) : py::object();
  for (const auto& [key, item] : kwargs) {
    const std::string k = py::str(key).cast<std::string>();
    if (k != name) throw py::type_error(f + " got an unexpected keyword argument '" + k + "'");
    if (value) throw py::type_error(f + " got multiple values for argument " + quoted);
    value = py::reinterpret_borrow<py::object>(item);
  }
  if (!value) throw py::type_error(f + " missing 1 required positional argument: " + quoted);
  return value;
}

// One of the three profile curves, as the columns of an array.
py::array ProfileColumns(const TVectR& mean, const TVectR& pe20, const TVectR& pe80) {
  py::array_t<double> a({mean.N, 3});
  auto out = a.mutable_unchecked<2>();
  for (int p = 1; p <= mean.N; ++p) {
    out(p - 1, 0) = mean.Element(p);
    out(p - 1, 1) = pe20.Element(p);
    out(p - 1, 2) = pe80.Element(p);
  }
  return a;
}

py::dict Profiles(const Model& model, const py::handle& series) {
  const int i = model.SeriesIndex(series);
  std::unique_ptr<ProfileStatistics> st;
  std::exception_ptr failure;
  {
    const py::gil_scoped_release release;
    try {
      st = std::make_unique<ProfileStatistics>(model.M().SeriesNames[i], model.M().Deformers[i]);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) RaiseModelFailure(failure, model.Path());
  py::dict d;
  d["seasonal"] = ProfileColumns(st->ProfileMean, st->ProfilePE20, st->ProfilePE80);
  d["annual"] = ProfileColumns(st->AnnualMean, st->AnnualPE20, st->AnnualPE80);
  return d;
}

// Threads that could not be started, as a RuntimeWarning at the caller of load.
void WarnOfThreads(const std::string& text) {
  py::module_::import("warnings")
      .attr("warn")(Utf8(Printable(text)), py::handle(PyExc_RuntimeWarning),
                    py::arg("stacklevel") = 1);
}

// The load's warnings as CacheWarning (the threads' as RuntimeWarning),
// issued at the caller of load.
void IssueWarnings(const TModeloSintetizadorBORX& m) {
  if (m.Warnings().empty()) return;
  const py::object type = ErrorsModule().attr("CacheWarning");
  const py::object warn = py::module_::import("warnings").attr("warn");
  for (const LoadWarning& w : m.Warnings()) {
    if (w.Kind == LoadWarningKind::ThreadsNotStarted) {
      WarnOfThreads(Cp1252ToUtf8(w.Message));
      continue;
    }
    const py::object offset = w.Offset >= 0 ? py::object(py::int_(w.Offset)) : py::none();
    warn(type(Utf8(Printable(Cp1252ToUtf8(w.Message))), FsText(w.File), offset),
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
      r.Model = std::make_unique<const TModeloSintetizadorBORX>(file, options);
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
  if (!r.NoThread.empty()) WarnOfThreads(ThreadShortfallText(0, 1, r.NoThread));
  if (r.Failure) RaiseModelFailure(r.Failure, file);
  IssueWarnings(*r.Model);
  return Model(file, std::move(r.Model));
}

// The decimal separator of this thread for one evaluation.
class DecimalScope {
 public:
  explicit DecimalScope(char decimal) : saved_(CurrentFormat().DecimalSeparator) {
    CurrentFormat().DecimalSeparator = decimal;
  }
  ~DecimalScope() { CurrentFormat().DecimalSeparator = saved_; }
  DecimalScope(const DecimalScope&) = delete;
  DecimalScope& operator=(const DecimalScope&) = delete;

 private:
  char saved_;
};

// The message of an expression's error with the expression as given: the
// evaluator reads Windows-1252, where a character outside it is a '?'.
std::string ExpressionMessage(const Error& e, const std::string& text, const std::string& read) {
  std::string message = Describe(e).Message;
  const std::string shown = Printable(Cp1252ToUtf8(read));
  if (shown == Printable(text)) return message;
  const std::string quoted = '"' + shown + '"';
  if (const std::size_t at = message.find(quoted); at != std::string::npos)
    message.replace(at, quoted.size(), '"' + Printable(text) + '"');
  return message;
}

double Evaluate(const std::string& text, const std::string& decimal) {
  // The separators a model file can be written with; any other character
  // would change what an operator or a digit means.
  if (decimal != "." && decimal != ",")
    throw py::value_error("decimal must be '.' or ',', not " +
                          py::repr(py::str(decimal)).cast<std::string>());
  const std::string read = Utf8ToCp1252(text);
  try {
    const DecimalScope scope(decimal[0]);
    return TextToReal(read);
  } catch (const Error& e) {
    const auto* conversion = dynamic_cast<const ConversionError*>(&e);
    const int position = conversion != nullptr ? conversion->Position() : 0;
    const py::object type = ErrorsModule().attr("ExpressionError");
    Raise(type, type(Utf8(ExpressionMessage(e, text, read)),
                     position > 0 ? py::object(py::int_(position)) : py::none(), KindName(e)));
  }
}

}  // namespace

}  // namespace borx::python

PYBIND11_MODULE(_borx, mod) {
  using namespace borx::python;
  // The docstrings begin with their own signatures, in Python's terms.
  py::options options;
  options.disable_function_signatures();
  mod.doc() =
      "The extension of the borx package: models, their samples as numpy views, the "
      "expression evaluator. Import borx, not this module.";
  mod.attr("__version__") = BORX_VERSION;

  py::class_<StateVariable>(mod, "StateVariable", "A state variable of the model's state reducer.")
      .def_readonly("name", &StateVariable::name, "The variable's name (str).")
      .def_readonly("discretisation", &StateVariable::discretisation,
                    "Its discretisation points, a read-only float64 array.")
      .def_readonly("reducer_row", &StateVariable::reducer_row,
                    "Its row of the state reducer, a read-only float64 array.")
      .def(
          "__repr__",
          [](const StateVariable& v) {
            return py::str("StateVariable(name={!r}, discretisation={!r}, reducer_row={!r})")
                .format(v.name, v.discretisation, v.reducer_row);
          },
          "The variable's name and arrays.");

  py::class_<Model>(mod, "Model",
                    "A loaded BORX model. Made by borx.load(); it does not change after the "
                    "load.")
      .def_property_readonly(
          "path", [](const Model& m) { return FsText(m.Path()); }, "The model file, as given.")
      .def_property_readonly(
          "source", [](const Model& m) { return m.M().LoadedFromCache() ? "cache" : "text"; },
          "'cache' when the cache beside the text served the load, else 'text'.")
      .def_property_readonly(
          "format_version", [](const Model& m) { return m.M().FormatVersion; },
          "The format version: the text's VERSION_FORMATO_BORX (0 without one), or the "
          "cache's.")
      .def_property_readonly(
          "fourth_count", [](const Model& m) { return m.M().FourthCount; },
          "The header's fourth count.")
      .def_property_readonly(
          "step_count", [](const Model& m) { return m.M().StepCount; },
          "Time steps (deformers) per series.")
      .def_property_readonly("sample_count", &Model::SampleCount,
                             "Samples per deformer (0 for a model without steps).")
      .def_property_readonly(
          "filter_order", [](const Model& m) { return m.M().FilterOrder; },
          "The order of the (last) filter: its A columns divided by the series count.")
      .def_property_readonly(
          "series_names",
          [](const Model& m) {
            py::list names;
            for (const std::string& n : m.Names()) names.append(Utf8(n));
            return names;
          },
          "The series names in file order (list of str, decoded from Windows-1252).")
      .def(
          "samples",
          [](const py::object& self, const py::args& args, const py::kwargs& kwargs) {
            return Samples(self, OneArgument("samples", "series", args, kwargs));
          },
          "samples(series) -> numpy.ndarray\n\n"
          "The deformer samples of a series (by index, or by name), as a read-only float64\n"
          "array of shape (step_count, sample_count): row j holds the ascending samples of\n"
          "step j + 1. The array keeps the model alive.\n\n"
          "    >>> ktm = borx.load(path, cache=False).samples(\"KTM_Seattle\")\n"
          "    >>> ktm.shape, ktm.flags.writeable\n"
          "    ((8760, 24), False)\n"
          "    >>> bool((ktm[:, 1:] >= ktm[:, :-1]).all())\n"
          "    True\n")
      .def_property_readonly("filters", &Model::Filters,
                             "The filters as a list of (A, B) read-only arrays; one entry for a "
                             "single-filter model.")
      .def_property_readonly("state_variables", &Model::StateVariables,
                             "The state variables (list of StateVariable).")
      .def_property_readonly("state_reducer", &Model::StateReducer,
                             "The state reducer (state variables x A columns), or None when "
                             "absent or empty.")
      .def_property_readonly("reducer_inverse", &Model::ReducerInverse,
                             "The inverse of the state reducer, or None when absent or empty.")
      .def_property_readonly("raux", &Model::Raux,
                             "The auxiliary reducer, or None when absent or empty.")
      .def(
          "profiles",
          [](const Model& self, const py::args& args, const py::kwargs& kwargs) {
            return Profiles(self, OneArgument("profiles", "series", args, kwargs));
          },
          "profiles(series) -> dict\n\n"
          "The report's profiles of a series (by index, or by name): 'seasonal', shape\n"
          "(96, 3), the daily profile of each season (summer, autumn, winter, spring; 24\n"
          "hours each), and 'annual', shape (365, 3), the annual cycle (daily maxima for a\n"
          "clearness-index series, whose name holds 'KTM_', daily means otherwise). The\n"
          "columns are the expected value, PE 20 % and PE 80 %, the numbers of the report's\n"
          "CSV files. Raises ModelError for a series of less than a year (8760 steps).\n\n"
          "    >>> p = borx.load(path, cache=False).profiles(\"KTM_Seattle\")\n"
          "    >>> p[\"seasonal\"].shape, p[\"annual\"].shape\n"
          "    ((96, 3), (365, 3))\n"
          "    >>> p[\"seasonal\"][12].round(3)  # summer, 12:00: VE, PE 20 %, PE 80 %\n"
          "    array([0.538, 0.668, 0.402])\n")
      .def(
          "__len__", [](const Model& m) { return m.Names().size(); }, "The number of series.")
      .def(
          "__iter__",
          [](const py::object& self) {
            py::list names = self.attr("series_names");
            return py::iter(names);
          },
          "The series names, in file order.")
      .def(
          "__getitem__",
          [](const py::object& self, const py::handle& series) { return Samples(self, series); },
          "model[series] is model.samples(series).")
      .def(
          "__repr__",
          [](const Model& m) {
            std::string text = m.Summary();
            if (!text.empty() && text.back() == '\n') text.pop_back();
            return FsText(text);
          },
          "The summary that `borx-explorer info` prints.");

  mod.def("load", &Load, py::arg("path"), py::kw_only(), py::arg("cache") = true,
          py::arg("threads") = 0,
          "load(path, *, cache=True, threads=0) -> Model\n\n"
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
  mod.def("evaluate", &Evaluate, py::arg("text"), py::arg("decimal") = ".",
          "evaluate(text, decimal='.') -> float\n\n"
          "Evaluates an expression of the model language ('1/3', '2.5E-3*4', 'SQRT(2)') as a\n"
          "model file's reals are, with decimal ('.' or ',') as the decimal separator.\n"
          "Raises ExpressionError.\n\n"
          "    >>> borx.evaluate(\"1/4\")\n"
          "    0.25\n"
          "    >>> borx.evaluate(\"2,5*SQRT(4)\", decimal=\",\")\n"
          "    5.0\n");
}
