// The failure of a chart file: what every chart writer (JPEG, PNG, SVG,
// PDF) throws when its image or document cannot be made.
#pragma once

#include <string>

#include "platform/errors.hpp"

namespace borx {

// The error of an image or document that could not be made for fileName:
// "Cannot write file", located at that file.
InOutError ChartWriteFailure(const std::string& fileName, MessageValue reason);

}  // namespace borx
