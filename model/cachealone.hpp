// For checking caches one after the other (the cache fuzz target, tests)
// without the text read and the cache rewrite each refusal costs a load:
// a model read from the cache beside a text file alone, whatever the
// times. A cache that cannot be read raises its error (the cache's name,
// line 0, and for a damaged one its offset), the one a load that uses the
// cache turns into its warning.
#pragma once

namespace borx {

// TModeloSintetizadorBORX(fileName, CacheAlone{threads}).
struct CacheAlone {
  int Threads = 1;
};

}  // namespace borx
