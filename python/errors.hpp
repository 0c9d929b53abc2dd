// The library's errors as Python exceptions: the classes of borx/_errors.py
// (ModelError, ExpressionError, CacheWarning) and the OSError of an errno.
#pragma once

#include <pybind11/pybind11.h>

#include <exception>
#include <string>

#include "platform/errors.hpp"

namespace borx::python {

namespace py = pybind11;

py::object ErrorsModule();

[[noreturn]] void Raise(const py::handle& type, const py::object& instance);

// The kind of one of the library's errors, as ModelError.kind and
// ExpressionError.kind name it.
const char* KindName(const Error& e);

// The OSError of errno (FileNotFoundError, PermissionError, ...) for a file.
[[noreturn]] void RaiseErrno(int err, const std::string& file);

// What a person is told about the error, as in the window's first line.
py::str MessageOf(const Error& e);

// A failure of the library while a model file was loaded or summarised, as
// the Python exception it is. Called with the GIL held.
[[noreturn]] void RaiseModelFailure(const std::exception_ptr& failure, const std::string& path);

// The errors a load can tell before the library opens the file, the way
// Python's own file functions raise them.
void CheckReadable(const std::string& path);

}  // namespace borx::python
