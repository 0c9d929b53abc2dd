// Chart model: constant tables, axes, series and the chart's bookkeeping.
#include "chart/ugraficador.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/axisscale.hpp"
#include "numeric/matreal.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/fpcheck.hpp"
#include "platform/numtext.hpp"

namespace borx {

// Holds the data side of a chart and does no drawing: constant palette and marker tables, axis
// scaling and label text, series creation, and the lists that own the series. A series built with
// a chart draws its colour and marker from that chart's two rotating counters, and AddSeries then
// hands ownership to the chart. UpdateRange and StackedRange gather the data limits, and an axis's
// FitScale turns such limits into its bounds and step, which LabelText reads, so fitting comes
// before labelling.
const std::array<std::string, kPaletteSize> PaletteColorNames = {
    W("Negro"),   W("Marrón"),        W("Verde"), W("Oliva"), W("Azul marino"),
    W("Púrpura"), W("Verde azulado"), W("Gris"),  W("Plata"), W("Rojo"),
    W("Lima"),    W("Amarillo"),      W("Azul"),  W("Fusia"), W("Agua")};

// Runs parallel to PaletteColorNames: an index must mean the same colour in both, and NextColor
// hands the entries out in this order.
const std::array<TColor, kPaletteSize> PaletteColors = {
    RGBColor(0, 0, 0),       RGBColor(128, 0, 0),   RGBColor(0, 128, 0),   RGBColor(128, 128, 0),
    RGBColor(0, 0, 128),     RGBColor(128, 0, 128), RGBColor(0, 128, 128), RGBColor(128, 128, 128),
    RGBColor(192, 192, 192), RGBColor(255, 0, 0),   RGBColor(0, 255, 0),   RGBColor(255, 255, 0),
    RGBColor(0, 0, 255),     RGBColor(255, 0, 255), RGBColor(0, 255, 255)};

// Indexed by the values of TTipoMarcador, so the order must follow that enum.
const std::array<std::string, kMarkerKinds> MarkerNames = {"Circulo", "Cuadro", "Rombo", "Cruz",
                                                           "X"};

// ---- TEjeGrafico ----

namespace {

// "a to b", each value with as few significant digits as tell the two
// apart (in full when they are equal).
std::string RangeText(double a, double b) {
  const FormatSettings plain;
  // Raises the precision until the texts differ: 1.234 and 1.236 agree at one and two digits and
  // give "1.23 to 1.24" at three. The limit of 17 ends the loop for equal values.
  for (int digits = 1;; ++digits) {
    const std::string ta = FloatToText(a, FloatFormat::General, digits, 0, plain);
    const std::string tb = FloatToText(b, FloatFormat::General, digits, 0, plain);
    if (ta != tb || digits >= 17) return ta + " to " + tb;
  }
}

}  // namespace

TEjeGrafico::TEjeGrafico(std::string title) : Title(std::move(title)) {}

// Takes effect at the next FitScale; AxisMin keeps its value until then.
void TEjeGrafico::SetMinimum(double v) noexcept {
  FixedMin = v;
  AutoMin = false;
}

void TEjeGrafico::SetMaximum(double v) noexcept {
  FixedMax = v;
  AutoMax = false;
}

void TEjeGrafico::SetDivisions(int n) noexcept {
  FixedDivisions = n;
  AutoDivisions = false;
}

// Writes min and max last, so a throw leaves the caller's values as they were, although members
// such as DataMin and NiceMin have already changed.
void TEjeGrafico::FitScale(double& min, double& max) {
  DataMin = min;
  DataMax = max;
  NiceMin = min;
  NiceMax = max;
  // Runs even when everything is fixed: its failures still count.
  try {
    NiceScale(NiceMin, NiceMax, Step, Divisions, AutoMin && AutoMax ? 1 : 0);
  } catch (const RangeError&) {
    // With finite data its one range error: a bound over the step beyond
    // 32 bits.
    if (!std::isfinite(min) || !std::isfinite(max)) throw;
    throw AxisScaleError(
        N_("the values (%1$s) lie too close together, far from zero, for an axis scale"),
        {RangeText(std::min(min, max), std::max(min, max))});
  }
  // Comes after NiceScale, which sets Divisions itself and would overwrite the fixed count.
  if (!AutoDivisions) Divisions = FixedDivisions;
  AxisMin = AutoMin ? NiceMin : FixedMin;
  AxisMax = AutoMax ? NiceMax : FixedMax;
  LabelOrigin = AxisMin;
  const FloatGuard guard;
  // A fixed bound or division count makes NiceScale's step stale, so it is derived again from the
  // final range: 0 to 96 in 16 divisions gives 6.
  Step = static_cast<double>((static_cast<long double>(AxisMax) - AxisMin) / Divisions);
  guard.Check();
  min = AxisMin;
  max = AxisMax;
}

std::string TEjeGrafico::LabelText(int i) const {
  // Multiplies from the origin instead of adding steps up, so rounding errors do not accumulate;
  // with origin 0 and step 6, label 3 is 18.
  const double v = i * Step + LabelOrigin;
  switch (LabelKind) {
    case kLabelRounded: {
      // Halves go to the even neighbour (the default rounding mode).
      return std::to_string(TruncToInt64(std::nearbyint(v)));
    }
    case kLabelDateTime:
      return FormatDateTime(DateFormat, v);
    default:
      return FormatReal(FloatFormat, Precision, Digits, v);
  }
}

// ---- TSerieGrafico ----

TSerieGrafico::TSerieGrafico(std::string name, TDAofNReal values, TSerieGrafico* xSeries,
                             TGrafico* chart, std::string dateFormat, bool isX)
    : Name(std::move(name)),
      Values(std::move(values)),
      XSeries(xSeries),
      DateFormat(std::move(dateFormat)) {
  // Every series built with a chart uses up a colour and a marker, x series included: on a fresh
  // chart an x series takes entry 0 of each and the first y series entry 1.
  if (chart != nullptr) {
    Color = chart->NextColor();
    LineColor = MarkerFillColor = MarkerLineColor = Color;
    Marker = chart->NextMarker();
    Kind = chart->DefaultKind;
  }
  // isX wins over a given xSeries. The role is settled here and stays kRoleYAlone even if
  // AddSeries later supplies an x series.
  Role = isX ? kRoleX : (xSeries != nullptr ? kRoleY : kRoleYAlone);
}

TSerieGrafico::TSerieGrafico(std::string name, const TVectR& values, TSerieGrafico* xSeries,
                             TGrafico* chart, std::string dateFormat, bool isX)
    : TSerieGrafico(std::move(name), values.ToRealArray(), xSeries, chart, std::move(dateFormat),
                    isX) {}

bool TSerieGrafico::HasDateFormat() const noexcept {
  return DateFormat.find_first_of("-/") != std::string::npos;
}

// ---- TGrafico ----

TGrafico::TGrafico(std::string name, TPlotKind defaultKind, int logoCode)
    : Name(std::move(name)), DefaultKind(defaultKind), LogoCode(logoCode) {}

TGrafico::~TGrafico() {
  // The documented release order: y series, x series, annotations.
  YSeriesList.clear();
  // Y series hold plain pointers into this list, so they must go first; default member destruction
  // would release the x series before them.
  XSeriesList.clear();
  Annotations.clear();
}

TColor TGrafico::NextColor() noexcept {
  // Kept in range even if a caller stored a bad index.
  const int i = ((NextColorIndex % kPaletteSize) + kPaletteSize) % kPaletteSize;
  // A stored index of -1 yields entry 14 and wraps the next one to 0.
  NextColorIndex = (i + 1) % kPaletteSize;
  return PaletteColors[static_cast<std::size_t>(i)];
}

TTipoMarcador TGrafico::NextMarker() noexcept {
  const int i = ((NextMarkerIndex % kMarkerKinds) + kMarkerKinds) % kMarkerKinds;
  NextMarkerIndex = (i + 1) % kMarkerKinds;
  return static_cast<TTipoMarcador>(i);
}

TSerieGrafico* TGrafico::AddSeries(std::unique_ptr<TSerieGrafico> series) {
  if (!series) throw Error("AddSeries: no series");
  TSerieGrafico* s = series.get();
  if (s->Role == kRoleX) {
    XSeriesList.push_back(std::move(series));
  } else {
    // Only x series already added count, so add the x series before the line series that rely on
    // this default.
    if (s->Kind == TPlotKind::PK_LineMarkers && s->XSeries == nullptr && !XSeriesList.empty())
      s->XSeries = XSeriesList.front().get();
    YSeriesList.push_back(std::move(series));
  }
  // The pointer stays valid when the lists grow, since only the owning pointers move; it lasts as
  // long as the chart keeps the series.
  return s;
}

void TGrafico::AddAnnotation(const TAnotacionGrafico& entry) { Annotations.push_back(entry); }

PlotMapping TGrafico::Mapping() const noexcept {
  return {.Left = PlotLeft,
          .Top = PlotTop,
          .Right = PlotRight,
          .Bottom = PlotBottom,
          .XMin = XMin,
          .XMax = XMax,
          .YMin = YMin,
          .YMax = YMax,
          .XScale = XScale,
          .YScale = YScale};
}

// ---- ranges ----

void UpdateRange(double& min, double& max, int& count, const TSerieGrafico& series) {
  const double a = MinValue(series.Values);
  const double b = MaxValue(series.Values);
  // With no series counted yet, the incoming min and max are ignored, so callers need not
  // initialise them.
  if (count <= 0) {
    min = a;
    max = b;
  } else {
    if (min > a) min = a;
    if (max < b) max = b;
  }
  count = CheckedAdd(count, 1);
}

void StackedRange(double& min, double& max, int& count, const std::vector<TSerieGrafico*>& list) {
  if (list.empty()) return;
  // The first series sets the number of positions; each other series needs at least that many
  // values, and extra ones are ignored.
  const int n = list.front()->Values.Length();
  TDAofNReal sums(n);
  // Starting from 0 keeps the baseline in the range: a lone series of 3 and 5 gives 0 to 5, not 3
  // to 5.
  if (count == 0) {
    min = 0;
    max = 0;
  }
  count = CheckedAdd(count, 1);
  for (const TSerieGrafico* s : list) {
    for (int j = 0; j < n; ++j) {
      // Each partial sum counts, not just the total: {1, 2} then {3, -4} gives sums 1, 2, 4, -2
      // and the range -2 to 4.
      sums[j] = sums[j] + s->Values[j];
      if (sums[j] < min) {
        min = sums[j];
      } else if (sums[j] > max) {
        max = sums[j];
      }
    }
  }
}

}  // namespace borx
