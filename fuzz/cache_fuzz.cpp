// Fuzz target for the cache reader: any bytes as the cache beside a model
// text either load into a model that keeps its invariants or are refused
// with an error naming the cache (line 0, and the byte offset where the
// message names one); never a crash, a hang or an unbounded allocation,
// whatever the counts claim.
//
// Each input is read as the cache alone. The load that uses it (file times
// that make it serve) is checked for the first input of each outcome - the
// cache accepted (whole, or with bytes after its end, which it warns of), or
// refused by one of the reader's messages, digits aside: it serves the same
// model with the same warnings, or gives way to the text with the refusal
// as its one warning. That load is the same for every input of an outcome
// but costs a text read and a cache rewrite, ten times the read.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/model_fuzz_common.hpp"
#include "model/cachealone.hpp"

namespace {

using borx::fuzz::Require;

// Which check refused the cache: the fault's place and problem, or the
// message of another error with its digits left out.
std::string Kind(const borx::Error& e) {
  if (const auto* c = dynamic_cast<const borx::CacheError*>(&e))
    return std::to_string(static_cast<int>(c->Fault().What)) + "/" +
           std::to_string(static_cast<int>(c->Fault().Field)) + "/" +
           std::to_string(static_cast<int>(c->Fault().Problem));
  std::string kind;
  for (const char ch : e.Message())
    if (ch < '0' || ch > '9') kind += ch;
  return kind;
}

// Whether the refusal is of a damaged cache, which names the byte.
bool Damaged(const borx::Error& e) {
  const auto* c = dynamic_cast<const borx::CacheError*>(&e);
  return c != nullptr && c->Fault().What == borx::CacheFault::Kind::Damaged;
}

// The first time an outcome is met.
bool FirstOf(const std::string& kind) {
  static std::set<std::string> seen;
  return seen.insert(kind).second;
}

// The warnings of a cache read whole: none, or the bytes after its end.
bool OnlyTrailing(const std::vector<borx::LoadWarning>& warnings, const std::string& cache) {
  return warnings.empty() ||
         (warnings.size() == 1 && warnings[0].Kind == borx::LoadWarningKind::CacheTrailingBytes &&
          warnings[0].File == cache && warnings[0].DataEnd < warnings[0].Bytes);
}

// The load with times that make the cache serve: the model it read alone,
// with its warnings (warned, the bytes after its end), or, when that was
// refused with refusal, the text's with one warning.
void CheckServedLoad(const std::string& text, const std::string& cache, const borx::Error* refusal,
                     long long trailing) {
  using namespace borx;
  fuzz::Require(test::DateCacheAfterText(text, cache));
  TModeloSintetizadorBORX m(text, 1);
  m.WriteCache();
  fuzz::CheckModel(m);
  Require(m.LoadedFromCache() == (refusal == nullptr));
  if (refusal == nullptr) {
    Require(OnlyTrailing(m.Warnings(), cache) &&
            (m.Warnings().empty() ? 0 : m.Warnings()[0].DataEnd) == trailing);
  } else {
    // The text was read, and its cache written over the refused one.
    Require(m.Warnings().size() == 1 && m.Warnings()[0].File == cache);
    const LoadWarning& w = m.Warnings()[0];
    const auto* fault = dynamic_cast<const CacheError*>(refusal);
    Require(w.Kind == LoadWarningKind::CacheNotUsed && w.Offset() == refusal->Offset());
    Require(fault != nullptr ? w.Fault == fault->Fault()
                             : w.Cause && w.Cause->Message() == refusal->Message());
    Require(m.SeriesCount == 1 && m.StepCount == 1);
  }
  fuzz::Workspace::Get().ExpectOnly("m.txt", "m.bin");
}

}  // namespace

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
  fuzz::WriteBytes(cache, data, size);
  long long trailing = 0;
  try {
    const TModeloSintetizadorBORX m(text, CacheAlone{1});
    Require(m.LoadedFromCache() && OnlyTrailing(m.Warnings(), cache));
    fuzz::CheckModel(m);
    trailing = m.Warnings().empty() ? 0 : m.Warnings()[0].DataEnd;
  } catch (const Error& e) {
    Require(e.FileName() == cache && e.Line() == 0);
    Require(Damaged(e) == (e.Offset() >= 0));
    Require(FormatSwitchDepth() == 0);
    if (FirstOf(Kind(e))) CheckServedLoad(text, cache, &e, 0);
    return 0;
  }
  if (FirstOf(trailing > 0 ? "trailing" : "")) CheckServedLoad(text, cache, nullptr, trailing);
  return 0;
}
