// borx.Model and borx.StateVariable: a loaded model, its samples as
// read-only numpy views of the model's own storage, its matrices, filters,
// state variables and profiles as arrays.
#include "python/model.hpp"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/numtext.hpp"
#include "profiles/profilecharts.hpp"
#include "profiles/profiles.hpp"
#include "python/errors.hpp"
#include "python/paths.hpp"
#include "python/register.hpp"
#include "texts/summary.hpp"

namespace borx::python {

namespace {

// ---- Arrays

void MakeReadOnly(py::array& a) {
  // This clears the bit in the array object's own header, so no second array is made. It has to
  // come after the filling: pybind11's mutable accessors throw on an array that is not writeable.
  py::detail::array_proxy(a.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
}

// A copy of a matrix (rows 1..NRows, columns 1..NCols), read-only: the model
// does not change after its load.
py::array MatrixArray(const TMatR& m) {
  // The new array owns its memory and starts uninitialised; the loops below write each of its
  // NRows x NCols elements.
  py::array_t<double> a({m.NRows, m.NCols});
  auto out = a.mutable_unchecked<2>();
  for (int i = 1; i <= m.NRows; ++i) {
    // Rows and columns count from 1 here, and Data() points at element 0 of the row, which is
    // passed over. Element (1, 1) of the matrix thus lands in out(0, 0), and row[NCols] in the
    // last column.
    const double* row = m.Row(i)->Data();
    for (int j = 1; j <= m.NCols; ++j) out(i - 1, j - 1) = row[j];
  }
  // The move hands over the reference without copying the data; the array stays writable up to the
  // next line.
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

// Copies n values starting at values itself, so a caller with a 1-based vector passes Data() + 1.
// With n = 0 nothing is read, and a null pointer then gives an empty array.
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
  // PySequence_List returns a new reference, which the steal below takes over; borrowing it
  // instead would leak a list at each call.
  PyObject* copy = PySequence_List(list.ptr());
  if (copy == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::list>(copy);
}

// Holds references to Python objects, so it may be made, copied and destroyed only with the GIL
// held. A copy shares the arrays.
struct StateVariable {
  py::str name;
  py::array discretisation;
  py::array reducer_row;
};

// The samples of one series: shape (steps, samples), each row the step's
// ascending samples. A read-only view of the series' block (rows of element
// 0 and then the samples, so the view skips element 0), which keeps the
// model alive through its base. A loaded model's steps are all made over
// their rows of the block; no deformer object is made for them.
py::array Samples(const py::object& self, const py::handle& series) {
  // self comes in as the Python object and not as a Model&, because the array below needs that
  // object as its base.
  const Model& model = self.cast<const Model&>();
  // SeriesIndex either returns an index within the series or throws, so Deformers is never indexed
  // out of range here.
  const TDAOf_ddp_VectDeMuestras& row = model.M().Deformers[model.SeriesIndex(series)];
  const py::ssize_t n = row.SampleCount();
  constexpr auto kDouble = static_cast<py::ssize_t>(sizeof(double));
  // With 24 samples a row of the block is 25 doubles: the row stride is 200 bytes, the column
  // stride 8, and the view starts one double in. Passing a base is what makes pybind11 wrap the
  // memory; without one it would copy the data.
  py::array a(py::dtype::of<double>(), {static_cast<py::ssize_t>(row.Length()), n},
              {(n + 1) * kDouble, kDouble}, row.SampleData() + 1, self);
  // An array over outside memory whose base is no array starts out writable, so without this a
  // caller could change the model's samples.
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
  // The count leaves out self, which the binding takes as a parameter of its own before args.
  if (args.size() > 1)
    throw py::type_error(f + " takes 1 positional argument but " + std::to_string(args.size()) +
                         " were given");
  // An empty py::object stands for "not given". None passed by the caller is a real object and
  // differs from it: it goes through, and SeriesIndex then refuses it with its own TypeError.
  py::object value = args.size() == 1 ? py::object(args[0]) : py::object();
  for (const auto& [key, item] : kwargs) {
    const std::string k = py::str(key).cast<std::string>();
    // The name is checked before the duplicate, so samples(0, other=1) complains of 'other' and
    // not of two values.
    if (k != name) throw py::type_error(f + " got an unexpected keyword argument '" + k + "'");
    // The keys of a keyword dict are unique, so a value already set here can only have come by
    // position.
    if (value) throw py::type_error(f + " got multiple values for argument " + quoted);
    value = py::reinterpret_borrow<py::object>(item);
  }
  if (!value) throw py::type_error(f + " missing 1 required positional argument: " + quoted);
  return value;
}

// One of the three profile curves, as the columns of an array.
py::array ProfileColumns(const TVectR& mean, const TVectR& pe20, const TVectR& pe80) {
  // The length of mean sets the row count for all three columns, so pe20 and pe80 need at least as
  // many elements. The result is a fresh copy for the caller and is left writable.
  py::array_t<double> a({mean.N, 3});
  auto out = a.mutable_unchecked<2>();
  for (int p = 1; p <= mean.N; ++p) {
    out(p - 1, 0) = mean.Element(p);
    out(p - 1, 1) = pe20.Element(p);
    out(p - 1, 2) = pe80.Element(p);
  }
  return a;
}

// The report's statistics of series i, computed without the GIL; a
// failure as the Python exception it is.
std::unique_ptr<ProfileStatistics> Statistics(const Model& model, int i) {
  std::unique_ptr<ProfileStatistics> st;
  // The failure is carried out of the inner block and raised only after it, since making a Python
  // exception needs the GIL, which is not held inside.
  std::exception_ptr failure;
  {
    // No Python object may be touched until the end of this block, where the destructor takes the
    // GIL back. Model names and deformers are plain C++ data of a model that does not change, so
    // other Python threads can run meanwhile.
    const py::gil_scoped_release release;
    try {
      st = std::make_unique<ProfileStatistics>(model.M().SeriesNames[i], model.M().Deformers[i]);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) RaiseModelFailure(failure, model.Path());
  return st;
}

// The series is looked up first, with the GIL held, as that reads a Python object. Both arrays
// then come from one computation of the statistics.
py::dict Profiles(const Model& model, const py::handle& series) {
  const std::unique_ptr<ProfileStatistics> st = Statistics(model, model.SeriesIndex(series));
  py::dict d;
  d["seasonal"] = ProfileColumns(st->ProfileMean, st->ProfilePE20, st->ProfilePE80);
  d["annual"] = ProfileColumns(st->AnnualMean, st->AnnualPE20, st->AnnualPE80);
  return d;
}

// The first few series names of a model, for a KeyError.
std::string NamesThere(const std::vector<std::string>& names) {
  // With 7 names the text lists the first five and ends in ", ... (7 in all)"; with exactly five
  // there is no such tail. Each name is shown by its Python repr, quotes included.
  constexpr std::size_t kShown = 5;
  if (names.empty()) return "the model has no series";
  std::string text = "the series are ";
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i)
    text += (i > 0 ? ", " : "") + py::repr(Utf8(names[i])).cast<std::string>();
  if (names.size() > kShown) text += ", ... (" + std::to_string(names.size()) + " in all)";
  return text;
}

// Copies the values, counted from 0 here, so the array does not depend on the chart, which is gone
// once Chart() returns.
py::array ChartValues(const TSerieGrafico& series) {
  py::array_t<double> a(series.Values.Length());
  for (int i = 0; i < series.Values.Length(); ++i) a.mutable_data()[i] = series.Values[i];
  return a;
}

// Any text but the two exact names is a ValueError, so the choice at the end has only two cases
// left.
ProfileChart WhichChart(const std::string& kind) {
  if (kind != "seasonal" && kind != "annual")
    throw py::value_error("kind is 'seasonal' or 'annual', not " +
                          py::repr(py::str(kind)).cast<std::string>());
  return kind == "seasonal" ? ProfileChart::Seasonal : ProfileChart::Annual;
}

// A profile chart's title, its axes' titles and ranges (min, max,
// divisions), its y labels' decimals (None for the exponent form) and the
// kind of its series.
py::dict ChartFrame(const TGrafico& chart, SeriesKind seriesKind) {
  // Indexed by the numeric value of SeriesKind: the order must stay that of the enumeration, and a
  // new kind needs an entry here.
  static const char* const kKinds[] = {"clearness_index", "temperature", "wind"};
  py::dict d;
  d["series_kind"] = kKinds[static_cast<int>(seriesKind)];
  // The chart's texts are Windows-1252, while a Python str is made from UTF-8 and raises on
  // invalid bytes, so each title is converted first.
  d["title"] = Utf8(Cp1252ToUtf8(chart.Title));
  d["x_title"] = Utf8(Cp1252ToUtf8(chart.XAxis.Title));
  d["y_title"] = Utf8(Cp1252ToUtf8(chart.YAxis.Title));
  d["x_range"] =
      py::make_tuple(chart.XAxis.FixedMin, chart.XAxis.FixedMax, chart.XAxis.FixedDivisions);
  d["y_range"] =
      py::make_tuple(chart.YAxis.FixedMin, chart.YAxis.FixedMax, chart.YAxis.FixedDivisions);
  // Both branches are made a py::object because the conditional operator needs one common type for
  // None and the int.
  d["y_digits"] = chart.YAxis.FloatFormat == static_cast<int>(FloatFormat::Exponent)
                      ? py::object(py::none())
                      : py::object(py::int_(chart.YAxis.Digits));
  return d;
}

// The chart of a series name before its data, as the report makes it.
py::dict NamedChartFrame(const std::string& utf8Name, const std::string& kind) {
  const ProfileChart which = WhichChart(kind);
  // The name goes back to Windows-1252, the encoding of the model's own series names, so that
  // KindOf and the chart maker get the same bytes as for a loaded series.
  const std::string name = Utf8ToCp1252(utf8Name);
  // The frame is a temporary that lives to the end of this statement; ChartFrame copies out of it
  // what the dict needs.
  return ChartFrame(*MakeProfileChartFrame(which, KindOf(name), name), KindOf(name));
}

// A profile chart of a series as the report draws it, for a plot in Python:
// its frame, the x values and the three curves; with fitAxes its y axis
// fitted to them as --fit-axes does.
py::dict Chart(const Model& model, const py::handle& series, const std::string& kind,
               bool fitAxes) {
  // A wrong kind is reported first, before the series is looked up and before the costly
  // statistics are computed.
  const ProfileChart which = WhichChart(kind);
  const int i = model.SeriesIndex(series);
  const std::string& name = model.M().SeriesNames[i];
  const std::unique_ptr<TGrafico> chart =
      MakeProfileChart(which, KindOf(name), name, *Statistics(model, i));
  // The fit has to precede ChartFrame, which reads the y axis: done later, y_range would still
  // hold the range from before the fit.
  if (fitAxes) FitYAxisToData(*chart);
  py::dict d = ChartFrame(*chart, KindOf(name));
  d["x"] = ChartValues(*chart->XSeriesList[0]);
  py::dict curves;
  // The curve names become dict keys, so they must differ: of two curves with one name only the
  // later would remain.
  for (const auto& y : chart->YSeriesList) curves[Utf8(y->Name)] = ChartValues(*y);
  d["curves"] = curves;
  return d;
}

}  // namespace

// The model must not be null, as the body reads it at once. The names are decoded here a single
// time, so lookups by name can compare UTF-8 directly.
Model::Model(std::string path, std::unique_ptr<const TModeloSintetizadorBORX> model)
    : path_(std::move(path)), m_(std::move(model)) {
  names_.reserve(static_cast<std::size_t>(m_->SeriesCount));
  // names_[i] belongs to SeriesNames[i]; SeriesIndex relies on this when it returns a position in
  // names_ as the series index.
  for (int i = 0; i < m_->SeriesCount; ++i) names_.push_back(Cp1252ToUtf8(m_->SeriesNames[i]));
}

int Model::SampleCount() const {
  // The first series stands for all. Both tests come before the read, as without series there is
  // no Deformers[0] and without steps no deformer to ask.
  if (m_->SeriesCount == 0 || m_->Deformers[0].Length() == 0) return 0;
  return m_->Deformers[0].SampleCount();
}

// A str is looked up by name; anything else must convert to an integer through __index__. The
// result is always within 0 to SeriesCount - 1, and every failure leaves as a Python KeyError,
// TypeError or IndexError.
int Model::SeriesIndex(const py::handle& series) const {
  if (PyUnicode_Check(series.ptr())) {
    // A name that is no UTF-8 (a lone surrogate) names no series either.
    Py_ssize_t size = 0;
    // The buffer belongs to the str object and lasts as long as it does, so name needs no copy.
    // The size is taken along so that a NUL inside the name does not cut it short.
    const char* utf8 = PyUnicode_AsUTF8AndSize(series.ptr(), &size);
    // The pending Python error has to go before more Python calls are made; the KeyError below
    // takes its place.
    if (utf8 == nullptr) PyErr_Clear();
    const std::string_view name =
        utf8 != nullptr ? std::string_view(utf8, static_cast<std::size_t>(size)) : "";
    // The null test sits in the loop condition so that a name without UTF-8 matches no series and
    // falls through to the KeyError.
    for (std::size_t i = 0; utf8 != nullptr && i < names_.size(); ++i)
      if (names_[i] == name) return static_cast<int>(i);
    // repr writes a lone surrogate as an escape, so the message can be made even for a name that
    // has no UTF-8 form.
    throw py::key_error("no series named " + py::repr(series).cast<std::string>() + "; " +
                        NamesThere(names_));
  }
  // Takes int, bool and numpy integers, as they have __index__; a float such as 1.0 has none and
  // is refused.
  const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(series.ptr()));
  if (!index) {
    PyErr_Clear();
    throw py::type_error("a series is an int or a str, not " +
                         py::str(py::type::handle_of(series).attr("__name__")).cast<std::string>());
  }
  int overflow = 0;
  // A number too large for long long gives -1 and a nonzero overflow, without a Python error being
  // set.
  long long i = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  const long long count = m_->SeriesCount;
  // With 3 series, -1 becomes 2 and -3 becomes 0, while -4 becomes -1 and is rejected below.
  if (i < 0) i += count;
  // overflow needs its own test: with 3 series, 10**30 arrives as -1 and was just turned into 2,
  // which would pass as the last series. The message shows the index as the caller gave it.
  if (overflow != 0 || i < 0 || i >= count)
    throw py::index_error("series index " + py::str(index).cast<std::string>() +
                          " out of range for " + std::to_string(count) + " series");
  return static_cast<int>(i);
}

py::list Model::Filters() const {
  // None means not built yet; a model without filters caches an empty list, which is not None.
  if (filters_.is_none()) {
    py::list list;
    for (int k = 0; k < m_->FilterCount(); ++k)
      list.append(py::make_tuple(MatrixArray(m_->FilterA(k)), MatrixArray(m_->FilterB(k))));
    // Stored only when complete: if an array cannot be made, the cache stays None and the next
    // call starts anew.
    filters_ = std::move(list);
  }
  // The copy is shallow: the caller gets a list of its own, but the tuples and arrays in it are
  // the cached ones.
  return NewList(filters_);
}

py::list Model::StateVariables() const {
  // Cached in the same way as the filters, with None as the mark for not built yet.
  if (stateVariables_.is_none()) {
    py::list list;
    for (int k = 0; k < m_->StateVarCount; ++k) {
      const TDAofNReal& points = m_->DiscretisationValues[k];
      // The reducer's rows count from 1 and the state variables here from 0, so variable 0 has row
      // 1. A model without a reducer gives a null row.
      const TVectR* row = m_->StateReducer ? m_->StateReducer->Row(k + 1) : nullptr;
      // The points start at Data() itself, the reducer row at Data() + 1, past its element 0.
      // Without a reducer the variable gets an empty array and not None, so reducer_row is an
      // array in either case.
      list.append(StateVariable{
          Utf8(Cp1252ToUtf8(m_->StateVarNames[k])), VectorArray(points.Data(), points.Length()),
          row != nullptr ? VectorArray(row->Data() + 1, row->N) : VectorArray(nullptr, 0)});
    }
    stateVariables_ = std::move(list);
  }
  return NewList(stateVariables_);
}

// m and cache must belong together, as the cache keeps whatever its first call found. Here a null
// handle marks a matrix not yet asked for, since None is itself a result: the model has no such
// matrix, or an empty one.
py::object Model::Matrix(const std::unique_ptr<TMatR>& m, py::object& cache) const {
  if (cache.ptr() == nullptr) cache = OptionalMatrix(m.get());
  return cache;
}

// path_ goes to the summary writer as the file system's bytes, so the text need not be valid
// UTF-8; __repr__ decodes it with that in mind.
std::string Model::Summary() const {
  std::ostringstream out;
  WriteModelSummary(out, path_, *m_);
  return out.str();
}

void register_model(py::module_& mod) {
  // The docstrings open with "name(arguments)" and a "--" line, the form from which CPython takes
  // __text_signature__. This works because the module switches off pybind11's own signatures
  // before it calls this function.
  mod.def("_chart_frame", &NamedChartFrame, py::arg("series_name"), py::arg("kind"),
          "_chart_frame(series_name, kind)\n--\n\n"
          "The report's 'seasonal' or 'annual' chart of a series name before its data: title,\n"
          "x_title, y_title, x_range and y_range (min, max, divisions), y_digits (None for\n"
          "the exponent form) and series_kind ('clearness_index', 'temperature', 'wind').\n");
  // Bound without a constructor, so Python code cannot make one; the read-only attributes cannot
  // be set to other objects either.
  py::class_<StateVariable>(mod, "StateVariable", "A state variable of the model's state reducer.")
      .def_readonly("name", &StateVariable::name, "The variable's name (str).")
      .def_readonly("discretisation", &StateVariable::discretisation,
                    "Its discretisation points, a read-only float64 array.")
      .def_readonly("reducer_row", &StateVariable::reducer_row,
                    "Its row of the state reducer, a read-only float64 array.")
      .def(
          "__repr__",
          [](const StateVariable& v) {
            // The formatting is Python's own str.format, so {!r} shows the arrays by numpy's repr,
            // which shortens long ones.
            return py::str("StateVariable(name={!r}, discretisation={!r}, reducer_row={!r})")
                .format(v.name, v.discretisation, v.reducer_row);
          },
          "The variable's name and arrays.");

  // Bound without a constructor as well: a Model reaches Python only from C++.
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
            // A new list at each access, so changing it leaves the model's names as they are.
            py::list names;
            for (const std::string& n : m.Names()) names.append(Utf8(n));
            return names;
          },
          "The series names in file order (list of str, decoded from Windows-1252).")
      .def(
          "samples",
          [](const py::object& self, const py::args& args, const py::kwargs& kwargs) {
            // self is taken as a py::object, unlike in profiles below, because the samples are a
            // view that must hold on to it; the profiles are copies.
            return Samples(self, OneArgument("samples", "series", args, kwargs));
          },
          "samples(self, series)\n--\n\n"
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
          "profiles(self, series)\n--\n\n"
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
          "_chart",
          [](const Model& self, const py::handle& series, const std::string& kind, bool fitAxes) {
            return Chart(self, series, kind, fitAxes);
          },
          py::arg("series"), py::arg("kind"), py::arg("fit_axes") = false,
          "_chart(self, series, kind, fit_axes=False)\n--\n\n"
          "The report's 'seasonal' or 'annual' chart of a series, as _chart_frame() gives\n"
          "it, with x and the curves VE, PE_20% and PE_80%: what Model.plot() draws.\n")
      .def(
          "__len__", [](const Model& m) { return m.Names().size(); }, "The number of series.")
      .def(
          "__iter__",
          [](const py::object& self) {
            // The iterator holds the list it runs over, so it stays valid after this function
            // returns and even after the model is gone.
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
            // The final newline is dropped so that the prompt does not show an empty line. FsText
            // is used and not Utf8 because the path in the text may hold bytes that are no UTF-8,
            // on which Utf8 would raise.
            std::string text = m.Summary();
            if (!text.empty() && text.back() == '\n') text.pop_back();
            return FsText(text);
          },
          "The summary that `borx-explorer info` prints.");
}

}  // namespace borx::python
