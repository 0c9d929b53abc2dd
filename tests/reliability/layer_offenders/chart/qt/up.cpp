// Planted: the chart's toolkit side includes the report above it.
#include <QPainter>
#include "chart/surface.hpp"
#include "report/profilecharts.hpp"
