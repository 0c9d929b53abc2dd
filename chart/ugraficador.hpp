// Chart objects: a chart owns three axes, the series added to it and its
// annotation entries; Draw renders it on a surface.
//
// Building a chart:
//   TGrafico chart("g1", TPlotKind::PK_LineMarkers, 0);
//   chart.Title = W("Perfil ...");
//   chart.XAxis.SetMinimum(0); chart.XAxis.SetMaximum(96); chart.XAxis.SetDivisions(16);
//   TSerieGrafico* x = chart.AddSeries(
//       std::make_unique<TSerieGrafico>("hora", hours, nullptr, &chart, "", true));
//   chart.AddSeries(std::make_unique<TSerieGrafico>("VE", mean, x, &chart, "", false));
//   SaveAsJpeg(chart, path, 1200, 600, 100);  // chart/qt/chartraster.hpp
// Series take their colour and marker from the chart when they are created,
// in creation order, not when they are added.
//
// Nothing here is shared between charts: different charts may be drawn on
// different threads at once. Labels read the process-wide format settings.
//
// The chart model needs no toolkit: its images and files are made on the
// toolkit side (chart/qt/, target borx_chart_qt); chart/qt/chartraster.hpp
// has Render and RenderOn for raster images and SaveAsJpeg.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chart/plotmapping.hpp"
#include "chart/surface.hpp"
#include "numeric/xmatdefs.hpp"
#include "platform/errors.hpp"

namespace borx {

class TVectR;

enum TTipoMarcador : std::uint8_t {
  TM_Circulo = 0,
  TM_Cuadro = 1,
  TM_Rombo = 2,
  TM_Cruz = 3,
  TM_X = 4
};

// Palette index, 0..14.
using TkColorPaleta = int;
inline constexpr int kPaletteSize = 15;
inline constexpr int kMarkerKinds = 5;

enum class TPlotKind : std::uint8_t {
  PK_None = 0,
  PK_StackedArea = 1,
  PK_LineMarkers = 2,
  PK_Bars = 3,
  PK_PercentColumn = 4,
};

// Palette names, Windows-1252.
extern const std::array<std::string, kPaletteSize> PaletteColorNames;
extern const std::array<TColor, kPaletteSize> PaletteColors;
extern const std::array<std::string, kMarkerKinds> MarkerNames;

// Label kinds of an axis.
inline constexpr std::uint8_t kLabelNumber = 0;
inline constexpr std::uint8_t kLabelRounded = 1;
inline constexpr std::uint8_t kLabelDateTime = 2;

// The range error of an axis whose data lie too close together, far from
// zero, for its scale: a bound over the step does not fit 32 bits. The
// message gives the data's range.
class AxisScaleError : public RangeError {
 public:
  using RangeError::RangeError;
};

class TEjeGrafico {
 public:
  explicit TEjeGrafico(std::string title = {});

  void SetMinimum(double v) noexcept;
  void SetMaximum(double v) noexcept;
  void SetDivisions(int n) noexcept;
  // Fits the axis to the data range [min, max] and returns its effective
  // range in min and max. The AxisScaleError when no scale fits the data.
  void FitScale(double& min, double& max);
  // The text of label i under the format settings in force.
  std::string LabelText(int i) const;

  std::string Title;
  double DataMin = 0, DataMax = 0;
  double FixedMin = 0, FixedMax = 0;
  double NiceMin = 0, NiceMax = 0;
  double AxisMin = 0, AxisMax = 0;
  bool AutoMin = true, AutoMax = true;
  double LabelOrigin = 0;
  double Step = 1.0;
  int Divisions = 10;
  int FixedDivisions = 0;
  bool AutoDivisions = true;
  bool ShowGrid = true;
  bool ShowLabels = true;
  std::uint8_t LabelKind = kLabelNumber;
  // 0 general, 1 scientific, 2 fixed, 3 fixed with thousands separators, 4 currency.
  int FloatFormat = 2;
  int Precision = 12;
  int Digits = 2;
  std::string DateFormat = "yyyy/mm/dd hh:mm";
};

class TGrafico;

// Roles of a series.
inline constexpr std::uint8_t kRoleYAlone = 0;
inline constexpr std::uint8_t kRoleX = 1;
inline constexpr std::uint8_t kRoleY = 2;

class TSerieGrafico {
 public:
  // The series holds its own copy of the values (move them in to avoid the
  // copy); change them through Values afterwards. With a chart, the colours,
  // marker and kind come from it; the series is not added to it.
  TSerieGrafico(std::string name, TDAofNReal values, TSerieGrafico* xSeries, TGrafico* chart,
                std::string dateFormat, bool isX);
  // Same with the N elements of the vector, which stays the caller's.
  TSerieGrafico(std::string name, const TVectR& values, TSerieGrafico* xSeries, TGrafico* chart,
                std::string dateFormat, bool isX);

  // The x values are dates: DateFormat contains '-' or '/'.
  bool HasDateFormat() const noexcept;

