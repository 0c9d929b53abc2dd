// The extension of the Python package borx (borx._borx): a model loaded by
// the model library, its samples as read-only numpy views of the model's own
// storage, its matrices and profiles as arrays, the expression evaluator,
// and the library's errors as the Python exceptions of borx/_errors.py.
// This file makes the module; each area registers its own part.
#include <pybind11/pybind11.h>

#include "python/register.hpp"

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
}
