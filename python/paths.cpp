// Texts and file names between the library and Python (paths.hpp).
#include "python/paths.hpp"

#include <string>

namespace borx::python {

py::str FsText(const std::string& bytes) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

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

}  // namespace borx::python
