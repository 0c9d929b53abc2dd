// Fuzz target for the model text reader: any bytes as a model file either
// load into a model that keeps its invariants, with its cache written (or a
// warning why not), or fail with an error naming the file and line; never a
// crash, a hang, an unbounded allocation, a stray temporary file or a
// format switch left on.
#include <unistd.h>

#include <cstdint>

#include "fuzz/model_fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace borx;
  const fuzz::Workspace& ws = fuzz::Workspace::Get();
  const std::string text = ws.File("m.txt");
  const std::string cache = ws.File("m.bin");
  static const FormatSettings startUp = CurrentFormat();
  fuzz::WriteBytes(text, data, size);
  try {
    TModeloSintetizadorBORX m(text, 1);
    m.WriteCache();
    fuzz::Require(!m.LoadedFromCache());
    fuzz::CheckModel(m);
    // A text read ends by writing the cache, or says why it could not.
    if (m.Warnings().empty()) {
      fuzz::Require(FileExists(cache));
    } else {
      fuzz::Require(m.Warnings().size() == 1 && m.Warnings()[0].File == cache);
      fuzz::Require(!FileExists(cache));
    }
  } catch (const Error& e) {
    fuzz::CheckFailure(e, text, cache);
    fuzz::Require(e.FileName() == text);  // the cache never fails a load
    fuzz::Require(!FileExists(cache));
  }
  fuzz::Require(CurrentFormat() == startUp);
  ws.ExpectOnly("m.txt", "m.bin");
  ::unlink(cache.c_str());
  return 0;
}
