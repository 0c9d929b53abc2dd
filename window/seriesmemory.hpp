// Which series was last shown of each recent model, kept in the settings:
// the model's next load shows that series again.
#pragma once

#include <string>

#include "model/umodelosintborx.hpp"
#include "window/menus.hpp"
#include "window/settingsfile.hpp"

namespace borx {

class SeriesMemory {
 public:
  SeriesMemory(SettingsFile& settings, const RecentModels& recent)
      : settings_(settings), recent_(recent) {}

  // Remembers series (Windows-1252, as the model names it) as the one shown
  // of the model at path (absolute).
  void Remember(const std::string& path, const std::string& series);
  // The row of model's series remembered for path, or -1.
  int Remembered(const std::string& path, const TModeloSintetizadorBORX& model) const;

 private:
  SettingsFile& settings_;
  const RecentModels& recent_;
};

}  // namespace borx
