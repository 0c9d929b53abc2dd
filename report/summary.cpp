/*
 * Writes a model's contents to a stream as plain text, from header to auxiliary reducer, without
 * changing the model. Items are numbered from 1 on screen but indexed from 0. The path and the
 * model's names pass through Printable or PrintableName before they reach the stream.
 */
#include "report/summary.hpp"

#include <charconv>
#include <ostream>

#include "platform/cp1252.hpp"
#include "report/messages.hpp"

namespace borx {

namespace {

std::string Shortest(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void PrintMatrixSize(std::ostream& out, const char* name, const TMatR* m) {
  out << name << ' ';
  if (m == nullptr)
    out << "none";
  else
    out << m->NRows << " x " << m->NCols;
}

}  // namespace

void WriteModelSummary(std::ostream& out, const std::string& path,
                       const TModeloSintetizadorBORX& m) {
  out << "model: " << Printable(path) << '\n';
  out << "read from: "
      << (m.LoadedFromCache() ? "cache " + Printable(TModeloSintetizadorBORX::CacheFileName(path))
                              : "text")
      << '\n';
  out << "format version: " << m.FormatVersion << '\n';
  out << "series: " << m.SeriesCount << ", steps: " << m.StepCount
      << ", fourth count: " << m.FourthCount << '\n';
  for (int i = 0; i < m.SeriesCount; ++i) {
    const auto& row = m.Deformers[i];
    // An empty row is shown with 0 samples, without asking it for a sample count.
    const int samples = row.Length() > 0 ? row.SampleCount() : 0;
    out << "  " << i + 1 << ". " << PrintableName(m.SeriesNames[i]) << ": " << row.Length()
        << " steps, " << samples << " samples\n";
  }
  out << "filters: " << m.FilterCount() << " (order " << m.FilterOrder << ")\n";
  for (int k = 0; k < m.FilterCount(); ++k) {
    out << "  " << k + 1 << ". ";
    PrintMatrixSize(out, "A", &m.FilterA(k));
    out << ", ";
    PrintMatrixSize(out, "B", &m.FilterB(k));
    out << '\n';
  }
  out << "state variables: " << m.StateVarCount << '\n';
  // Names, counts and values are parallel lists, each needing an entry for every k below
  // StateVarCount. The number of points printed comes from the counts, the points themselves from
  // the values.
  for (int k = 0; k < m.StateVarCount; ++k) {
    out << "  " << k + 1 << ". " << PrintableName(m.StateVarNames[k]) << ": "
        << m.DiscretisationCounts[k] << " points:";
    for (double v : m.DiscretisationValues[k]) out << ' ' << Shortest(v);
    out << '\n';
  }
  out << "auxiliary reducer: ";
  if (m.Raux)
    out << m.Raux->NRows << " x " << m.Raux->NCols << '\n';
  else
    out << "none\n";
}

}  // namespace borx
