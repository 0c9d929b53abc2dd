// Prints the type the toolkit's MIME database gives each file named on the
// command line, one a line: how a Qt file dialog or file manager sees it.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QMimeDatabase types;
  QTextStream out(stdout);
  const QStringList files = QCoreApplication::arguments().mid(1);
  for (const QString& file : files) out << types.mimeTypeForFile(file).name() << '\n';
  return 0;
}