  std::string Name;
  TColor Color = clBlack;
  TColor LineColor = clBlack;
  TColor MarkerFillColor = clBlack;
  TColor MarkerLineColor = clBlack;
  TTipoMarcador Marker = TM_Cruz;
  TPlotKind Kind = TPlotKind::PK_None;
  std::uint8_t Role = kRoleYAlone;
  TDAofNReal Values;
  int MarkerSize = 3;
  TDAofString Labels;
  // Not owned.
  TSerieGrafico* XSeries = nullptr;
  int OnY2Axis = 0;
  std::string DateFormat;
};

// An annotation: a box in data units (x axis and left or right axis) with a
// centred text.
struct TAnotacionGrafico {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::string Text;
  TColor FillColor = clNone;
  TColor LineColor = clNone;
  TColor TextColor = clBlack;
  int OnY2Axis = 0;
};

class TGrafico {
 public:
  TGrafico(std::string name, TPlotKind defaultKind, int logoCode);
  virtual ~TGrafico();
  TGrafico(const TGrafico&) = delete;
  TGrafico& operator=(const TGrafico&) = delete;

  // The palette entry at NextColorIndex, which then moves on (mod 15).
  TColor NextColor() noexcept;
  // The marker kind NextMarkerIndex, which then moves on (mod 5).
  TTipoMarcador NextMarker() noexcept;
  // Takes the series over: an x series joins XSeriesList; a y series joins
  // YSeriesList, a line series without x series first getting the first x
  // series. Returns the series.
  TSerieGrafico* AddSeries(std::unique_ptr<TSerieGrafico> series);
  // Appends a copy of the entry to Annotations.
  void AddAnnotation(const TAnotacionGrafico& entry);

  // Renders the chart on the surface, which has the given size in pixels.
  // Errors stop the drawing and leave what was drawn.
  virtual void Draw(Surface& surface, int width, int height);

  // Pixel mapping of the last drawing; the range error beyond 32 bits.
  int XToPixel(double x) const;
  int YToPixel(double y) const;
  int Y2ToPixel(double y) const;
  // The plot rectangle and the x and left axis' scales of the last drawing.
  PlotMapping Mapping() const noexcept;

  std::string Name;
  std::string Title;
  TEjeGrafico XAxis, YAxis, Y2Axis;
  std::vector<std::unique_ptr<TSerieGrafico>> YSeriesList;
  std::vector<std::unique_ptr<TSerieGrafico>> XSeriesList;
  std::vector<TAnotacionGrafico> Annotations;
  TPlotKind DefaultKind;
  int FontSize = 14;
  int LogoCode;
  TDAofI BarCentres;
  TDAofI BandCentres;
  int NextColorIndex = 0;
  int NextMarkerIndex = 0;

  // Layout state of the last drawing.
  int PlotLeft = 0, PlotTop = 0, PlotRight = 0, PlotBottom = 0;
  double XScale = 0, YScale = 0, Y2Scale = 0;
  double XMin = 0, XMax = 0, YMin = 0, YMax = 0, Y2Min = 0, Y2Max = 0;
  int HGap = 0, VGap = 0;
  int TitleHeight = 0, XTitleHeight = 0, YTitleHeight = 0;
  int LegendTextWidth = 0;
  int CategoryTextWidth = 0;
  int LegendLineHeight = 0, LegendLineGap = 0;
  int YLabelWidth = 0, Y2LabelWidth = 0;
  int XLabelHeight = 0;

 private:
  using SeriesList = std::vector<TSerieGrafico*>;
  struct SortedSeries;

  // The drawing's steps, in the order Draw takes them.
  SortedSeries SettleRanges();
  void FitAxes();
  void LayOut(Surface& s, int width, int height, const SortedSeries& sorted);
  int Measure(Surface& s, const SortedSeries& sorted);
  void PlaceMargins(Surface& s, int width, int height, int maxMarker);
  void DrawFrameAndTitle(Surface& s, int width, int height);
  void DrawLegend(Surface& s, int width);
  void DrawSeries(Surface& s, int width, int height, const SortedSeries& sorted);
  void DrawAxisLabels(Surface& s, bool rightAxis);
  void DrawAxisTitles(Surface& s, int width, int height);
  void DrawGrid(Surface& s);

  void DrawAnnotation(Surface& s, const TAnotacionGrafico& e);
  void DrawLogo(Surface& s, int x, int y);

  // The plot kinds' renderers, each given the series of one axis.
  void DrawLineSeries(Surface& s, const SeriesList& list, bool right);
  void DrawMarkerSeries(Surface& s, const SeriesList& list, bool right);
  void DrawStackedAreas(Surface& s, const SeriesList& list);
  void DrawBars(Surface& s, const SeriesList& list);
  void DrawCategoryLabels(Surface& s, int width, int height);
  void DrawPercentColumn(Surface& s, const SeriesList& list);
  void DrawPercentLabels(Surface& s, int width, int height);
  int YPixel(double y, bool right) const { return right ? Y2ToPixel(y) : YToPixel(y); }
};

// One marker of half-size r centred at (x, y) with the surface's pen and brush.
void DrawMarker(Surface& s, int x, int y, TTipoMarcador kind, int r);

// Extends [min, max] by the series' values (replacing them when count <= 0)
// and counts the series.
void UpdateRange(double& min, double& max, int& count, const TSerieGrafico& series);
// Extends [min, max] by the running sums of the list's series, from 0, and
// counts the list once.
void StackedRange(double& min, double& max, int& count, const std::vector<TSerieGrafico*>& list);

}  // namespace borx
