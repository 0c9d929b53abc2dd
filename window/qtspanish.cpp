#include "window/qtspanish.hpp"

#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace borx {

namespace {

// Texts Qt has moved to a context of its own since qtbase_es was
// translated: asked in the new context, the translation of the former one.
class MovedTexts : public QTranslator {
 public:
  explicit MovedTexts(const QTranslator& qt) : qt_(qt) {}
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override {
    // The file types of the file dialog, which Qt 5 asked of its dialog.
    if (qstrcmp(context, "QAbstractFileIconProvider") == 0)
      return qt_.translate("QFileDialog", source, disambiguation, n);
    return {};
  }

 private:
  const QTranslator& qt_;
};

bool Install(QCoreApplication& app) {
  auto qt = std::make_unique<QTranslator>();
  if (!qt->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  auto moved = std::make_unique<MovedTexts>(*qt);
  qt->setParent(&app);  // app owns them from here
  moved->setParent(qt.get());
  QCoreApplication::installTranslator(qt.release());
  QCoreApplication::installTranslator(moved.release());
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  return true;
}

// The file dialog's columns as Qt words them, but its sizes and dates in
// the default locale.
class DefaultLocaleColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr) return QIdentityProxyModel::data(index, role);
    const QModelIndex file = mapToSource(index);
    switch (index.column()) {
      case kSize:
        if (!files->isDir(file)) return QLocale().formattedDataSize(files->size(file));
        break;
      case kModified:
        return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
      default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  // QFileSystemModel's columns: name, size, type, date modified.
  static constexpr int kSize = 1;
  static constexpr int kModified = 3;
};

}  // namespace

bool InstallSpanishTranslation(QCoreApplication& app) {
  static const bool installed = Install(app);
  return installed;
}

void PrepareFileDialog(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setProxyModel(new DefaultLocaleColumns(&dialog));  // the dialog owns it
}

std::optional<std::string> Chosen(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

QString KeyName(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

}  // namespace borx
