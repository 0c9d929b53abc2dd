// The reliability suite draws real charts and checks them under a German C
// library locale: the toolkit's application object exists first, as in the
// program, on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>
#include <clocale>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "");
  // Pool threads end when idle, so none is running at the leak check at exit.
  QThreadPool::globalInstance()->setExpiryTimeout(0);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  QThreadPool::globalInstance()->waitForDone();
  return status;
}
