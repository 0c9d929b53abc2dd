// Planted: the chart model includes the toolkit and the chart's toolkit side.
#include <QImage>
#include "chart/qt/qtsurface.hpp"
#include "numeric/xmatdefs.hpp"
