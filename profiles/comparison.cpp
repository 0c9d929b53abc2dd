/*
 * Finds the row of the series to compare in a model, by exact name or by prefix, and draws one
 * line per model, or three with exceedance, over a single x series owned by the chart. The
 * statistics are read through the pointers in the models' list, so each must be non-null during
 * the call.
 */
#include "profiles/comparison.hpp"

namespace borx {

const std::vector<std::string>& KindMarks() {
  static const std::vector<std::string> marks{"KTM_", "TMP_", "VIENTO_"};
  return marks;
}

int SeriesCompared(const TModeloSintetizadorBORX& model, const ComparedSeries& compared) {
  for (int i = 0; i < model.SeriesCount; ++i) {
    const std::string& name = model.SeriesNames[i];
    // rfind from position 0 tests only the start: "KTM_" takes "KTM_A" but not "A_KTM_".
    if (compared.ByKind ? name.rfind(compared.Key, 0) == 0 : name == compared.Key) return i;
  }
  return -1;
}

std::unique_ptr<TGrafico> MakeComparisonChart(ProfileChart which, SeriesKind kind,
                                              const std::string& compared,
                                              const std::vector<ComparedProfiles>& models,
                                              bool withExceedance) {
  const bool seasonal = which == ProfileChart::Seasonal;
  auto chart = MakeProfileChartFrame(which, kind, compared);
  // An empty list gives the bare frame; front() below needs an element.
  if (models.empty()) return chart;
  const ProfileStatistics& first = *models.front().Statistics;
  // The first model's axis serves every line.
  TSerieGrafico* x = chart->AddSeries(std::make_unique<TSerieGrafico>(
      "hora", seasonal ? first.HourAxis : first.MonthAxis, nullptr, chart.get(), "", true));
  const auto add = [&](const std::string& name, const TVectR& values) {
    chart->AddSeries(std::make_unique<TSerieGrafico>(name, values, x, chart.get(), "", false));
  };
  for (const ComparedProfiles& m : models) {
    const ProfileStatistics& st = *m.Statistics;
    add(m.Stem, seasonal ? st.ProfileMean : st.AnnualMean);
    if (!withExceedance) continue;
    add(m.Stem + " PE_20%", seasonal ? st.ProfilePE20 : st.AnnualPE20);
    add(m.Stem + " PE_80%", seasonal ? st.ProfilePE80 : st.AnnualPE80);
  }
  return chart;
}

}  // namespace borx
