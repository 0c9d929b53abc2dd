// The window's save dialog (#48): a name typed without an extension gets
// the chosen format's before the dialog looks for a file to replace, so
// that it asks about the file that would be written, for every save of the
// window ("Guardar como...", the charts' right-click saves of the chart and
// of its numbers).
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "tests/model/yearmodels.hpp"
#include "tests/testutil.hpp"
#include "tests/window/toolkitsettings.hpp"
#include "window/uborx_explorer.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

// What a save through the dialog met: the question asked before a file was
// replaced (empty when none), and whether the dialog was still open after
// the answer (and then cancelled).
struct Met {
  QString question;
  bool leftOpen = false;
};

class SaveDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_.Path() / "out");
    form_.Report.Folder = dir_.File("out") + "/";
    form_.Report.Jobs = 2;
    form_.ShowError = [this](const QString& text) { errors_.push_back(text.toStdString()); };
    form_.show();
    const std::string model = dir_.File("modelo.txt");
    test::WriteFile(model, test::YearModelText({"TMP_a"}, 3));
    form_.LoadFile(model);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form_.LoadRunning(); }, 120000));
    ASSERT_NE(form_.LoadedModel(), nullptr);
  }

  // Triggers action; in the dialog it opens, picks filter as a person does
  // (the arrow keys on the file types), types name and presses Enter, and
  // gives answer to the question it asks, if any.
  static Met SaveThrough(QAction* action, const QString& filter, const QString& name,
                         QMessageBox::StandardButton answer) {
    Met met;
    bool typed = false;
    // Two watchers: the question comes while the first one types.
    QTimer dialogWatch, questionWatch;
    QObject::connect(&questionWatch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      met.question = box->text();
      box->button(answer)->click();
    });
    QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      if (typed) {
        met.leftOpen = true;
        dialog->reject();
        return;
      }
      typed = true;
      auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(types, nullptr);
      ASSERT_NE(edit, nullptr);
      const int wanted = types->findText(filter);
      ASSERT_GE(wanted, 0) << filter.toStdString();
      while (types->currentIndex() < wanted) QTest::keyClick(types, Qt::Key_Down);
      while (types->currentIndex() > wanted) QTest::keyClick(types, Qt::Key_Up);
      edit->clear();
      QTest::keyClicks(edit, name);
      QTest::keyClick(edit, Qt::Key_Return);
    });
    dialogWatch.start(10);
    questionWatch.start(10);
    action->trigger();
    return met;
  }

  std::string Status() const { return form_.StatusText().toStdString(); }
  // The bytes the window saves of the shown series' chart as file.
  std::string ChartFileBytes(ProfileChart which, const std::string& file) const {
    const TModeloSintetizadorBORX& m = *form_.LoadedModel();
    const ProfileStatistics st(m.SeriesNames[0], m.Deformers[0]);
    const auto chart = MakeProfileChart(which, KindOf(m.SeriesNames[0]), m.SeriesNames[0], st);
    return ChartBytes(*chart, which, *FormatOfFile(file), file);
  }

  test::TempDir dir_;
  test::ToolkitSettingsIn toolkitSettings_{dir_.File("toolkit")};
  TForm1 form_{nullptr, dir_.File("settings.ini")};
  std::vector<std::string> errors_;
};

TEST_F(SaveDialog, ANameTypedWithoutItsExtensionIsAskedAboutBeforeItsFileIsReplaced) {
  enum class Save { Chart, RightClickChart, RightClickNumbers };
  constexpr auto No = QMessageBox::No;
  constexpr auto Yes = QMessageBox::Yes;
  struct Case {
    const char* what;
    Save save;
    ProfileChart which;
    const char* filter;  // as chosen in the dialog
    const char* typed;
    const char* existing;  // the file there before, or nullptr
    const char* written;   // the file the save means
    bool asks;
    QMessageBox::StandardButton answer;
  };
  const Case cases[] = {
      {"Guardar como, PNG", Save::Chart, ProfileChart::Seasonal, "PNG (*.png)", "precious",
       "precious.png", "precious.png", true, No},
      {"Guardar como, PNG, replaced", Save::Chart, ProfileChart::Seasonal, "PNG (*.png)",
       "precious", "precious.png", "precious.png", true, Yes},
      {"with its extension typed", Save::Chart, ProfileChart::Seasonal, "PNG (*.png)",
       "precious.png", "precious.png", "precious.png", true, No},
      {"right click, SVG chosen", Save::RightClickChart, ProfileChart::Annual, "SVG (*.svg)",
       "anual", "anual.svg", "anual.svg", true, No},
      {"right click, the numbers", Save::RightClickNumbers, ProfileChart::Seasonal, "CSV (*.csv)",
       "valores", "valores.csv", "valores.csv", true, No},
      {"a new file", Save::Chart, ProfileChart::Annual, "PNG (*.png)", "nuevo", nullptr,
       "nuevo.png", false, No},
      {"JPEG chosen beside a PNG", Save::Chart, ProfileChart::Seasonal, "JPEG (*.jpg)", "precious",
       "precious.png", "precious.jpg", false, No},
  };
  const std::string before = "bytes that must stay";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir_.File("case" + std::to_string(n++));
    fs::create_directory(folder);
    form_.View->SaveFolder = folder + "/";
    if (c.existing != nullptr) test::WriteFile(folder + "/" + c.existing, before);
    const std::string status = Status();
    const std::size_t chart = c.which == ProfileChart::Seasonal ? 0 : 1;
    QAction* action = c.save == Save::Chart ? form_.View->SaveMenu->actions()[chart]
                      : c.save == Save::RightClickChart
                          ? form_.View->Charts[chart]->SaveAction
                          : form_.View->Charts[chart]->SaveNumbersAction;

    const Met met = SaveThrough(action, c.filter, c.typed, c.answer);

    const std::string written = folder + "/" + c.written;
    if (c.asks) {
      EXPECT_TRUE(met.question.contains(c.written)) << met.question.toStdString();
    } else {
      EXPECT_TRUE(met.question.isEmpty()) << met.question.toStdString();
    }
    const bool saved = !c.asks || c.answer == Yes;
    EXPECT_EQ(met.leftOpen, !saved);
    // Compared as a whole, not printed: the file may be an image.
    const std::string bytes = test::ReadFile(written);
    if (saved) {
      EXPECT_TRUE(bytes == ChartFileBytes(c.which, written)) << bytes.size() << " bytes";
      EXPECT_NE(Status().find(" guardado en " + written), std::string::npos) << Status();
    } else {
      EXPECT_TRUE(bytes == before) << bytes.size() << " bytes";
      EXPECT_EQ(Status(), status);
    }
    if (c.existing != nullptr && written != folder + "/" + c.existing) {
      EXPECT_EQ(test::ReadFile(folder + "/" + c.existing), before);
    }
  }
  EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
}

}  // namespace
}  // namespace borx
