// Not an offender: the model includes what is below it.
#include "numeric/matreal.hpp"
#include "platform/errors.hpp"
