// The areas of the extension borx._borx, each adding its classes and
// functions to the module: module.cpp calls them in this order, the model's
// classes first, as load returns one.
#pragma once

#include <pybind11/pybind11.h>

namespace borx::python {

namespace py = pybind11;

void register_model(py::module_& mod);     // model.cpp: Model, StateVariable
void register_load(py::module_& mod);      // load.cpp: load()
void register_evaluate(py::module_& mod);  // evaluate.cpp: evaluate()

}  // namespace borx::python
