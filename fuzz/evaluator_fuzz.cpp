// Fuzz target for the expression evaluator: any text, read with either
// decimal separator, either evaluates or fails with the conversion, range or
// floating-point error; never a crash, a hang, a NaN, or a shortcut that
// disagrees with the full evaluation. The full evaluation is taken as it
// is, without an error; TextToReal raises the one that says it, with the
// same fault and position.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "eval/uevaluador.hpp"
#include "numeric/xmatdefs.hpp"
#include "platform/errors.hpp"
#include "platform/formatsettings.hpp"

namespace {

// What an evaluation came to: a value or the kind of its failure, with the
// conversion error's fault and position.
struct Outcome {
  int failure = 0;  // 0 value, 1 conversion, 2 floating point, 3 range
  int floatKind = 0;
  int fault = 0;
  int position = 0;
  std::uint64_t bits = 0;
  bool operator==(const Outcome&) const = default;
};

void SetValue(Outcome& o, long double x) {
  if (std::isnan(x)) std::abort();  // a NaN must never be handed on
  const auto d = static_cast<double>(x);
  if (std::isinf(d) && !std::isinf(x)) {
    o.failure = 2;
    o.floatKind = static_cast<int>(borx::FloatErrorKind::Overflow);
    return;
  }
  std::memcpy(&o.bits, &d, sizeof d);
}

// The evaluation as it is, without an error raised: what TextToReal gives.
Outcome Evaluated(std::string_view text) {
  Outcome o;
  try {
    const borx::Evaluation e = borx::Evaluate(text);
    if (e.FloatFailed) {
      o.failure = 2;
      o.floatKind = static_cast<int>(e.FloatKind);
    } else if (!e.Ok()) {
      o.failure = 1;
      o.fault = static_cast<int>(e.Fault);
      o.position = e.Position;
    } else {
      SetValue(o, e.Value);
    }
  } catch (const borx::RangeError&) {
    o.failure = 3;
  }
  return o;
}

// TextToReal, through its shortcut or the evaluator, and the error it raises.
Outcome ViaTextToReal(std::string_view text) {
  Outcome o;
  try {
    const double d = borx::TextToReal(text);
    std::memcpy(&o.bits, &d, sizeof d);
  } catch (const borx::ConversionError& e) {
    o.failure = 1;
    o.fault = static_cast<int>(e.Fault());
    o.position = e.Position();
  } catch (const borx::FloatError& e) {
    o.failure = 2;
    o.floatKind = static_cast<int>(e.Kind());
  } catch (const borx::RangeError&) {
    o.failure = 3;
  }
  // Anything else escapes and ends the run as a crash.
  return o;
}

void Check(std::string_view text) {
  if (!(Evaluated(text) == ViaTextToReal(text))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char separator : {'.', ','}) {
    borx::CurrentFormat().DecimalSeparator = separator;
    Check(text);
  }
  return 0;
}
