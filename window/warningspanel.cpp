/*
 * Shows a load's warnings as rows of a list widget and sizes those rows to their wrapped text.
 * Each warning is kept twice, as an entry and as the list item at the same index, so both must be
 * added and cleared together. Axis warnings are worded again from their fields when the series
 * shown changes; the others keep the text they were given. Row heights are set only in FitRows, so
 * it has to run again after rows are added or reworded.
 */
#include "window/warningspanel.hpp"

#include <QFontMetrics>
#include <QStyle>
#include <algorithm>

#include "texts/catalogue.hpp"
#include "texts/messages.hpp"
#include "texts/warnings.hpp"

namespace borx {

namespace {

// A warning as the command line words it too: "aviso: TEXT".
QString Warning(const std::string& utf8) {
  return QString::fromStdString(Words(N_("warning: %1$s"), {utf8}, Language::Spanish));
}

}  // namespace

WarningsPanel::WarningsPanel(QWidget* parent) : QListWidget(parent) {
  setObjectName("Warnings");
  setToolTip(QStringLiteral("Avisos de la última carga"));
  setWordWrap(true);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

int WarningsPanel::FitRows(int width, int bound) {
  const int frame = 2 * frameWidth();
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const QFontMetrics fm(font());
  // The text's room in a row: the row less the item's text margins.
  const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  const auto heightAt = [&](int textWidth) {
    int total = 0;
    for (int i = 0; i < count(); ++i) {
      // The height of 1 << 20 leaves the text room to wrap downwards, and the width is kept at 1
      // or more for a panel narrower than its margins.
      const QRect wrapped = fm.boundingRect(QRect(0, 0, std::max(1, textWidth), 1 << 20),
                                            Qt::TextWordWrap, item(i)->text());
      const int h = wrapped.height() + 4;
      item(i)->setSizeHint(QSize(std::max(1, textWidth + margin), h));
      total += h;
    }
    return total;
  };
  int rows = heightAt(width - frame - margin);
  // A scroll bar takes width, so the text is wrapped again in what remains. With rows of 120, a
  // frame of 2 and a bound of 100, 122 exceeds 100: the rows are rewrapped and at most 100 is
  // returned.
  if (rows + frame > bound) rows = heightAt(width - frame - margin - scrollBar);
  doItemsLayout();
  return std::min(rows + frame, std::max(bound, 0));
}

void WarningsPanel::Clear() {
  // The series shown and its fitted state stay, so axis warnings added later are worded for them
  // at once.
  entries_.clear();
  clear();
}

void WarningsPanel::AddLoad(const LoadWarning& warning) {
  AddText(WarningText(warning, Language::Spanish));
}

void WarningsPanel::AddThreads(const ThreadShortfall& shortfall) {
  AddText(Printable(ThreadShortfallText(shortfall, Language::Spanish)));
}

void WarningsPanel::AddText(const std::string& utf8) {
  entries_.push_back({"", std::nullopt, Warning(utf8)});
  addItem(Worded(entries_.back()));
}

void WarningsPanel::AddAxis(const std::string& series, const AxisWarning& warning) {
  entries_.push_back({series, warning, {}});
  addItem(Worded(entries_.back()));
}

void WarningsPanel::SetShown(const std::string& series, bool fitted) {
  shown_ = series;
  fitted_ = fitted;
  Reword();
}

QStringList WarningsPanel::Lines() const {
  QStringList lines;
  for (int i = 0; i < count(); ++i) lines << item(i)->text();
  return lines;
}

QStringList WarningsPanel::LinesOf(const std::string& series) const {
  QStringList lines;
  // The entry's index is also its row.
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Axis && entries_[i].Series == series)
      lines << item(static_cast<int>(i))->text();
  return lines;
}

QString WarningsPanel::Worded(const Entry& e) const {
  if (!e.Axis) return e.Text;
  std::string text =
      "serie " + PrintableName(e.Series) + ", " + WarningText(*e.Axis, Language::Spanish);
  // The view may show this chart with its axis fitted; its files never do.
  if (fitted_ && e.Series == shown_)
    text += "; así quedan en los archivos, que conservan el eje documentado (la vista lo ajusta)";
  return Warning(text);
}

void WarningsPanel::Reword() {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    item(static_cast<int>(i))->setText(Worded(entries_[i]));
}

}  // namespace borx
