// Fuzz target for the cache reader: any bytes as the cache beside a model
// text, with file times that make the cache serve, either load into a model
// that keeps its invariants or give way to the text with a warning naming
// the cache (and the byte offset where the message names one); never a
// crash, a hang or an unbounded allocation, whatever the counts claim.
#include <cstdint>

#include "fuzz/model_fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace borx;
  const fuzz::Workspace& ws = fuzz::Workspace::Get();
  const std::string text = ws.File("m.txt");
  const std::string cache = ws.File("m.bin");
  static bool textWritten = false;
  if (!textWritten) {
    // Read only when the cache is refused: a model of one step.
    const std::uint8_t model[] =
        "libre\nNSeries 1\nNPasos 1\nNMuestras 1\nNOtro 0\nserie KTM_a\nign\np x 1\n"
        "ign\nign\nNCOLSB 1\nign\nsin\nign\nf x x 1 | 0.5\nign\n";
    fuzz::WriteBytes(text, model, sizeof model - 1);
    textWritten = true;
  }
  fuzz::SetTime(text, fuzz::k2020);
  fuzz::WriteBytes(cache, data, size);
  fuzz::SetTime(cache, fuzz::k2021);
  const TModeloSintetizadorBORX m(text, 1);
  fuzz::CheckModel(m);
  if (!m.LoadedFromCache()) {
    // The text was read, and its cache written over the refused one.
    fuzz::Require(m.Warnings().size() == 1 && m.Warnings()[0].File == cache);
    const std::string& message = m.Warnings()[0].Message;
    fuzz::Require((message.find("byte ") != std::string::npos) == (m.Warnings()[0].Offset >= 0));
    fuzz::Require(m.SeriesCount == 1 && m.StepCount == 1);
  }
  ws.ExpectOnly("m.txt", "m.bin");
  return 0;
}
