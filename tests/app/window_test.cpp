/*
 * Drives the main window with real mouse clicks and checks the path it shows, the model it keeps,
 * the charts written and the errors reported. The fixture puts its own functions in place of the
 * file dialog and the error box, so no modal window waits for a user: choice_ is the file to be
 * picked and errors_ collects the messages. Each click runs the whole load before it returns,
 * which is why the tests look at the results straight away.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "app/uborx_explorer.hpp"
#include "tests/app/helpers.hpp"
#include "tests/model/fixtures.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.Report.Folder = dir_.Path().string() + "/out/";
    form_.Report.Jobs = 2;  // not the machine's core count: the same run everywhere
    fs::create_directory(dir_.Path() / "out");
    // An empty choice_ stands for a cancelled dialog. Both functions read members of the fixture
    // when called, so a test can change choice_ between clicks.
    form_.OpenDialog1 = [this] { return choice_; };
    form_.ShowError = [this](const QString& text) { errors_.push_back(text.toStdString()); };
  }
  void Click() { QTest::mouseClick(form_.btCargarBORX, Qt::LeftButton); }
  int ImageCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.Path() / "out")) ++n;
    return n;
  }

  // Declared before form_ and so destroyed after it: the folder outlives the window that uses it.
  test::TempDir dir_;
  TForm1 form_;
  std::optional<std::string> choice_;
  std::vector<std::string> errors_;
};

TEST_F(Window, ComponentsAsDesigned) {
  EXPECT_EQ(form_.windowTitle(), "Form1");
  EXPECT_EQ(form_.size(), QSize(901, 513));
  EXPECT_EQ(form_.pos(), QPoint(391, 227));
  EXPECT_EQ(form_.btCargarBORX->geometry(), QRect(32, 24, 128, 32));
  EXPECT_EQ(form_.btCargarBORX->text(), "Cargar BORX");
  EXPECT_EQ(form_.eArchi->geometry(), QRect(32, 72, 781, 33));
  EXPECT_TRUE(form_.eArchi->text().isEmpty());
  EXPECT_EQ(form_.btCargarBORX->nextInFocusChain(), form_.eArchi);
}

TEST_F(Window, ALoadShowsThePathWritesTheChartsAndTheNextLoadUsesTheCache) {
  const std::string text = dir_.File("modelo.txt");
  test::WriteFile(text, test::YearModelText({"KTM_a", "VEL_b"}, 4));
  choice_ = text;
  Click();
  EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_[0]);
  EXPECT_EQ(form_.eArchi->text().toStdString(), text);
  // ASSERT, since the next line dereferences the pointer.
  ASSERT_NE(form_.LoadedModel(), nullptr);
  EXPECT_FALSE(form_.LoadedModel()->LoadedFromCache());
  // 2 series x 2 charts, each in the one default format.
  EXPECT_EQ(ImageCount(), 4);
  // The cache written by the first load serves the second (both times are
  // set explicitly: two writes in a row may share a time stamp, and the
  // clock may be anywhere).
  struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, text.c_str(), times, 0), 0);
  times[0].tv_sec = times[1].tv_sec = 1700000000;
  // Also fails when the first load left no cache file.
  ASSERT_EQ(utimensat(AT_FDCWD, TModeloSintetizadorBORX::CacheFileName(text).c_str(), times, 0), 0);
  Click();
  EXPECT_TRUE(form_.LoadedModel()->LoadedFromCache());
}

TEST_F(Window, CancellingDoesNothingAtAll) {
  // choice_ is still empty, so this click cancels before any model was loaded.
  Click();
  EXPECT_EQ(form_.LoadedModel(), nullptr);
  EXPECT_TRUE(form_.eArchi->text().isEmpty());
  const std::string text = dir_.File("modelo.txt");
  test::WriteFile(text, test::YearModelText({"TMP_a"}, 3));
  choice_ = text;
  Click();
  const TModeloSintetizadorBORX* loaded = form_.LoadedModel();
  choice_.reset();
  // With the output folder gone, an attempt to write charts would raise an error and show up in
  // errors_.
  fs::remove_all(dir_.Path() / "out");
  Click();
  // The same pointer: the model was neither dropped nor loaded again.
  EXPECT_EQ(form_.LoadedModel(), loaded);
  EXPECT_EQ(form_.eArchi->text().toStdString(), text);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(Window, AFailedLoadShowsTheErrorAndKeepsModelAndPath) {
  const std::string good = dir_.File("bueno.txt");
  test::WriteFile(good, test::YearModelText({"TMP_a"}, 3));
  choice_ = good;
  Click();
  const TModeloSintetizadorBORX* loaded = form_.LoadedModel();

  const std::string bad = dir_.File("malo.txt");
  test::ModelText t = test::SmallModel();
  t.lines[2] = "NSeries dos";
  test::WriteFile(bad, t.Text());
  choice_ = bad;
  Click();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], "\"dos\" is an invalid integer\n" + bad + ", línea 3");
  EXPECT_EQ(form_.LoadedModel(), loaded);
  EXPECT_EQ(form_.eArchi->text().toStdString(), good);
  choice_ = dir_.File("nada.txt");
  Click();
  ASSERT_EQ(errors_.size(), 2u);
  // The message already ends with the path, so no second line repeats it, unlike the parse error
  // above.
  EXPECT_EQ(errors_[1], "Datos sintetizador, NO Encuentro el archivo:" + *choice_);
}

TEST(WindowMessages, ControlCharactersAreShownEscapedAndTheFileOnce) {
  // The escape byte turns into the four visible characters \x1b; the printable [31m after it stays
  // as it is.
  EXPECT_EQ(ErrorText(Error("serie KTM_\x1b[31m")), "serie KTM_\\x1b[31m");
  Error missing("Datos sintetizador, NO Encuentro el archivo:/x/m.txt");
  missing.SetLocation("/x/m.txt", 0);
  EXPECT_EQ(ErrorText(missing), "Datos sintetizador, NO Encuentro el archivo:/x/m.txt");
  Error atLine("\"tres\" is an invalid integer");
  atLine.SetLocation("/x/m.txt", 4);
  EXPECT_EQ(ErrorText(atLine), "\"tres\" is an invalid integer\n/x/m.txt, l\u00ednea 4");
}

}  // namespace
}  // namespace borx
