// The toolkit's file dialog keeps settings of its own (the folder last
// visited, its view, its side bar): in the test's folder while a test runs,
// back in the user's afterwards.
#pragma once

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <string>

namespace borx::test {

class ToolkitSettingsIn {
 public:
  explicit ToolkitSettingsIn(const std::string& folder) { Set(QString::fromStdString(folder)); }
  ~ToolkitSettingsIn() {
    Set(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  }
  ToolkitSettingsIn(const ToolkitSettingsIn&) = delete;
  ToolkitSettingsIn& operator=(const ToolkitSettingsIn&) = delete;

 private:
  static void Set(const QString& folder) {
    for (const QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(f, QSettings::UserScope, folder);
  }
};

}  // namespace borx::test
