// For the tests that hold an evaluation's fields against the error
// EvaluateToReal raises: that error, raised from the fields.
#pragma once

#include <string_view>

#include "eval/uevaluador.hpp"

namespace borx {

// Raises the error of an evaluation of text that is not Ok().
[[noreturn]] void RaiseEvaluationFailure(const Evaluation& e, std::string_view text);

}  // namespace borx
