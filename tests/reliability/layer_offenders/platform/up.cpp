// Planted: platform includes the model above it.
#include "model/umodelosintborx.hpp"
