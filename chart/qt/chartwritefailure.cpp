// The failure of a chart file, located at the file.
#include "chart/qt/chartwritefailure.hpp"

namespace borx {

InOutError ChartWriteFailure(const std::string& fileName, MessageValue reason) {
  InOutError e = FileError(N_("Cannot write file \"%1$s\": %2$s"), fileName, std::move(reason));
  e.SetLocation(fileName, 0);
  return e;
}

}  // namespace borx
