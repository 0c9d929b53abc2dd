#include "numeric/xmatdefs.hpp"
