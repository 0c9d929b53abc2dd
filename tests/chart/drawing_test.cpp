// Chart drawing on the recording surface: 14-point text measures 7 pixels a
// character and 16 a line, so the gaps are 8 pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/recordingsurface.hpp"
#include "chart/ugraficador.hpp"
#include "platform/cp1252.hpp"
#include "platform/numtext.hpp"
#include "profiles/profilecharts.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

// Each value is worked out from its index rather than by adding up, so rounding errors do not pile
// up: Ramp(96, 0.1, 0.005) holds 0.1 + 48 * 0.005 at index 48.
TDAofNReal Ramp(int n, double from, double by) {
  TDAofNReal a(n);
  for (int i = 0; i < n; ++i) a[i] = from + i * by;
  return a;
}

// Keeps the order of drawing, which the callers rely on when they take the first or last text as a
// given label. 900 is upright text, 0 is level text.
std::vector<DrawCall> TextsWithOrientation(const RecordingSurface& s, int orientation) {
  std::vector<DrawCall> out;
  for (const DrawCall& c : s.Calls(DrawOp::TextOut))
    if (c.State.FontOrientation == orientation) out.push_back(c);
  return out;
}

// Grid lines: a MoveTo followed by a blue dotted LineTo.
struct Segment {
  // The ends stay in the order they were drawn, not sorted: a vertical grid line runs from the
  // plot's bottom, y1 = 546, up to its top, y2 = 32.
  int x1, y1, x2, y2;
};
// Only a LineTo directly after a MoveTo counts, so the loop starts at 1 and later points of a
// longer line are passed over. The pen is read from the LineTo, the call that makes the stroke.
std::vector<Segment> GridLines(const RecordingSurface& s) {
  std::vector<Segment> out;
  const auto& calls = s.Calls();
  for (std::size_t i = 1; i < calls.size(); ++i) {
    const DrawCall& c = calls[i];
    if (c.Op == DrawOp::LineTo && c.State.PenColor == clBlue &&
        c.State.PenStyle == TPenStyle::Dot && calls[i - 1].Op == DrawOp::MoveTo)
      out.push_back({calls[i - 1].Args[0], calls[i - 1].Args[1], c.Args[0], c.Args[1]});
  }
  return out;
}

// The report's daily chart of a clearness-index series, with ramps for its
// three curves.
class DailyChart : public ::testing::Test {
 protected:
  // A year of zeros is enough here, because MakeChart overwrites the three curves that the chart
  // shows.
  static ProfileStatistics FlatYear() {
    TDAOf_ddp_VectDeMuestras d(kHoursPerYear, 1);
    for (int j = 0; j < kHoursPerYear; ++j) {
      d.Row(j)[1] = 0.0;
      d.Make(j);
    }
    return ProfileStatistics("KTM_1", d);
  }
  // Changes st before building the chart from it, so st must already exist. SetElement counts from
  // 1 and the ramp from 0, hence i + 1. The highest value is 0.3 + 95 * 0.005 = 0.775, which stays
  // below the axis end at 1.00.
  std::unique_ptr<TGrafico> MakeChart() {
    const std::pair<TVectR*, double> curves[] = {
        {&st.ProfileMean, 0.1}, {&st.ProfilePE20, 0.2}, {&st.ProfilePE80, 0.3}};
    for (const auto& [v, base] : curves) {
      const TDAofNReal ramp = Ramp(96, base, 0.005);
      for (int i = 0; i < 96; ++i) v->SetElement(i + 1, ramp[i]);
    }
    return MakeProfileChart(ProfileChart::Seasonal, KindOf("KTM_1"), "KTM_1", st);
  }
  // The chart owns the new series and the returned pointer only refers to it. The 96 values match
  // the other curves, which share the same x series; an x series shorter than its y series makes
  // Draw throw.
  TSerieGrafico* AddY(const std::string& name, double base) {
    return chart.AddSeries(
        std::make_unique<TSerieGrafico>(name, Ramp(96, base, 0.005), x, &chart, "", false));
  }
  // The pixel numbers written out in the tests hold for this size only.
  void Draw() { chart.Draw(surface, 1200, 600); }

  // The members are initialised in the order they are declared, and that order matters: MakeChart
  // fills and reads st, chart refers to the object made owns, and x points into chart.
  ProfileStatistics st = FlatYear();
  std::unique_ptr<TGrafico> made = MakeChart();
  TGrafico& chart = *made;
  TSerieGrafico* x = chart.XSeriesList.front().get();
  RecordingSurface surface;
  // Keeps the default number format in force for the test, so that labels come out as the tests
  // spell them, such as "0.00".
  const test::ScopedFormat format{FormatSettings{}};
};

