// A model as the program's callers take it: loaded, then accepted, which
// writes the cache a text read left.
#pragma once

#include <utility>

#include "model/umodelosintborx.hpp"

namespace borx::test {

struct AcceptedModel : TModeloSintetizadorBORX {
  template <class... Args>
  explicit AcceptedModel(Args&&... args) : TModeloSintetizadorBORX(std::forward<Args>(args)...) {
    WriteCache();
  }
};

}  // namespace borx::test
