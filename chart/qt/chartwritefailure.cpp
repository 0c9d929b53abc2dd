// The failure of a chart file, located at the file.
#include "chart/qt/chartwritefailure.hpp"

namespace borx {

InOutError ChartWriteFailure(const std::string& fileName, const std::string& reason) {
  InOutError e = FileError("Cannot write file", fileName, reason);
  e.SetLocation(fileName, 0);
  return e;
}

}  // namespace borx