TEST_F(DailyChart, LayoutOfTheReportChart) {
  // The margins add up as 8 + 16 + 8 + 28 + 8 = 68 on the left, 8 + 42 + 8 + 3 + 8 = 69 on the
  // right, 8 + 16 + 8 = 32 on top and 8 + 16 + 8 + 14 + 8 = 54 at the bottom.
  Draw();
  // Left: gap, title 16, gap, label "0.00" 28, gap. Right: gap, legend
  // "PE_20%" 42, gap, marker 3, gap. Top: gap, title, gap. Bottom: gap, x
  // title, gap, upright label "96" 14, gap.
  EXPECT_EQ(chart.PlotLeft, 68);
  EXPECT_EQ(chart.PlotRight, 1200 - 69);
  EXPECT_EQ(chart.PlotTop, 32);
  EXPECT_EQ(chart.PlotBottom, 600 - 54);
  const auto frames = surface.Calls(DrawOp::Rectangle);
  ASSERT_FALSE(frames.empty());
  // The legend's marker for VE is a Rectangle as well, so index 0 also checks that the frame is
  // drawn before the legend.
  EXPECT_EQ(frames[0].Args, (std::vector<int>{68, 32, 1131, 546}));
  EXPECT_EQ(frames[0].State.PenColor, clBlack);
  const auto fills = surface.Calls(DrawOp::FillRect);
  ASSERT_FALSE(fills.empty());
  // The background has to be the first fill, or it would cover what was drawn before it. Its far
  // corner is the size less one.
  EXPECT_EQ(fills[0].Args, (std::vector<int>{0, 0, 1199, 599}));
  EXPECT_EQ(fills[0].State.BrushColor, clWhite);
}

TEST_F(DailyChart, SeventeenXLabelsWithTheirGridLines) {
  Draw();
  const auto labels = TextsWithOrientation(surface, 900);
  // The left title reads upwards too; it comes after the labels.
  ASSERT_EQ(labels.size(), 18u);
  EXPECT_EQ(labels.back().Text, chart.YAxis.Title);
  // Collected from left to right, so that entry i belongs to label i: 17 lines cut the axis from 0
  // to 96 into 16 steps of 6.
  std::vector<int> verticalGrid;
  for (const Segment& g : GridLines(surface))
    if (g.x1 == g.x2) {
      EXPECT_EQ(g.y1, 546);
      EXPECT_EQ(g.y2, 32);
      verticalGrid.push_back(g.x1);
    }
  ASSERT_EQ(verticalGrid.size(), 17u);
  for (int i = 0; i <= 16; ++i) {
    const DrawCall& l = labels[static_cast<std::size_t>(i)];
    EXPECT_EQ(l.Text, std::to_string(6 * i));
    // Centred on the grid line, its upper end a gap below the plot.
    EXPECT_EQ(l.Args[0] + 8, verticalGrid[static_cast<std::size_t>(i)]) << i;
    // Upright text starts at its lower end, so its length is added: "96" is 14 pixels long and
    // starts at 546 + 8 + 14 = 568.
    EXPECT_EQ(l.Args[1], 546 + 8 + 7 * static_cast<int>(l.Text.size())) << i;
  }
  EXPECT_EQ(verticalGrid.front(), 68);
  EXPECT_EQ(verticalGrid.back(), 1131);
  EXPECT_EQ(verticalGrid[8], 68 + 532);  // 48 * 1063 / 96 = 531.5, rounded up
}

TEST_F(DailyChart, HorizontalGridOnlyBetweenTheFirstAndLastLeftLabel) {
  Draw();
  // Level text includes the titles and the legend, so the left labels are picked by where they
  // end, one gap before the plot: "0.00" is 28 wide and starts at 68 - 8 - 28 = 32.
  std::vector<DrawCall> left;
  for (const DrawCall& c : TextsWithOrientation(surface, 0))
    if (c.Args[0] + 8 + static_cast<int>(c.Text.size()) * 7 == 68) left.push_back(c);
  ASSERT_EQ(left.size(), 11u);
  EXPECT_EQ(left.front().Text, "0.00");
  EXPECT_EQ(left.back().Text, "1.00");
  // A label is centred on its value, so its top plus half a line of 16 gives the row: the first
  // lies on the frame's bottom, the last on its top.
  EXPECT_EQ(left.front().Args[1] + 8, 546);
  EXPECT_EQ(left.back().Args[1] + 8, 32);
  std::vector<int> rows;
  for (const Segment& g : GridLines(surface))
    if (g.y1 == g.y2) {
      EXPECT_EQ(g.x1, 68);
      EXPECT_EQ(g.x2, 1131);
      rows.push_back(g.y1);
    }
  ASSERT_EQ(rows.size(), 9u);
  // Eleven labels give nine lines, because the first and last values already lie on the frame.
  // Line i therefore belongs to label i + 1.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], left[i + 1].Args[1] + 8);
}

