#include "texts/summary.hpp"

#include <charconv>
#include <ostream>

#include "platform/cp1252.hpp"
#include "texts/messages.hpp"

namespace borx {

namespace {

std::string Shortest(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

struct SummaryLabels {
  const char *Model, *ReadFrom, *Cache, *Text, *Version, *Series, *Steps, *Fourth, *StepsOf,
      *Samples, *Filters, *Order, *StateVars, *Points, *Raux, *None;
};
constexpr SummaryLabels kEnglish{"model: ",
                                 "read from: ",
                                 "cache ",
                                 "text",
                                 "format version: ",
                                 "series: ",
                                 ", steps: ",
                                 ", fourth count: ",
                                 " steps, ",
                                 " samples",
                                 "filters: ",
                                 " (order ",
                                 "state variables: ",
                                 " points:",
                                 "auxiliary reducer: ",
                                 "none"};
constexpr SummaryLabels kSpanish{"modelo: ",
                                 "leído de: ",
                                 "caché ",
                                 "texto",
                                 "versión del formato: ",
                                 "series: ",
                                 ", pasos: ",
                                 ", cuarto entero: ",
                                 " pasos, ",
                                 " muestras",
                                 "filtros: ",
                                 " (orden ",
                                 "variables de estado: ",
                                 " puntos:",
                                 "reductor auxiliar: ",
                                 "ninguna"};

void PrintMatrixSize(std::ostream& out, const char* name, const TMatR* m, const SummaryLabels& l) {
  out << name << ' ';
  if (m == nullptr)
    out << l.None;
  else
    out << m->NRows << " x " << m->NCols;
}

}  // namespace

void WriteModelSummary(std::ostream& out, const std::string& path, const TModeloSintetizadorBORX& m,
                       Language language) {
  const SummaryLabels& l = language == Language::Spanish ? kSpanish : kEnglish;
  out << l.Model << Printable(path) << '\n';
  out << l.ReadFrom
      << (m.LoadedFromCache() ? l.Cache + Printable(TModeloSintetizadorBORX::CacheFileName(path))
                              : l.Text)
      << '\n';
  out << l.Version << m.FormatVersion << '\n';
  out << l.Series << m.SeriesCount << l.Steps << m.StepCount << l.Fourth << m.FourthCount << '\n';
  for (int i = 0; i < m.SeriesCount; ++i) {
    const auto& row = m.Deformers[i];
    const int samples = row.Length() > 0 ? row.SampleCount() : 0;
    out << "  " << i + 1 << ". " << PrintableName(m.SeriesNames[i]) << ": " << row.Length()
        << l.StepsOf << samples << l.Samples << '\n';
  }
  out << l.Filters << m.FilterCount() << l.Order << m.FilterOrder << ")\n";
  for (int k = 0; k < m.FilterCount(); ++k) {
    out << "  " << k + 1 << ". ";
    PrintMatrixSize(out, "A", &m.FilterA(k), l);
    out << ", ";
    PrintMatrixSize(out, "B", &m.FilterB(k), l);
    out << '\n';
  }
  out << l.StateVars << m.StateVarCount << '\n';
  for (int k = 0; k < m.StateVarCount; ++k) {
    out << "  " << k + 1 << ". " << PrintableName(m.StateVarNames[k]) << ": "
        << m.DiscretisationCounts[k] << l.Points;
    for (double v : m.DiscretisationValues[k]) out << ' ' << Shortest(v);
    out << '\n';
  }
  out << l.Raux;
  if (m.Raux)
    out << m.Raux->NRows << " x " << m.Raux->NCols << '\n';
  else
    out << l.None << '\n';
}

}  // namespace borx
