// The chart model: palette and marker order, series roles and pairing, axis
// settings and label texts.
#include <gtest/gtest.h>

#include <memory>

#include "chart/ugraficador.hpp"
#include "numeric/matreal.hpp"
#include "platform/cp1252.hpp"
#include "platform/numtext.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

// Only constructs the series; it does not join the chart's lists until AddSeries is called.
// Construction alone already takes a colour and a marker from the chart.
std::unique_ptr<TSerieGrafico> Series(TGrafico* chart, TSerieGrafico* x = nullptr,
                                      bool isX = false) {
  return std::make_unique<TSerieGrafico>("s", TDAofNReal{1, 2}, x, chart, "", isX);
}

TEST(ChartModel, SeriesTakeColoursAndMarkersInCreationOrder) {
  TGrafico chart("g1", TPlotKind::PK_LineMarkers, 0);
  const TTipoMarcador markers[] = {TM_Circulo, TM_Cuadro, TM_Rombo, TM_Cruz};
  for (int i = 0; i < 4; ++i) {
    // Destroyed at the end of each pass, yet the next series still gets the next colour: the
    // chart's position in the palette does not go back. The x series at i = 0 uses up an entry
    // too.
    auto s = Series(&chart, nullptr, i == 0);
    EXPECT_EQ(s->Color, PaletteColors[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(s->LineColor, s->Color);
    EXPECT_EQ(s->MarkerFillColor, s->Color);
    EXPECT_EQ(s->MarkerLineColor, s->Color);
    EXPECT_EQ(s->Marker, markers[i]);
    EXPECT_EQ(s->Kind, TPlotKind::PK_LineMarkers);
  }
  EXPECT_EQ(PaletteColorNames[1], W("Marrón"));
  EXPECT_EQ(PaletteColors[13], RGBColor(255, 0, 255));
  EXPECT_EQ(MarkerNames[4], "X");
}

TEST(ChartModel, PaletteAndMarkersWrapAround) {
  TGrafico chart("g1", TPlotKind::PK_LineMarkers, 0);
  std::vector<std::unique_ptr<TSerieGrafico>> made;
  // 15 colours and 5 markers repeat independently: index 15 returns to colour 0, index 5 to the
  // circle, and index 9 gives marker 9 - 5 = 4, the X.
  for (int i = 0; i < 16; ++i) made.push_back(Series(&chart));
  EXPECT_EQ(made[15]->Color, PaletteColors[0]);
  EXPECT_EQ(made[14]->Color, PaletteColors[14]);
  EXPECT_EQ(made[5]->Marker, TM_Circulo);
  EXPECT_EQ(made[9]->Marker, TM_X);
}

TEST(ChartModel, SeriesWithoutChart) {
  // With no chart to draw from, a series falls back to black, a cross marker and no kind.
  TSerieGrafico s("a", TDAofNReal{3}, nullptr, nullptr, "", false);
  EXPECT_EQ(s.Color, clBlack);
  EXPECT_EQ(s.MarkerLineColor, clBlack);
  EXPECT_EQ(s.Marker, TM_Cruz);
  EXPECT_EQ(s.Kind, TPlotKind::PK_None);
  EXPECT_EQ(s.Role, kRoleYAlone);
  EXPECT_EQ(s.MarkerSize, 3);
  EXPECT_EQ(s.OnY2Axis, 0);
}

TEST(ChartModel, RolesAndPairingWithTheFirstXSeries) {
  TGrafico chart("g1", TPlotKind::PK_LineMarkers, 0);
  TSerieGrafico* early = chart.AddSeries(Series(&chart));
  EXPECT_EQ(early->XSeries, nullptr);  // no x series yet
  EXPECT_EQ(early->Role, kRoleYAlone);

  // Made without a chart, so its kind is PK_None and the later AddSeries must leave it unpaired.
  auto other = std::make_unique<TSerieGrafico>("o", TDAofNReal{1}, nullptr, nullptr, "", false);
  TSerieGrafico* x1 = chart.AddSeries(Series(&chart, nullptr, true));
  TSerieGrafico* x2 = chart.AddSeries(Series(&chart, x1, true));
  EXPECT_EQ(x2->Role, kRoleX);  // isX wins over a given x series
  ASSERT_EQ(chart.XSeriesList.size(), 2u);

  // Names no x series and gets the first one, although x2 was added last.
  TSerieGrafico* late = chart.AddSeries(Series(&chart));
  EXPECT_EQ(late->XSeries, x1);
  TSerieGrafico* paired = chart.AddSeries(Series(&chart, x2));
  EXPECT_EQ(paired->XSeries, x2);
  EXPECT_EQ(paired->Role, kRoleY);
  TSerieGrafico* none = chart.AddSeries(std::move(other));  // PK_None: never paired
  EXPECT_EQ(none->XSeries, nullptr);
  // The early, late, paired and kindless series. Unpaired ones are still listed.
  EXPECT_EQ(chart.YSeriesList.size(), 4u);
}

TEST(ChartModel, VectorFormCopiesTheElements) {
  TVectR v(3);
  for (int k = 1; k <= 3; ++k) v.SetElement(k, 10.0 * k);
  TSerieGrafico s("v", v, nullptr, nullptr, "", false);
  // Changed after construction: the series must keep its 10, so it cannot refer to the vector.
  v.SetElement(1, -1);
  EXPECT_EQ(s.Values, (TDAofNReal{10, 20, 30}));
}

// Only the presence of a slash or dash decides. "hh:nn-" counts as a date format although it names
// no day, month or year.
TEST(ChartModel, DateFormatNeedsSlashOrDash) {
  struct Row {
    const char* format;
    bool date;
  } rows[] = {{"", false},
              {"dd.mm.yyyy", false},
              {"dd/mm/yyyy", true},
              {"yyyy-mm-dd", true},
              {"hh:nn-", true}};
  for (const Row& r : rows) {
    TSerieGrafico s("x", TDAofNReal{1}, nullptr, nullptr, r.format, true);
    EXPECT_EQ(s.HasDateFormat(), r.date) << r.format;
  }
}

TEST(ChartAxis, SettersFixOnlyWhatTheyName) {
  TEjeGrafico axis("t");
  // Clears only the automatic flag of the minimum; the other limit and the count keep theirs.
  axis.SetMinimum(-2);
  EXPECT_FALSE(axis.AutoMin);
  EXPECT_TRUE(axis.AutoMax);
  EXPECT_TRUE(axis.AutoDivisions);
  EXPECT_EQ(axis.FixedMin, -2);
  axis.SetDivisions(7);
  EXPECT_FALSE(axis.AutoDivisions);
  EXPECT_EQ(axis.Divisions, 10);  // stored only; the effect shows at the next fit
  EXPECT_EQ(axis.DateFormat, "yyyy/mm/dd hh:mm");
}

TEST(ChartAxis, LabelTextByKindUnderTheSettingsInForce) {
  FormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.DateSeparator = '-';
  fs.TimeSeparator = '.';
  const test::ScopedFormat scoped(fs);
  TEjeGrafico axis;
  // A label's value is the origin plus i steps, so with origin 0.5 and step 1 label 2 stands for
  // 2.5.
  axis.LabelOrigin = 0.5;
  axis.Step = 1;
  // The two kinds treat halves differently. With no digits kLabelNumber turns 2.5 into "3", while
  // kLabelRounded goes to the even neighbour: 2.5 gives "2", 3.5 gives "4" and -2.5 gives "-2".
  struct Row {
    std::uint8_t kind;
    int digits;
    int i;
    const char* text;
  } rows[] = {
      {kLabelNumber, 2, 0, "0,50"}, {kLabelNumber, 0, 2, "3"},    {kLabelRounded, 0, 2, "2"},
      {kLabelRounded, 0, 3, "4"},   {kLabelRounded, 0, -3, "-2"}, {kLabelRounded, 0, 0, "0"},
  };
  for (const Row& r : rows) {
    axis.LabelKind = r.kind;
    axis.Digits = r.digits;
    EXPECT_EQ(axis.LabelText(r.i), r.text) << int(r.kind) << " " << r.i;
  }
  axis.LabelKind = kLabelDateTime;
  // Dates count in days, so the step of 1 moves label 1 to the same time on the next day. In the
  // default format the "mm" after "hh" prints the minutes, 06, and not the month, 03.
  axis.LabelOrigin = EncodeDate(2020, 3, 4) + EncodeTime(5, 6, 0, 0);
  EXPECT_EQ(axis.LabelText(0), "2020-03-04 05.06");
  EXPECT_EQ(axis.LabelText(1), "2020-03-05 05.06");
}

}  // namespace
}  // namespace borx