TEST_F(DailyChart, TitlesLegendAndLogo) {
  // At five characters the name is shorter than "PE_20%", so the legend keeps its width of 42 and
  // the margins stay as they were.
  AddY("extra", 0.4);
  Draw();
  const DrawCall* title = surface.FindText(chart.Title);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Args[1], 8);
  // The title is centred over the plot, not over the whole image. Both halves are whole-number
  // divisions: (68 + 1131) / 2 is 599.
  EXPECT_EQ(title->Args[0], (68 + 1131) / 2 - 7 * static_cast<int>(chart.Title.size()) / 2);
  const DrawCall* xTitle = surface.FindText(chart.XAxis.Title);
  ASSERT_NE(xTitle, nullptr);
  EXPECT_EQ(xTitle->Args[1], 600 - 8 - 16);
  const DrawCall* yTitle = surface.FindText(chart.YAxis.Title);
  ASSERT_NE(yTitle, nullptr);
  EXPECT_EQ(yTitle->Args[0], 8);
  EXPECT_EQ(yTitle->State.FontOrientation, 900);

  // Four legend lines, 18 pixels apart from a gap below the plot's top, each
  // with its series' marker shape left of the name.
  const char* names[] = {"VE", "PE_20%", "PE_80%", "extra"};
  const int xL = 1200 - 8 - 42;
  const DrawOp shapes[] = {DrawOp::Rectangle, DrawOp::Polygon, DrawOp::Line, DrawOp::Line};
  const auto& calls = surface.Calls();
  for (int i = 0; i < 4; ++i) {
    const DrawCall* t = surface.FindText(names[i]);
    ASSERT_NE(t, nullptr) << names[i];
    EXPECT_EQ(t->Args, (std::vector<int>{xL, chart.PlotTop + 8 + 18 * i})) << names[i];
    EXPECT_EQ(t->State.PenColor, clBlack);
    // FindText returns a pointer into the recorded calls, so comparing addresses finds the
    // position of that very call and lets the test step back from it.
    const auto at =
        std::find_if(calls.begin(), calls.end(), [&](const DrawCall& c) { return &c == t; });
    // The marker is drawn just before its name. A marker made of lines takes two Line calls, so
    // two steps back reach its first stroke.
    const DrawCall& marker = *(at - (shapes[i] == DrawOp::Line ? 2 : 1));
    EXPECT_EQ(marker.Op, shapes[i]) << names[i];
    EXPECT_EQ(marker.State.PenWidth, 3);
    EXPECT_EQ(marker.State.PenColor,
              chart.YSeriesList[static_cast<std::size_t>(i)]->MarkerLineColor);
    EXPECT_EQ(marker.State.BrushStyle, TBrushStyle::Clear);
  }
  const DrawCall* cuadro = &*(
      std::find_if(calls.begin(), calls.end(), [](const DrawCall& c) { return c.Text == "VE"; }) -
      1);
  const int cy = chart.PlotTop + 8 + 8;  // half a line below the text's top
  // The marker's centre is 11 left of the text, the gap of 8 plus its half width of 3. With xL =
  // 1150 and cy = 48 the square runs from 1136, 45 to 1142, 51.
  EXPECT_EQ(cuadro->Args, (std::vector<int>{xL - 11 - 3, cy - 3, xL - 11 + 3, cy + 3}));

  // The logo at 8 points: a character 4 pixels, a line 10.
  const DrawCall* logo = surface.FindText("Dravik");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->State.FontSize, 8);
  EXPECT_EQ(logo->State.BrushColor, clNone);
  // The logo hangs from the plot's upper right corner at 1131, 32. This gives lx = 1083, ly = 27
  // and c = 34, so the name starts at 1097, 29.
  const int lx = 1131 - 12 * 4, ly = 32 - 5, c = ly + 5 + 2;
  EXPECT_EQ(logo->Args, (std::vector<int>{lx + 14, c - 5}));
  const auto fills = surface.Calls(DrawOp::FillRect);
  // The background is fills[0], so the logo's own fills start at index 1. The first of them runs
  // from 1083, 27 to 1088, 32.
  ASSERT_EQ(fills.size(), 5u);
  EXPECT_EQ(fills[1].Args, (std::vector<int>{lx, c - 7, lx + 5, c - 2}));
  EXPECT_EQ(fills[1].State.BrushColor, RGBColor(255, 211, 32));
  EXPECT_EQ(fills[3].Args, (std::vector<int>{lx + 7, c + 2, lx + 12, c + 7}));
  EXPECT_EQ(fills[3].State.BrushColor, RGBColor(153, 101, 0));
}

