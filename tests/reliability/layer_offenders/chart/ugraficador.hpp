// Planted: the chart model includes the toolkit.
#include <QImage>
#include "numeric/xmatdefs.hpp"
