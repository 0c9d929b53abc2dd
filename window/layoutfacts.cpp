/*
 * Reads the state of the window's widgets into a LayoutFacts, turns that into lines of text and
 * keeps a file up to date with them. A timer drives the path: each tick runs ReadLayout, then
 * LayoutText, and writes only if the text differs from the last one written. All of it touches
 * widgets, so it has to run on the user-interface thread.
 */
#include "window/layoutfacts.hpp"

#include <QFontMetrics>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <memory>

#include "platform/cp1252.hpp"
#include "platform/safefile.hpp"
#include "window/uborx_explorer.hpp"

namespace borx {

namespace {

QString Numbers(const QRect& r) {
  return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Rows of the panel not wholly in its view, or lower than their text
// wrapped at their width.
int RowsCut(const WarningsPanel& panel) {
  // visualItemRect answers in viewport coordinates, so a row scrolled out of view falls outside
  // this rectangle and counts as cut.
  const QRect room = panel.viewport()->rect();
  const QFontMetrics fm(panel.font());
  int cut = 0;
  for (int i = 0; i < panel.count(); ++i) {
    const QRect row = panel.visualItemRect(panel.item(i));
    // The text is wrapped at 4 pixels less than the row's width, so a row 200 wide is measured at
    // 196, and never at less than 1. The height of 1 << 20 leaves room for any number of wrapped
    // lines.
    const QRect text = fm.boundingRect(QRect(0, 0, std::max(1, row.width() - 4), 1 << 20),
                                       Qt::TextWordWrap, panel.item(i)->text());
    if (!room.contains(row) || row.height() < text.height()) ++cut;
  }
  return cut;
}

}  // namespace

LayoutFacts ReadLayout(TForm1& form) {
  LayoutFacts facts;
  facts.Client = form.Client->size();
  facts.Ratio = form.devicePixelRatioF();
  facts.Button = form.btCargarBORX->geometry();
  facts.Path = form.eArchi->geometry();
  // Start values that any chart replaces. With none shown, a client 600 high gives 0 - 600, which
  // the max below turns into 0.
  int top = facts.Client.height(), bottom = 0;
  for (ChartView* chart : form.View->Charts) {
    // isVisibleTo asks whether the chart would show if the form did, so a form still hidden does
    // not empty the facts. A chart showing a text instead has nothing drawn and is skipped.
    if (!chart->isVisibleTo(&form) || chart->Drawn() == nullptr) continue;
    const QRect box = chart->ChartBox().translated(chart->mapTo(form.Client, QPoint(0, 0)));
    top = std::min(top, box.top());
    // QRect::bottom is the last row inside the box, hence the 1: a box at 10 with height 100 has
    // its bottom at 109 and must give 110 for the difference to be 100.
    bottom = std::max(bottom, box.bottom() + 1);
    const ChartView::TextsShown texts = chart->Texts();
    facts.ChartTexts += texts.Count;
    facts.ChartTextsCut += texts.Cut;
  }
  facts.ChartsHeight = std::max(0, bottom - top);
  // What lies behind a point is a chart shown too.
  if (form.View->Detail->isVisibleTo(&form)) {
    // The detail's chart adds to the text counts but not to ChartsHeight, already settled above.
    const ChartView::TextsShown texts = form.View->Detail->Chart->Texts();
    facts.ChartTexts += texts.Count;
    facts.ChartTextsCut += texts.Cut;
  }
  facts.Warnings = form.Warnings->count();
  facts.WarningsShown = form.Warnings->isVisibleTo(&form);
  facts.WarningsCut = facts.WarningsShown ? RowsCut(*form.Warnings) : facts.Warnings;
  facts.BelowFolded = form.View->BelowFolded();
  ChartView* seasonal = form.View->Charts[0];
  const QRect box = seasonal->ChartBox();
  const QPoint origin = seasonal->mapToGlobal(box.topLeft());
  // Qt's global coordinates are device-independent; at a ratio of 1.5 a box at 100, 40 of 600 x
  // 300 becomes 150, 60 of 900 x 450.
  facts.SeasonalOnScreen = QRect(origin * facts.Ratio, box.size() * facts.Ratio);
  facts.DetailShown = form.View->Detail->isVisibleTo(&form);
  // Series names are held in code page 1252 and need converting before QString reads them as
  // UTF-8.
  if (const TGrafico* drawn = seasonal->Drawn())
    for (const auto& y : drawn->YSeriesList)
      facts.Legend << QString::fromStdString(Cp1252ToUtf8(y->Name));
  return facts;
}

QString LayoutText(const LayoutFacts& f) {
  QString text;
  const auto line = [&text](const char* name, const QString& value) {
    text += QLatin1String(name) + ' ' + value + '\n';
  };
  line("client", QStringLiteral("%1 %2").arg(f.Client.width()).arg(f.Client.height()));
  line("ratio", QString::number(f.Ratio));
  line("button", Numbers(f.Button));
  line("path", Numbers(f.Path));
  line("charts_height", QString::number(f.ChartsHeight));
  line("chart_texts", QString::number(f.ChartTexts));
  line("chart_texts_cut", QString::number(f.ChartTextsCut));
  line("warnings", QString::number(f.Warnings));
  line("warnings_shown", QString::number(f.WarningsShown ? 1 : 0));
  line("warnings_cut", QString::number(f.WarningsCut));
  line("below_folded", QString::number(f.BelowFolded ? 1 : 0));
  line("seasonal_on_screen", Numbers(f.SeasonalOnScreen));
  line("detail_shown", QString::number(f.DetailShown ? 1 : 0));
  // Names may contain spaces, so they are joined with a bar; with no legend the value is empty.
  line("legend", f.Legend.join('|'));
  return text;
}

void WriteLayoutWhileShown(TForm1& form, const std::string& file) {
  auto* timer = new QTimer(&form);
  // Shared, because the lambda may be copied and every copy must see the same last text. It
  // changes only after a successful write.
  auto last = std::make_shared<QString>();
  // The form is both the timer's parent and the connection's context, so no tick can reach the
  // captured reference once the form is destroyed.
  QObject::connect(timer, &QTimer::timeout, &form, [&form, file, last] {
    if (!form.isVisible()) return;
    const QString text = LayoutText(ReadLayout(form));
    if (text == *last) return;
    try {
      WriteFileSafely(file, text.toStdString());
      *last = text;
    } catch (const std::exception&) {
      // Tried again at the next tick; the window goes on without it.
    }
  });
  timer->start(200);
}

}  // namespace borx
