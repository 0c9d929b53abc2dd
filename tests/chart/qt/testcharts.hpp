// The chart the raster and JPEG tests draw.
#pragma once

#include <memory>
#include <string>

#include "chart/ugraficador.hpp"
#include "platform/cp1252.hpp"

namespace borx::test {

// A report-like chart.
inline std::unique_ptr<TGrafico> ReportChart(const std::string& title) {
  auto chart = std::make_unique<TGrafico>("g1", TPlotKind::PK_LineMarkers, 0);
  chart->Title = title;
  chart->XAxis.SetMinimum(0);
  chart->XAxis.SetMaximum(96);
  chart->XAxis.SetDivisions(16);
  chart->XAxis.Digits = 0;
  chart->YAxis.Title = W("índice de claridad [p.u.]");
  TDAofNReal hours(96), values(96);
  for (int i = 0; i < 96; ++i) {
    hours[i] = i;
    // A sawtooth that repeats every 24 points: 0.5 - 0.4 = 0.1 at i = 0, rising to 0.5 + 0.4 * 11
    // / 12, about 0.867, at i = 23, then back to 0.1.
    values[i] = 0.5 + 0.4 * ((i % 24) - 12) / 12.0;
  }
  TSerieGrafico* x = chart->AddSeries(
      std::make_unique<TSerieGrafico>("hora", hours, nullptr, chart.get(), "", true));
  // The x series has to be added first, since the y series is built with the pointer AddSeries
  // returned for it.
  TSerieGrafico* y =
      chart->AddSeries(std::make_unique<TSerieGrafico>("VE", values, x, chart.get(), "", false));
  y->LineColor = y->MarkerLineColor = clRed;
  return chart;
}

}  // namespace borx::test
