// borx.evaluate: an expression of the model language evaluated as a model
// file's reals are, its errors as ExpressionError.
#include <pybind11/pybind11.h>

#include <string>

#include "numeric/xmatdefs.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/formatsettings.hpp"
#include "python/errors.hpp"
#include "python/paths.hpp"
#include "python/register.hpp"
#include "texts/messages.hpp"

namespace borx::python {

namespace {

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
  std::string message = Describe(e, UserLanguage()).Message;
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

void register_evaluate(py::module_& mod) {
  mod.def("evaluate", &Evaluate, py::arg("text"), py::arg("decimal") = ".",
          "evaluate(text, decimal='.')\n--\n\n"
          "Evaluates an expression of the model language ('1/3', '2.5E-3*4', 'SQRT(2)') as a\n"
          "model file's reals are, with decimal ('.' or ',') as the decimal separator.\n"
          "Raises ExpressionError.\n\n"
          "    >>> borx.evaluate(\"1/4\")\n"
          "    0.25\n"
          "    >>> borx.evaluate(\"2,5*SQRT(4)\", decimal=\",\")\n"
          "    5.0\n");
}

}  // namespace borx::python
