// Texts and file names between the library and Python: the file system's
// bytes as os.fsdecode shows them and back, and UTF-8 as str.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace borx::python {

namespace py = pybind11;

// A file name from the C++ side (bytes) as Python shows it: decoded the way
// os.fsdecode does, so that it encodes back to the same bytes.
py::str FsText(const std::string& bytes);

// A path argument (str, bytes or os.PathLike) as the bytes the file system
// gets.
std::string FsBytes(const py::handle& path);

py::str Utf8(const std::string& utf8);

}  // namespace borx::python
