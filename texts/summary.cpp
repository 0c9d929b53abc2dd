/*
 * Writes a loaded model to a stream as lines of text: its origin and counts, then a numbered line
 * for each series, filter and state variable, and the auxiliary reducer last. The labels come from
 * one table of catalogue keys and are translated as they are written. The path and the model's
 * names are made printable first, so a control character in them cannot break a line.
 */
#include "texts/summary.hpp"

#include <charconv>
#include <ostream>

#include "platform/cp1252.hpp"
#include "texts/catalogue.hpp"
#include "texts/messages.hpp"

namespace borx {

namespace {

std::string Shortest(double v) {
  // The shortest form that reads back as the same double takes at most 24 characters, as
  // -2.2250738585072014e-308 does, so it fits and the error code need not be read. to_chars writes
  // no closing null; r.ptr marks the end.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

struct SummaryLabels {
  const char *Model, *ReadFrom, *Cache, *Text, *Version, *Series, *Steps, *Fourth, *StepsOf,
      *Samples, *Filters, *Order, *StateVars, *Points, *Raux, *None;
};
// Matched to the members above by position: two keys swapped here would still compile and print
// under each other's data.
constexpr SummaryLabels kLabels{N_("model: "),
                                N_("read from: "),
                                N_("cache "),
                                N_("text"),
                                N_("format version: "),
                                N_("series: "),
                                N_(", steps: "),
                                N_(", fourth count: "),
                                N_(" steps, "),
                                N_(" samples"),
                                N_("filters: "),
                                N_(" (order "),
                                N_("state variables: "),
                                N_(" points:"),
                                N_("auxiliary reducer: "),
                                N_("none")};

void PrintMatrixSize(std::ostream& out, const char* name, const TMatR* m, Language language) {
  out << name << ' ';
  if (m == nullptr)
    out << Translate(kLabels.None, language);
  else
    out << m->NRows << " x " << m->NCols;
}

}  // namespace

void WriteModelSummary(std::ostream& out, const std::string& path, const TModeloSintetizadorBORX& m,
                       Language language) {
  // Each label in language.
  const auto l = [language](const char* SummaryLabels::*label) {
    // A std::string rather than the view, so that the cache label can be joined to the file name
    // with + below.
    return std::string(Translate(kLabels.*label, language));
  };
  out << l(&SummaryLabels::Model) << Printable(path) << '\n';
  out << l(&SummaryLabels::ReadFrom)
      << (m.LoadedFromCache()
              ? l(&SummaryLabels::Cache) + Printable(TModeloSintetizadorBORX::CacheFileName(path))
              : l(&SummaryLabels::Text))
      << '\n';
  out << l(&SummaryLabels::Version) << m.FormatVersion << '\n';
  out << l(&SummaryLabels::Series) << m.SeriesCount << l(&SummaryLabels::Steps) << m.StepCount
      << l(&SummaryLabels::Fourth) << m.FourthCount << '\n';
  for (int i = 0; i < m.SeriesCount; ++i) {
    const auto& row = m.Deformers[i];
    // A row without steps is not asked for its sample count and shows 0.
    const int samples = row.Length() > 0 ? row.SampleCount() : 0;
    out << "  " << i + 1 << ". " << PrintableName(m.SeriesNames[i]) << ": " << row.Length()
        << l(&SummaryLabels::StepsOf) << samples << l(&SummaryLabels::Samples) << '\n';
  }
  out << l(&SummaryLabels::Filters) << m.FilterCount() << l(&SummaryLabels::Order) << m.FilterOrder
      << ")\n";
  for (int k = 0; k < m.FilterCount(); ++k) {
    out << "  " << k + 1 << ". ";
    PrintMatrixSize(out, "A", &m.FilterA(k), language);
    out << ", ";
    PrintMatrixSize(out, "B", &m.FilterB(k), language);
    out << '\n';
  }
  out << l(&SummaryLabels::StateVars) << m.StateVarCount << '\n';
  for (int k = 0; k < m.StateVarCount; ++k) {
    // The count shown and the values listed come from two members of the model; nothing here
    // compares them.
    out << "  " << k + 1 << ". " << PrintableName(m.StateVarNames[k]) << ": "
        << m.DiscretisationCounts[k] << l(&SummaryLabels::Points);
    for (double v : m.DiscretisationValues[k]) out << ' ' << Shortest(v);
    out << '\n';
  }
  out << l(&SummaryLabels::Raux);
  if (m.Raux)
    out << m.Raux->NRows << " x " << m.Raux->NCols << '\n';
  else
    out << l(&SummaryLabels::None) << '\n';
}

}  // namespace borx
