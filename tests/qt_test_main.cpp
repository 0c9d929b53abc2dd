// Test main of the suites that draw real charts or show the window: fonts
// and widgets need the toolkit's application object, on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>
#include <clocale>

int main(int argc, char** argv) {
  // Always offscreen, also when the build lists the tests: an inherited
  // platform without its display would abort the run.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "");
  // The toolkit's pool threads (image conversions) end when idle, so none is
  // left running when the leak check stops the process at exit.
  QThreadPool::globalInstance()->setExpiryTimeout(0);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  QThreadPool::globalInstance()->waitForDone();
  return status;
}
