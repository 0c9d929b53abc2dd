#include "window/settingsfile.hpp"

#include <QSettings>
#include <QStandardPaths>
#include <filesystem>
#include <utility>

namespace borx {

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Whether the toolkit's INI reader and writer may have the path: nothing
// there yet, or a regular file once the links are followed. A path that
// cannot even be looked at counts as nothing: opening it fails as well,
// without waiting. A link to nothing is refused, as the write would make
// its target wherever it points.
bool MayHave(const std::string& path) {
  std::error_code ec;
  const fs::file_type link = fs::symlink_status(path, ec).type();
  if (link == fs::file_type::not_found || link == fs::file_type::none) return true;
  return fs::status(path, ec).type() == fs::file_type::regular;
}

QVariantMap Read(QSettings& settings) {
  QVariantMap values;
  for (const QString& key : settings.allKeys()) values[key] = settings.value(key);
  return values;
}

}  // namespace

std::string UserSettingsFile() {
  // Where the toolkit's own settings of organisation and application
  // "borx-explorer" are, in its native format.
  return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
          QStringLiteral("/borx-explorer/borx-explorer.conf"))
      .toStdString();
}

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {
  saveSoon_.setSingleShot(true);
  saveSoon_.setInterval(0);
  QObject::connect(&saveSoon_, &QTimer::timeout, &saveSoon_, [this] { Save(); });
  if (!MayHave(path_)) {
    refused_ = true;
    return;
  }
  QSettings file(Q(path_), QSettings::IniFormat);
  values_ = Read(file);
}

SettingsFile::~SettingsFile() {
  Unsaved = nullptr;
  Save();
}

QVariant SettingsFile::Value(const QString& key, const QVariant& fallback) const {
  return values_.value(key, fallback);
}

void SettingsFile::SetValue(const QString& key, const QVariant& value) {
  const auto old = values_.constFind(key);
  if (old != values_.constEnd() && *old == value) return;
  values_[key] = value;
  if (!changed_.contains(key)) changed_.append(key);
  if (!refused_) saveSoon_.start();
}

void SettingsFile::Save() {
  saveSoon_.stop();
  if (refused_ || changed_.isEmpty()) return;
  if (!MayHave(path_)) {
    if (!told_ && Unsaved) Unsaved();
    told_ = true;
    return;
  }
  // Written over what the file holds now: what another window saved in
  // the meantime stays, unless it is one of these keys.
  QSettings file(Q(path_), QSettings::IniFormat);
  for (const QString& key : changed_) file.setValue(key, values_.value(key));
  file.sync();
  changed_.clear();
  values_ = Read(file);
}

}  // namespace borx
