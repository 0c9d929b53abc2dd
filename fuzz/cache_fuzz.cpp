// Fuzz target for the cache reader: any bytes as the cache beside a model
// text, with file times that make the cache serve, either load into a model
// that keeps its invariants or fail with an error naming the cache (and, in
// the message, the byte offset); never a crash, a hang or an unbounded
// allocation, whatever the counts claim.
#include <cstdint>

#include "fuzz/model_fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace borx;
  const fuzz::Workspace& ws = fuzz::Workspace::Get();
  const std::string text = ws.File("m.txt");
  const std::string cache = ws.File("m.bin");
  static bool textWritten = false;
  if (!textWritten) {
    // Never read: the cache is newer. A text read would abort below.
    const std::uint8_t placeholder[] = "the cache is newer\n";
    fuzz::WriteBytes(text, placeholder, sizeof placeholder - 1);
    fuzz::SetTime(text, fuzz::k2020);
    textWritten = true;
  }
  fuzz::WriteBytes(cache, data, size);
  fuzz::SetTime(cache, fuzz::k2021);
  try {
    const TModeloSintetizadorBORX m(text, 1);
    fuzz::Require(m.LoadedFromCache());
    fuzz::CheckModel(m);
  } catch (const Error& e) {
    fuzz::CheckFailure(e, text, cache);
    fuzz::Require(e.FileName() == cache);
  }
  ws.ExpectOnly("m.txt", "m.bin");
  return 0;
}
