// Every warning of the last load and its report, one a row, worded in
// Spanish from the warnings' fields; a long warning wraps onto more lines.
#pragma once

#include <QListWidget>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "model/umodelosintborx.hpp"
#include "profiles/profilecharts.hpp"

namespace borx {

class WarningsPanel : public QListWidget {
 public:
  explicit WarningsPanel(QWidget* parent = nullptr);

  void Clear();
  void AddLoad(const LoadWarning& warning);
  // Fewer threads than asked for could be started.
  void AddThreads(const ThreadShortfall& shortfall);
  // A chart of series (Windows-1252) with values outside its axis.
  void AddAxis(const std::string& series, const AxisWarning& warning);
  // The series shown and whether its axes are fitted: its axis warnings
  // then say that the files keep the documented axis.
  void SetShown(const std::string& series, bool fitted);
  // The warnings told, one a line.
  QStringList Lines() const;
  // The axis warnings of series, one a line.
  QStringList LinesOf(const std::string& series) const;
  // Wraps every warning at the panel's width, each row as high as its
  // wrapped lines, and gives the height that shows them all, or at most
  // bound (a frame included): beyond it the panel scrolls vertically.
  int FitRows(int width, int bound);

 private:
  struct Entry {
    std::string Series;  // empty for a warning of the load
    std::optional<AxisWarning> Axis;
    QString Text;  // a load's warning, worded once
  };
  // A warning of the load or of its threads, worded.
  void AddText(const std::string& utf8);
  QString Worded(const Entry& e) const;
  void Reword();

  std::vector<Entry> entries_;
  std::string shown_;
  bool fitted_ = false;
};

}  // namespace borx