TEST_F(DailyChart, LineSeriesAndMarkersFollowTheMapping) {
  // PE_20%, the series with the diamond markers. Without a line colour its line must go while its
  // markers stay, which the two counts below check.
  chart.YSeriesList[1]->LineColor = clNone;  // markers only
  Draw();
  int polylines = 0;
  // Each curve starts with one MoveTo in the 3-pixel pen, so counting these counts the curves. Of
  // three series, the one without a line colour adds none.
  for (const DrawCall& c : surface.Calls(DrawOp::MoveTo))
    if (c.State.PenWidth == 3) ++polylines;
  EXPECT_EQ(polylines, 2);
  // Series VE at x = 48: y = 0.1 + 48 * 0.005 = 0.34.
  EXPECT_EQ(chart.XToPixel(48), 600);
  EXPECT_EQ(chart.YToPixel(0.34), 546 - 175);  // 0.34 * 514 = 174.76
  int diamonds = 0;
  for (const DrawCall& c : surface.Calls(DrawOp::Polygon))
    diamonds += c.State.PenColor == PaletteColors[2];
  EXPECT_EQ(diamonds, 96 + 1);  // every value, and the legend
}

// The mapping a reader of the drawing gets (the window's tip, #45) is the
// one the drawing used, at any size.
TEST_F(DailyChart, MappingAgreesWithThePixelMappingOfTheDrawing) {
  // Several odd sizes are included, so the scales are not whole numbers and the rounding in both
  // directions is put to use.
  const struct { int width, height; } sizes[] = {{1200, 600}, {640, 300}, {333, 211}, {1921, 1079}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    chart.Draw(surface, size.width, size.height);
    const PlotMapping m = chart.Mapping();
    EXPECT_EQ(m.Left, chart.PlotLeft);
    EXPECT_EQ(m.Top, chart.PlotTop);
    EXPECT_EQ(m.Right, chart.PlotRight);
    EXPECT_EQ(m.Bottom, chart.PlotBottom);
    EXPECT_EQ(chart.XToPixel(m.XMin), m.Left);
    EXPECT_EQ(chart.XToPixel(m.XMax), m.Right);
    EXPECT_EQ(chart.YToPixel(m.YMin), m.Bottom);
    EXPECT_EQ(chart.YToPixel(m.YMax), m.Top);
    EXPECT_TRUE(m.HasXScale());
    // All four edges belong to the plot: a point on a corner is inside, and one pixel further out
    // is not.
    EXPECT_TRUE(m.Contains(m.Left, m.Top));
    EXPECT_TRUE(m.Contains(m.Right, m.Bottom));
    EXPECT_FALSE(m.Contains(m.Left - 1, m.Top));
    EXPECT_FALSE(m.Contains(m.Right + 1, m.Bottom));
    EXPECT_FALSE(m.Contains(m.Left, m.Top - 1));
    EXPECT_FALSE(m.Contains(m.Right, m.Bottom + 1));
    // A pixel turned into a value and back must give the same pixel, over the whole width. ASSERT
    // stops at the first mismatch instead of reporting hundreds.
    for (int px = m.Left; px <= m.Right; ++px) ASSERT_EQ(chart.XToPixel(m.XAt(px)), px);
    for (int py = m.Top; py <= m.Bottom; ++py) ASSERT_EQ(chart.YToPixel(m.YAt(py)), py);
  }
}

TEST(ChartMapping, NoPositiveXScaleBeforeADrawing) {
  const TGrafico chart("g", TPlotKind::PK_LineMarkers, -1);
  // The x range is settled by Draw, so a reader has to ask HasXScale before it turns pixels into
  // values.
  EXPECT_FALSE(chart.Mapping().HasXScale());
}

TEST_F(DailyChart, EmptyTitleReservesNoRoom) {
  chart.Title.clear();
  Draw();
  // Only the gap of 8 is left, where a title would take 8 + 16 + 8 = 32.
  EXPECT_EQ(chart.PlotTop, 8);
  const DrawCall* title = surface.FindText("");
  ASSERT_NE(title, nullptr);  // drawn all the same
  EXPECT_EQ(title->Args[1], 8);
}

