// The window's remembered choices (its output folder, the recent models,
// its geometry, the view's choices), kept in an INI file: read once at the
// start, written as they change. Only a regular file, a link to one or no
// file at all is read or written. Anything else at the path is left alone:
// a FIFO would hold the read until someone writes to it, and the write
// puts a new file in place of whatever the path names (a device behind a
// link included). The window then runs on the default settings, unsaved.
#pragma once

#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <string>

namespace borx {

// The user's own settings file: $XDG_CONFIG_HOME/borx-explorer/borx-explorer.conf
// (~/.config/ without XDG_CONFIG_HOME).
std::string UserSettingsFile();

class SettingsFile {
 public:
  // path: the INI file (UTF-8); read now, if it may be.
  explicit SettingsFile(std::string path);
  // Saves what changed since the last save, if it may, without telling.
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  const std::string& Path() const noexcept { return path_; }
  // Whether something other than a regular file (or a link to one) was at
  // the path at the start: nothing was read, and nothing is saved.
  bool Refused() const noexcept { return refused_; }

  QVariant Value(const QString& key, const QVariant& fallback = {}) const;
  // Saved with the other changes of the moment, once the event loop runs.
  void SetValue(const QString& key, const QVariant& value);
  // Saves what changed now. Each save first looks at the path again: when
  // it no longer names a regular file, a link to one or nothing, the
  // changes stay unsaved and Unsaved hears it, the first time only.
  void Save();
  std::function<void()> Unsaved;

 private:
  std::string path_;
  bool refused_ = false;
  bool told_ = false;
  QVariantMap values_;
  QStringList changed_;
  QTimer saveSoon_;
};

}  // namespace borx
