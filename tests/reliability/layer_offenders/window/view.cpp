// Planted: a header of a folder that is no layer.
#include <QWidget>
#include "report/extra/table.hpp"
#include "report/report.hpp"
