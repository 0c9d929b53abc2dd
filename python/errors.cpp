// The library's errors as Python exceptions (errors.hpp).
#include "python/errors.hpp"

#include <cerrno>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/errors.hpp"
#include "platform/filereader.hpp"
#include "python/paths.hpp"
#include "texts/messages.hpp"

namespace borx::python {

py::object ErrorsModule() { return py::module_::import("borx._errors"); }

void Raise(const py::handle& type, const py::object& instance) {
  PyErr_SetObject(type.ptr(), instance.ptr());
  throw py::error_already_set();
}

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

void RaiseErrno(int err, const std::string& file) {
  const py::str name = FsText(file);
  errno = err;  // last: making the name may have changed it
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
  throw py::error_already_set();
}

// In the user's language, read at each error: a session may change it.
py::str MessageOf(const Error& e) { return Utf8(Describe(e, UserLanguage()).Message); }

void RaiseModelFailure(const std::exception_ptr& failure, const std::string& path) {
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

void CheckReadable(const std::string& path) {
  if (const int err = ReadAccessError(path); err != 0) RaiseErrno(err, path);
}

}  // namespace borx::python
