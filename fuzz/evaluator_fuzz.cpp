// Fuzz target for the expression evaluator: any text, read with either
// decimal separator, either evaluates or fails with the conversion, range or
// floating-point error; never a crash, a hang, a NaN, or a shortcut that
// disagrees with the full evaluation.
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

// What an evaluation came to: a value or the kind of its failure.
struct Outcome {
  int failure = 0;  // 0 value, 1 conversion, 2 floating point, 3 range
  int floatKind = 0;
  std::uint64_t bits = 0;
};

template <class F>
Outcome Run(F f) {
  Outcome o;
  try {
    const double d = f();
    std::memcpy(&o.bits, &d, sizeof d);
  } catch (const borx::ConversionError&) {
    o.failure = 1;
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
  const Outcome full = Run([&] {
    const long double x = borx::EvaluateToReal(text);
    if (std::isnan(x)) std::abort();  // a NaN must never be handed on
    const auto d = static_cast<double>(x);
    if (std::isinf(d) && !std::isinf(x)) throw borx::FloatError(borx::FloatErrorKind::Overflow);
    return d;
  });
  const Outcome viaTextToReal = Run([&] { return borx::TextToReal(text); });
  if (full.failure != viaTextToReal.failure || full.floatKind != viaTextToReal.floatKind ||
      full.bits != viaTextToReal.bits)
    std::abort();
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
