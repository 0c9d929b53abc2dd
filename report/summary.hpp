// The summary of a loaded model that `info` prints: header, series,
// filters, state variables and whether the cache served. Names from the
// model are shown printable.
#pragma once

#include <iosfwd>
#include <string>

#include "model/umodelosintborx.hpp"

namespace borx {

void WriteModelSummary(std::ostream& out, const std::string& path,
                       const TModeloSintetizadorBORX& m);

}  // namespace borx
