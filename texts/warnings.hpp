// Every warning worded from its fields, for the language of the face that
// shows it: what a load got past (its cache, its threads), threads a report
// could not start, and a chart's values outside its y axis. Each text is
// UTF-8 and printable.
#pragma once

#include <string>

#include "model/umodelosintborx.hpp"
#include "platform/workqueue.hpp"
#include "profiles/profilecharts.hpp"
#include "texts/messages.hpp"

namespace borx {

// A load's warning without the file it is about: "cache not written:
// REASON", "cache not used: REASON", "only N of M threads could be started
// (REASON)".
std::string WarningMessage(const LoadWarning& warning, Language language = Language::English);
// And with its file: "FILE: cache not used: REASON" ("no se usó la caché
// FILE: REASON").
std::string WarningText(const LoadWarning& warning, Language language = Language::English);

// "only N of M threads could be started (REASON)".
std::string ThreadShortfallText(const ThreadShortfall& shortfall,
                                Language language = Language::English);

// "seasonal chart: values up to 26 lie above its y axis (-12 to 12)".
std::string WarningText(const AxisWarning& warning, Language language = Language::English);

// A message about a chart: "seasonal chart: %1$s" or "annual chart: %1$s".
const char* ChartKey(ProfileChart which);

// The values outside a series' y axis in the charts of many models, summed
// up: the widest of them (its chart aside) and the models they were met in,
// of how many: "values up to 1.2 lie above its y axis (0 to 1) in 98 of
// 100 models".
std::string WarningSumText(const AxisWarning& widest, int models, int of,
                           Language language = Language::English);

}  // namespace borx
