#include "report/chartformats.hpp"

#include <cctype>
#include <charconv>

#include "chart/qt/chartexport.hpp"
#include "chart/qt/jpegencoder.hpp"
#include "chart/ugraficador.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "profiles/profiles.hpp"
#include "report/chartdrawers.hpp"

namespace borx {

namespace {

constexpr int kJpegQuality = 100;

std::string_view Jpeg(const QImage& image, const std::string& file) {
  return EncodeJpegInPlace(image, kJpegQuality, file);
}

// A raster format: the chart drawn, encoded and handed over on the same
// thread (a drawing thread when there are any), whose image and encoder
// buffer serve chart after chart. PNG is the lossless image of the raster
// the JPEG is encoded from.
template <class Bytes, Bytes (*Encode)(const QImage&, const std::string&)>
void RasterBytes(TGrafico& chart, ProfileChart, const std::string& file, WorkQueue* drawers,
                 const ChartBytesSink& put) {
  DrawOn(drawers, [&] { put(Encode(DrawRaster(chart), file)); });
}

// A vector format drawn and written in one, on a drawing thread when there
// are any.
template <std::string (*Render)(TGrafico&, int, int, const std::string&)>
void VectorBytes(TGrafico& chart, ProfileChart, const std::string& file, WorkQueue* drawers,
                 const ChartBytesSink& put) {
  std::string bytes;
  DrawOn(drawers, [&] { bytes = Render(chart, kProfileChartWidth, kProfileChartHeight, file); });
  put(bytes);
}

// The chart's numbers, one row per x value; the first column is named like
// the x axis's unit, the last ones like the series. Between them, the x
// value as a person names it (#51): the seasonal chart's hour as its season
// and hour of the day, the annual chart's month as the day of the year it
// stands for (UTF-8, as the whole file).
void CsvBytes(TGrafico& chart, ProfileChart which, const std::string&, WorkQueue*,
              const ChartBytesSink& put) {
  const TDAofNReal& x = chart.XSeriesList.front()->Values;
  const bool seasonal = which == ProfileChart::Seasonal;
  std::string out = XUnit(which);
  out += seasonal ? ",estacion,hora_del_dia" : ",dia";
  for (const auto& y : chart.YSeriesList) out += "," + y->Name;
  out += '\n';
  char buf[32];
  auto add = [&](double v, char after) {
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
    out += after;
  };
  for (int i = 0; i < x.Length(); ++i) {
    add(x[i], ',');
    if (seasonal)
      out +=
          Cp1252ToUtf8(SeasonName(i / kHoursPerDay)) + ',' + std::to_string(i % kHoursPerDay) + ',';
    else
      out += std::to_string(i + 1) + ',';
    for (std::size_t k = 0; k < chart.YSeriesList.size(); ++k)
      add(chart.YSeriesList[k]->Values[i], k + 1 == chart.YSeriesList.size() ? '\n' : ',');
  }
  put(out);
}

constexpr ChartFormat kFormats[] = {
    {OutputFormat::Png, ".png", "PNG", true, RasterBytes<std::string, EncodePng>},
    {OutputFormat::Jpeg, ".jpg", "JPEG", true, RasterBytes<std::string_view, Jpeg>},
    {OutputFormat::Svg, ".svg", "SVG", true, VectorBytes<RenderSvg>},
    {OutputFormat::Pdf, ".pdf", "PDF", true, VectorBytes<RenderPdf>},
    {OutputFormat::Csv, ".csv", "CSV", false, CsvBytes},
};

}  // namespace

std::span<const ChartFormat> ChartFormats() { return kFormats; }

const ChartFormat& FormatOf(OutputFormat format) {
  for (const ChartFormat& f : kFormats)
    if (f.Format == format) return f;
  throw Error("Unknown output format " + std::to_string(static_cast<int>(format)));
}

std::optional<OutputFormat> FormatNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "jpeg") lower = "jpg";
  for (const ChartFormat& f : kFormats)
    if (lower == f.Extension + 1) return f.Format;
  return std::nullopt;
}

std::optional<OutputFormat> FormatOfFile(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  const std::size_t slash = fileName.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  return FormatNamed(std::string_view(fileName).substr(dot + 1));
}

std::string ChartBytes(TGrafico& chart, ProfileChart which, OutputFormat format,
                       const std::string& fileName, WorkQueue* drawers) {
  std::string bytes;
  WriteChart(chart, which, format, fileName, drawers,
             [&bytes](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

void WriteChart(TGrafico& chart, ProfileChart which, OutputFormat format,
                const std::string& fileName, WorkQueue* drawers, const ChartBytesSink& put) {
  FormatOf(format).Write(chart, which, fileName, drawers, put);
}

}  // namespace borx
