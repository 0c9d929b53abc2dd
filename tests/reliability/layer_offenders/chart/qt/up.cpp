// Planted: the chart's toolkit side includes the profiles above it.
#include <QPainter>
#include "chart/surface.hpp"
#include "profiles/profilecharts.hpp"
