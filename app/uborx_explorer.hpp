// The main window: one button that loads a model file and writes the
// profile charts of every series.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/report.hpp"
#include "model/umodelosintborx.hpp"

namespace borx {

class TForm1 : public QWidget {
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  QPushButton* btCargarBORX;
  QLineEdit* eArchi;
  // The open-file dialog: the chosen full path, or nothing when cancelled.
  // Tests replace it.
  std::function<std::optional<std::string>()> OpenDialog1;
  // Shows an error that left the load action; the program keeps running.
  std::function<void(const QString&)> ShowError;
  // Where the report writes its files (the fixed folder).
  ReportOptions Report;

  // The load action: ask for a file, load the model, show its path, write
  // the charts of every series.
  void btCargarBORXClick();

  // The model of the most recent successful load, or nullptr.
  const TModeloSintetizadorBORX* LoadedModel() const noexcept { return Model.get(); }

 private:
  std::unique_ptr<TModeloSintetizadorBORX> Model;
};

// The text a person sees for an error: its message and, for an error in a
// file, the file (and line) on a second line; UTF-8.
std::string ErrorText(const std::exception& e);

}  // namespace borx