TEST_F(DailyChart, RightAxisSeriesBringsLabelsTicksAndMargin) {
  Draw();
  // The first drawing gives the right edge without a second axis, to compare with below. The short
  // name "R" does not widen the legend, so any shift comes from the axis.
  const int right = chart.PlotRight;
  TSerieGrafico* r = AddY("R", 0);
  r->Values = Ramp(96, 10, 1);  // 10..105
  r->OnY2Axis = 1;
  // Without this the calls of the first drawing would still be on the surface and would be
  // searched too.
  surface.Clear();
  Draw();
  EXPECT_GT(chart.Y2LabelWidth, 0);
  // The second axis costs the width of its labels and one more gap.
  EXPECT_EQ(chart.PlotRight, right - chart.Y2LabelWidth - 8);
  std::vector<DrawCall> ticks;
  for (const DrawCall& c : surface.Calls(DrawOp::Line))
    if (c.State.PenColor == clRed) ticks.push_back(c);
  // One tick for each division and one more for the far end. They are 20 pixels long, point into
  // the plot and run from bottom to top.
  ASSERT_EQ(ticks.size(), static_cast<std::size_t>(chart.Y2Axis.Divisions + 1));
  for (const DrawCall& t : ticks) {
    EXPECT_EQ(t.State.PenStyle, TPenStyle::Dot);
    EXPECT_EQ(t.Args[0], chart.PlotRight - 20);
    EXPECT_EQ(t.Args[2], chart.PlotRight);
    EXPECT_EQ(t.Args[1], t.Args[3]);
  }
  EXPECT_EQ(ticks.front().Args[1], chart.PlotBottom);
  EXPECT_EQ(ticks.back().Args[1], chart.PlotTop);
  const DrawCall* top = surface.FindText(chart.Y2Axis.LabelText(chart.Y2Axis.Divisions));
  ASSERT_NE(top, nullptr);
  // Half a line above the tick, so that the label is centred on it.
  EXPECT_EQ(top->Args, (std::vector<int>{chart.PlotRight + 8, chart.PlotTop - 8}));
}

TEST_F(DailyChart, DateXAxisSpansItsDataInTheSeriesFormat) {
  FormatSettings fs;
  fs.DateSeparator = '-';
  // Overrides the fixture's format until the end of this test. The slash in a date format stands
  // for the separator set here, so "dd/mm/yyyy" gives "01-01-2020".
  const test::ScopedFormat dates(fs);
  // A fresh axis drops the settings the report chart gave it, so that the drawing can take the
  // range and the kind of label from the x series.
  chart.XAxis = TEjeGrafico();
  x->DateFormat = "dd/mm/yyyy";
  // Four values a day: the 96 values span 95 * 0.25 = 23.75 days.
  x->Values = Ramp(96, EncodeDate(2020, 1, 1), 0.25);
  Draw();
  EXPECT_EQ(chart.XAxis.LabelKind, kLabelDateTime);
  // Draw itself changes the axis: it sets the ends to the first and last date and turns the
  // automatic minimum off.
  EXPECT_FALSE(chart.XAxis.AutoMin);
  EXPECT_EQ(chart.XMin, EncodeDate(2020, 1, 1));
  EXPECT_EQ(chart.XMax, EncodeDate(2020, 1, 1) + 95 * 0.25);
  const auto labels = TextsWithOrientation(surface, 900);
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels.front().Text, "01-01-2020");
  EXPECT_EQ(labels.front().Args[0] + 8, chart.PlotLeft);
}

TEST_F(DailyChart, DottedDateFormatKeepsNumberLabels) {
  // Only the format changes. The axis and the x values stay as in the report chart, so its last
  // label is still "96".
  x->DateFormat = "dd.mm.yyyy";
  Draw();
  EXPECT_EQ(chart.XAxis.LabelKind, kLabelNumber);
  EXPECT_NE(surface.FindText("96"), nullptr);
}

TEST_F(DailyChart, DrawingAgainGivesTheSameCalls) {
  Draw();
  // A copy, because Clear would empty the surface's own list. Draw writes to the chart's axes and
  // layout, so the second run has to cope with what the first one left.
  const auto first = surface.Calls();
  surface.Clear();
  Draw();
  ASSERT_EQ(surface.Calls().size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(surface.Calls()[i].Args, first[i].Args) << i;
    EXPECT_EQ(surface.Calls()[i].Text, first[i].Text) << i;
  }
}

