// The summary of a loaded model that `info` prints: header, series,
// filters, state variables and whether the cache served. Names from the
// model are shown printable.
#pragma once

#include <iosfwd>
#include <string>

#include "model/umodelosintborx.hpp"
#include "texts/messages.hpp"

namespace borx {

// The labels in English for `info`, in Spanish for the window.
void WriteModelSummary(std::ostream& out, const std::string& path, const TModeloSintetizadorBORX& m,
                       Language language = Language::English);

}  // namespace borx
