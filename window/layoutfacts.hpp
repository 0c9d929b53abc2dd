// What the window shows of its layout, read off its widgets: the documented
// components' places, the share of the client area's height the charts
// take, whether every text of a shown chart and every warning line lies
// whole in view. For the window's tests; a test on a real display has the
// program write them to a file (BORX_EXPLORER_LAYOUT names it).
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace borx {

class TForm1;

struct LayoutFacts {
  QSize Client;
  double Ratio = 1;  // device pixels to a pixel of the window
  QRect Button, Path;
  // From the top of the upper chart to the bottom of the lower one, in
  // the client area; 0 when no chart is shown.
  int ChartsHeight = 0;
  // The texts of the charts shown, and those not whole inside their chart.
  int ChartTexts = 0, ChartTextsCut = 0;
  // The warnings told, whether their panel shows, and the rows it shows
  // cut or hidden (all of them when it is folded away).
  int Warnings = 0, WarningsCut = 0;
  bool WarningsShown = false;
  bool BelowFolded = false;
  // The seasonal chart's box on the screen, in the screen's pixels, and
  // whether what lies behind a point is shown beside the charts (#58).
  QRect SeasonalOnScreen;
  bool DetailShown = false;
  // The names of the seasonal chart's lines, as its legend shows them
  // (UTF-8), when it is shown: a comparison's are the models' stems (#59).
  QStringList Legend;
};
LayoutFacts ReadLayout(TForm1& form);

// One fact a line, "name value...", for a shell script to read.
QString LayoutText(const LayoutFacts& facts);

// Writes LayoutText to the file whenever it changes while the window
// lives, each time whole (written aside and renamed into place).
void WriteLayoutWhileShown(TForm1& form, const std::string& file);

}  // namespace borx