TEST(ChartRenderers, MarkerShapes) {
  // With the centre at 100, 50 and a size of 3, a shape reaches from 97 to 103 and from 47 to 53:
  // the size is half the width. A polygon has no Args, its corners are in Points.
  struct Row {
    TTipoMarcador kind;
    std::vector<DrawOp> ops;
    std::vector<std::vector<int>> args;
  } rows[] = {
      {TM_Circulo, {DrawOp::Ellipse}, {{97, 47, 103, 53}}},
      {TM_Cuadro, {DrawOp::Rectangle}, {{97, 47, 103, 53}}},
      {TM_Rombo, {DrawOp::Polygon}, {{}}},
      {TM_Cruz, {DrawOp::Line, DrawOp::Line}, {{97, 50, 103, 50}, {100, 47, 100, 53}}},
      {TM_X, {DrawOp::Line, DrawOp::Line}, {{97, 47, 103, 53}, {97, 53, 103, 47}}},
  };
  for (const Row& r : rows) {
    RecordingSurface s;
    DrawMarker(s, 100, 50, r.kind, 3);
    ASSERT_EQ(s.Calls().size(), r.ops.size()) << MarkerNames[r.kind];
    for (std::size_t i = 0; i < r.ops.size(); ++i) {
      EXPECT_EQ(s.Calls()[i].Op, r.ops[i]);
      EXPECT_EQ(s.Calls()[i].Args, r.args[i]);
    }
    if (r.kind == TM_Rombo) {
      // The corners go from the top to the left, the bottom and the right.
      EXPECT_EQ(s.Calls()[0].Points,
                (std::vector<TPoint>{{100, 47}, {97, 50}, {100, 53}, {103, 50}}));
    }
  }
}

// Width that makes the plot of a chart exactly plotWidth pixels wide (the
// margins do not depend on the width).
int WidthForPlot(TGrafico& chart, int plotWidth, int height) {
  // A trial drawing at width 2000 shows the margins. If its plot were 1890 wide, the margins would
  // be 110, and a plot of 900 would need a width of 1010.
  RecordingSurface probe;
  chart.Draw(probe, 2000, height);
  return 2000 - (chart.PlotRight - chart.PlotLeft) + plotWidth;
}

TEST(ChartRenderers, TwoBarSeriesGeometry) {
  TGrafico chart("g", TPlotKind::PK_Bars, -1);
  TSerieGrafico* a = chart.AddSeries(
      std::make_unique<TSerieGrafico>("a", TDAofNReal{1, 2, 3, 4}, nullptr, &chart, "", false));
  TSerieGrafico* b = chart.AddSeries(
      std::make_unique<TSerieGrafico>("b", TDAofNReal{4, 3, 2, 1}, nullptr, &chart, "", false));
  // Puts the zero line on the plot's bottom edge, where the bars are expected to start.
  chart.YAxis.SetMinimum(0);
  b->Labels = {"w", "x", "y", "z"};
  const int width = WidthForPlot(chart, 900, 500);
  RecordingSurface s;
  chart.Draw(s, width, 500);
  ASSERT_EQ(chart.PlotRight - chart.PlotLeft, 900);
  const int pl = chart.PlotLeft;
  std::vector<int> startsA, startsB;
  for (const DrawCall& c : s.Calls(DrawOp::Rectangle)) {
    if (c.State.BrushColor != a->Color && c.State.BrushColor != b->Color) continue;
    // The legend's markers can have the same fill colour as the bars, so the width tells them
    // apart.
    if (c.Args[2] - c.Args[0] != 101) continue;  // not a bar
    EXPECT_EQ(c.Args[1], chart.PlotBottom);      // from the zero line
    EXPECT_EQ(c.State.PenWidth, 1);
    (c.State.BrushColor == a->Color ? startsA : startsB).push_back(c.Args[0] - pl);
  }
  // The groups are 211 pixels apart. In each group the bar of b starts where that of a ends: 27 +
  // 101 = 128.
  EXPECT_EQ(startsA, (std::vector<int>{27, 238, 449, 660}));
  EXPECT_EQ(startsB, (std::vector<int>{128, 339, 550, 761}));
  ASSERT_EQ(chart.BarCentres.Length(), 4);
  // These are the centres of the second series' bars, not of the groups: 128 + 101 / 2 = 178 in
  // whole numbers. The slanted labels start there, 20 pixels below the plot.
  const int centres[] = {178, 389, 600, 811};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(chart.BarCentres[j] - pl, centres[j]);
    const DrawCall* label = s.FindText(b->Labels[j]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Args, (std::vector<int>{chart.BarCentres[j], chart.PlotBottom + 20}));
    EXPECT_EQ(label->State.FontOrientation, 3150);
  }
  // The bars' own labels take the place of the axis numbers, so Draw turns those off and no
  // upright text is left.
  EXPECT_FALSE(chart.XAxis.ShowLabels);
  EXPECT_TRUE(TextsWithOrientation(s, 900).empty());
}

