// The report's output formats, one table of writers: the name of each
// format, its files' extension, whether it is an image, and the bytes it
// makes of a chart. Another format is another entry of the table.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/workqueue.hpp"
#include "profiles/profilecharts.hpp"

namespace borx {

// The files written for each chart: its image (JPEG, PNG from the same
// raster, SVG and PDF drawn as vectors), its numbers.
enum class OutputFormat { Jpeg, Csv, Png, Svg, Pdf };

using ChartBytesSink = std::function<void(std::string_view)>;

struct ChartFormat {
  OutputFormat Format;
  // The files' extension with its dot (".jpg"); without it, the format's
  // name on the command line.
  const char* Extension;
  // The name a person picks it by ("PNG").
  const char* Label;
  // An image of the chart, not its numbers.
  bool Image;
  // Makes the bytes of the chart's file (fileName, UTF-8, is the file they
  // are for), drawn on one of the drawers when there are any, and hands
  // them to put, in one or more pieces; the pieces live only during put,
  // which may run on the drawing thread while the caller waits.
  void (*Write)(TGrafico& chart, ProfileChart which, const std::string& fileName,
                WorkQueue* drawers, const ChartBytesSink& put);
};

// Every format, the images first, in the order a save dialog offers them
// (PNG first: a chart saved from the window is PNG unless told otherwise).
std::span<const ChartFormat> ChartFormats();
const ChartFormat& FormatOf(OutputFormat format);

// The format named as on the command line ("jpg", "jpeg", "png", "svg",
// "pdf", "csv"; case-insensitive), or nothing.
std::optional<OutputFormat> FormatNamed(std::string_view name);
// The format of a file name's extension (".jpg", ".png", ...), or nothing.
std::optional<OutputFormat> FormatOfFile(const std::string& fileName);

// The bytes of the chart's file in the format.
std::string ChartBytes(TGrafico& chart, ProfileChart which, OutputFormat format,
                       const std::string& fileName, WorkQueue* drawers = nullptr);
// The same bytes handed to put as they are made, without a copy of the
// whole file.
void WriteChart(TGrafico& chart, ProfileChart which, OutputFormat format,
                const std::string& fileName, WorkQueue* drawers, const ChartBytesSink& put);

}  // namespace borx
