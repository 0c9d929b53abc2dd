// The extension of the Python package borx (borx._borx): a model loaded by
// the model library, its samples as read-only numpy views of the model's own
// storage, its matrices and profiles as arrays, the expression evaluator,
// and the library's errors as the Python exceptions of borx/_errors.py.
// This file makes the module; each area registers its own part.
#include <pybind11/pybind11.h>

#include <cstring>
#include <string>

#include "python/register.hpp"

namespace py = pybind11;

namespace {

// The module's functions as pybind11 makes them, which the functions of the
// module call (kept to the end of the process, as the module is).
PyObject* gTargets[2] = {};
PyMethodDef gDefs[2] = {};

template <int N>
PyObject* Forward(PyObject*, PyObject* args, PyObject* kwargs) {
  return PyObject_Call(gTargets[N], args, kwargs);
}

// pybind11 binds a function to a capsule of its own, which help() shows as
// "method of builtins.PyCapsule instance": the function is made again as
// the module's own, with the signature and the docstring of its text.
template <int N>
void OwnFunction(py::module_& mod, const char* name) {
  const py::object target = mod.attr(name);
  const std::string doc = std::string(name) +
                          target.attr("__text_signature__").cast<std::string>() + "\n--\n\n" +
                          target.attr("__doc__").cast<std::string>();
  gTargets[N] = target.inc_ref().ptr();
  gDefs[N] = {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&Forward<N>)),
              METH_VARARGS | METH_KEYWORDS, strdup(doc.c_str())};
  PyObject* f = PyCFunction_NewEx(&gDefs[N], mod.ptr(), mod.attr("__name__").ptr());
  if (f == nullptr) throw py::error_already_set();
  mod.attr(name) = py::reinterpret_steal<py::object>(f);
}

}  // namespace

PYBIND11_MODULE(_borx, mod) {
  using namespace borx::python;
  // The docstrings begin with their own signatures, in Python's terms.
  py::options options;
  options.disable_function_signatures();
  mod.doc() =
      "The extension of the borx package: models, their samples as numpy views, the "
      "expression evaluator. Import borx, not this module.";
  mod.attr("__version__") = BORX_VERSION;

  register_model(mod);
  register_load(mod);
  register_evaluate(mod);
  OwnFunction<0>(mod, "load");
  OwnFunction<1>(mod, "evaluate");
}