TEST(ChartRenderers, StackedBandsLieOnTheRunningSums) {
  TGrafico chart("g", TPlotKind::PK_StackedArea, -1);
  TSerieGrafico* x = chart.AddSeries(
      std::make_unique<TSerieGrafico>("x", TDAofNReal{0, 1}, nullptr, &chart, "", true));
  TSerieGrafico* a =
      chart.AddSeries(std::make_unique<TSerieGrafico>("a", TDAofNReal{1, 2}, x, &chart, "", false));
  TSerieGrafico* b =
      chart.AddSeries(std::make_unique<TSerieGrafico>("b", TDAofNReal{3, 4}, x, &chart, "", false));
  RecordingSurface s;
  chart.Draw(s, 400, 300);
  // The range covers the stacked sums from zero, not the single values: the highest sum is 2 + 4 =
  // 6.
  EXPECT_EQ(chart.YMin, 0);
  EXPECT_EQ(chart.YMax, 6);
  std::vector<DrawCall> polys;
  for (const DrawCall& c : s.Calls(DrawOp::Polygon))
    if (c.State.PenWidth == 1) polys.push_back(c);  // not the legend's diamond
  ASSERT_EQ(polys.size(), 2u);
  // Uses the mapping of the drawing just made, so it may only be called after Draw.
  auto P = [&](double xv, double yv) { return TPoint{chart.XToPixel(xv), chart.YToPixel(yv)}; };
  // A band follows its upper edge from left to right and comes back along its lower edge. For b
  // the upper edge is 1 + 3 = 4 and 2 + 4 = 6, and the lower edge is the top of a.
  EXPECT_EQ(polys[0].Points, (std::vector<TPoint>{P(0, 1), P(1, 2), P(1, 0), P(0, 0)}));
  EXPECT_EQ(polys[1].Points, (std::vector<TPoint>{P(0, 4), P(1, 6), P(1, 2), P(0, 1)}));
  EXPECT_EQ(polys[0].State.BrushColor, a->Color);
  EXPECT_EQ(polys[1].State.BrushColor, b->Color);
  EXPECT_EQ(polys[1].State.PenColor, clBlack);
  EXPECT_EQ(polys[1].State.PenWidth, 1);
  EXPECT_EQ(P(1, 6).Y, chart.PlotTop);
}

TEST(ChartRenderers, PercentColumnBandsAndLabels) {
  TGrafico chart("g", TPlotKind::PK_PercentColumn, -1);
  TSerieGrafico* p = chart.AddSeries(std::make_unique<TSerieGrafico>(
      "p", TDAofNReal{50, 30, 0.5, 20}, nullptr, &chart, "", false));
  p->Labels = {"A", "BB", "CCC", "D"};
  RecordingSurface s;
  chart.Draw(s, 600, 400);
  EXPECT_EQ(chart.XLabelHeight, 0);
  // "CCC" is the widest label at 3 * 7 = 21. It counts for the margin even though its value of 0.5
  // gets no band.
  EXPECT_EQ(chart.CategoryTextWidth, 21);
  // Gap, legend "p" 7, gap, marker 3, gap, "CCC" 21 and "## %" 28.
  EXPECT_EQ(chart.PlotRight, 600 - (8 + 7 + 8 + 3 + 8 + 21 + 28));
  EXPECT_EQ(chart.PlotBottom, 400 - 8);
  EXPECT_FALSE(chart.XAxis.ShowLabels);

  std::vector<DrawCall> bands;
  for (const DrawCall& c : s.Calls(DrawOp::Rectangle))
    if (c.State.PenWidth == 2) bands.push_back(c);
  // Four values give three bands, because 0.5 is left out and adds nothing to the sum: the bands
  // end at 50, 80 and 100. It still uses up a colour, so the last band has the third one.
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].State.BrushColor, p->MarkerFillColor);
  EXPECT_EQ(bands[1].State.BrushColor, PaletteColors[1]);  // first NextColor
  EXPECT_EQ(bands[2].State.BrushColor, PaletteColors[3]);  // third NextColor
  EXPECT_EQ(bands[0].Args[0], chart.PlotLeft + 1);
  EXPECT_EQ(bands[0].Args[2], chart.PlotRight);
  EXPECT_EQ(bands[0].Args[1], chart.PlotBottom);
  EXPECT_EQ(bands[0].Args[3], chart.YToPixel(50));
  for (int j = 1; j < 3; ++j)
    EXPECT_EQ(bands[static_cast<std::size_t>(j)].Args[1],
              bands[static_cast<std::size_t>(j) - 1].Args[3]);
  EXPECT_EQ(bands[2].Args[3], chart.YToPixel(100));

  const DrawCall* a = s.FindText("A 50 %");
  const DrawCall* bb = s.FindText("BB 30 %");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(bb, nullptr);
  EXPECT_EQ(a->Args,
            (std::vector<int>{chart.PlotRight + 8, (bands[0].Args[1] + bands[0].Args[3]) / 2}));
  EXPECT_EQ(bb->Args[1], chart.BandCentres[1]);
  EXPECT_EQ(s.FindText("CCC 0 %"), nullptr);
  EXPECT_EQ(s.FindText("D 20 %"), nullptr);  // the last band never gets one
}

