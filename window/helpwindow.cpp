/*
 * Composes the Spanish help and about texts and shows a text in a dialog. HelpText and AboutText
 * only build strings and keep no state. HelpWindow displays the text it is given as it stands, so
 * a help text has to be complete before the dialog is constructed.
 */
#include "window/helpwindow.hpp"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace borx {

QString HelpText(const QString& usage, const HelpKeys& keys) {
  // The markers go by number, not by place: %3 (Enter) comes before %2 (Save) in the text. One arg
  // call with three strings fills them in a single pass, so a key name containing a percent sign
  // is not expanded again. "20 %" stays as it is, because no digit follows the sign. The usage is
  // appended after arg for the same reason.
  return QStringLiteral(
             "BORX explorer carga un modelo BORX (un archivo de texto, o su caché binaria "
             "cuando es más nueva) y escribe, para cada serie, dos gráficos JPEG de 1200 x 600 "
             "píxeles: el perfil diario por estación y el ciclo anual, con el valor esperado y "
             "los valores excedidos con probabilidad 20 % y 80 %.\n\n"
             "Cargar BORX (%1) pide el modelo; también se carga arrastrándolo a la ventana, "
             "escribiendo su ruta y pulsando %3, o desde Modelos recientes. La lista de la "
             "izquierda elige la serie cuyos gráficos se muestran; Ejes ajustados ajusta sus "
             "ejes a los datos en la vista (los archivos conservan los ejes documentados). "
             "Guardar gráfico como... (%2) guarda el gráfico mostrado como JPEG, PNG, SVG o "
             "PDF, o sus valores como CSV. Los avisos de la última carga se listan bajo los "
             "gráficos.\n\n"
             "En un gráfico, la rueda del ratón amplía el eje horizontal en torno al puntero, "
             "arrastrar lo desplaza, arrastrar con Mayús amplía el tramo marcado, y un doble "
             "clic o Esc vuelve a los ejes documentados (+, - y las flechas desde el teclado). "
             "Un clic en un punto muestra, al lado, de qué se formó.\n\n"
             "La línea de órdenes:\n\n")
             .arg(keys.Load, keys.Save, keys.Enter) +
         usage;
}

QString AboutText(const QString& version) {
  // The result is HTML, so the version is escaped: a "<" in it would otherwise start a tag.
  return QStringLiteral(
             "<h3>BORX explorer %1</h3>"
             "<p>Explora un modelo generador de series sintéticas BORX: muestra sus "
             "series y escribe los perfiles diario por estación y anual de cada una "
             "como gráficos.</p>")
      .arg(version.toHtmlEscaped());
}

HelpWindow::HelpWindow(const QString& text, QWidget* parent) : QDialog(parent) {
  setObjectName("HelpWindow");
  setWindowTitle(QStringLiteral("Ayuda"));
  // A plain text widget keeps angle brackets in the usage literal instead of reading them as
  // markup.
  auto* shown = new QPlainTextEdit(text, this);
  shown->setReadOnly(true);
  // The usage's columns line up.
  shown->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(shown);
  resize(720, 560);
}

}  // namespace borx
