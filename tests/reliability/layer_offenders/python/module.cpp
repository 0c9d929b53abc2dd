// Planted: the Python module opens files itself.
#include <fcntl.h>
#include <pybind11/pybind11.h>
#include "model/umodelosintborx.hpp"