TEST(ChartRenderers, AnnotationBoxAndCentredText) {
  TGrafico chart("g", TPlotKind::PK_LineMarkers, -1);
  TSerieGrafico* x = chart.AddSeries(
      std::make_unique<TSerieGrafico>("x", TDAofNReal{0, 10}, nullptr, &chart, "", true));
  chart.AddSeries(std::make_unique<TSerieGrafico>("y", TDAofNReal{0, 10}, x, &chart, "", false));
  TAnotacionGrafico e;
  // The corners are given in axis values and go through the same mapping as the series.
  e.X1 = 2, e.Y1 = 2, e.X2 = 5, e.Y2 = 4;
  e.Text = "note";
  e.FillColor = RGBColor(1, 2, 3);
  e.TextColor = clRed;
  chart.AddAnnotation(e);
  RecordingSurface s;
  chart.Draw(s, 500, 400);
  const DrawCall* t = s.FindText("note");
  ASSERT_NE(t, nullptr);
  const int px1 = chart.XToPixel(2), px2 = chart.XToPixel(5), py1 = chart.YToPixel(2),
            py2 = chart.YToPixel(4);
  EXPECT_EQ(t->State.FontColor, clRed);
  EXPECT_EQ(t->State.BrushColor, RGBColor(1, 2, 3));
  // "note" is 28 pixels wide and 16 high, so half of each is taken from the box's centre.
  // nearbyint rounds a half to the even number: 100.5 becomes 100.
  EXPECT_EQ(t->Args[0], static_cast<int>(std::nearbyint((px1 + px2) * 0.5 - 14)));
  EXPECT_EQ(t->Args[1], static_cast<int>(std::nearbyint((py1 + py2) * 0.5 - 8)));
  const auto rects = s.Calls(DrawOp::Rectangle);
  // The box must be the last rectangle recorded, after the frame. Its corners keep their order, so
  // py1 is the lower edge on the screen.
  EXPECT_EQ(rects.back().Args, (std::vector<int>{px1, py1, px2, py2}));
  EXPECT_EQ(rects.back().State.PenColor, clNone);
}

TEST(ChartDrawingFailures, AreErrorsNotCrashes) {
  struct Row {
    const char* what;
    void (*setup)(TGrafico&);
  } rows[] = {
      {"line series without x series",
       [](TGrafico& c) {
         c.AddSeries(
             std::make_unique<TSerieGrafico>("y", TDAofNReal{1, 2}, nullptr, &c, "", false));
       }},
      {"x series shorter than its y series",
       [](TGrafico& c) {
         TSerieGrafico* x = c.AddSeries(
             std::make_unique<TSerieGrafico>("x", TDAofNReal{1, 2}, nullptr, &c, "", true));
         c.AddSeries(std::make_unique<TSerieGrafico>("y", TDAofNReal{1, 2, 3}, x, &c, "", false));
       }},
      {"fewer category labels than bars",
       [](TGrafico& c) {
         c.DefaultKind = TPlotKind::PK_Bars;
         c.AddSeries(std::make_unique<TSerieGrafico>("b", TDAofNReal{1, 2}, nullptr, &c, "", false))
             ->Labels = {"a"};
       }},
      {"y series without values",
       [](TGrafico& c) {
         c.AddSeries(std::make_unique<TSerieGrafico>("y", TDAofNReal{}, nullptr, &c, "", false));
       }},
      {"a huge value beyond the pixel range",
       [](TGrafico& c) {
         TSerieGrafico* x = c.AddSeries(
             std::make_unique<TSerieGrafico>("x", TDAofNReal{1, 2}, nullptr, &c, "", true));
         c.YAxis.SetMinimum(0);
         // With the axis fixed at 0 to 1 the scale cannot adapt to 1e300, so its pixel position
         // does not fit an int.
         c.YAxis.SetMaximum(1);
         c.AddSeries(std::make_unique<TSerieGrafico>("y", TDAofNReal{0, 1e300}, x, &c, "", false));
       }},
  };
  for (const Row& r : rows) {
    // Each row gets its own chart, so that no series or axis setting carries over to the next.
    TGrafico chart("g", TPlotKind::PK_LineMarkers, 0);
    r.setup(chart);
    RecordingSurface s;
    EXPECT_THROW(chart.Draw(s, 400, 300), RangeError) << r.what;
  }
  // Equal ends of a fixed axis.
  TGrafico chart("g", TPlotKind::PK_LineMarkers, 0);
  chart.XAxis.SetMinimum(3);
  chart.XAxis.SetMaximum(3);
  RecordingSurface s;
  // The ends 3 and 3 leave a span of zero, and no scale can be formed from that.
  EXPECT_THROW(chart.Draw(s, 400, 300), FloatError);
}

}  // namespace
}  // namespace borx
