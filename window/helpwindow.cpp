#include "window/helpwindow.hpp"

#include <QFontDatabase>
#include <QLibraryInfo>
#include <QPlainTextEdit>
#include <QTranslator>
#include <QVBoxLayout>
#include <memory>

namespace borx {

QString HelpText(const QString& usage) {
  return QStringLiteral(
             "BORX explorer carga un modelo BORX (un archivo de texto, o su caché binaria "
             "cuando es más nueva) y escribe, para cada serie, dos gráficos JPEG de 1200 x 600 "
             "píxeles: el perfil diario por estación y el ciclo anual, con el valor esperado y "
             "los valores excedidos con probabilidad 20 % y 80 %.\n\n"
             "Cargar BORX (Ctrl+O) pide el modelo; también se carga arrastrándolo a la ventana, "
             "escribiendo su ruta y pulsando Intro, o desde Modelos recientes. La lista de la "
             "izquierda elige la serie cuyos gráficos se muestran; Ejes ajustados ajusta sus "
             "ejes a los datos en la vista (los archivos conservan los ejes documentados). "
             "Guardar gráfico como... (Ctrl+S) guarda el gráfico mostrado como JPEG, PNG, SVG o "
             "PDF. Los avisos de la última carga se listan bajo los gráficos.\n\n"
             "La línea de órdenes:\n\n") +
         usage;
}

QString AboutText(const QString& version) {
  return QStringLiteral(
             "<h3>BORX explorer %1</h3>"
             "<p>Explora un modelo generador de series sintéticas BORX: muestra sus "
             "series y escribe los perfiles diario por estación y anual de cada una "
             "como gráficos.</p>")
      .arg(version.toHtmlEscaped());
}

HelpWindow::HelpWindow(const QString& usage, QWidget* parent) : QDialog(parent) {
  setObjectName("HelpWindow");
  setWindowTitle(QStringLiteral("Ayuda"));
  auto* text = new QPlainTextEdit(HelpText(usage), this);
  text->setReadOnly(true);
  // The usage's columns line up.
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  resize(720, 560);
}

bool InstallSpanishTranslation(QCoreApplication& app) {
  auto qt = std::make_unique<QTranslator>();
  if (!qt->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  qt->setParent(&app);  // app owns it from here
  return QCoreApplication::installTranslator(qt.release());
}

}  // namespace borx
