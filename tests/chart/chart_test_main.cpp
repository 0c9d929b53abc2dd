// The chart suite's main: the raster surface draws text, which needs the
// toolkit's application object (QT_QPA_PLATFORM=offscreen is set by ctest).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QThreadPool>
#include <clocale>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::setlocale(LC_ALL, "");
  // The toolkit's pool threads (image conversions) end when idle, so none is
  // left running when the leak check stops the process at exit.
  QThreadPool::globalInstance()->setExpiryTimeout(0);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  QThreadPool::globalInstance()->waitForDone();
  return status;
}
