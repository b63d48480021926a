// Draws a Chart as SVG and PNG, without a display: works in a program with no window system
// (under a batch scheduler, say). Uses a QGuiApplication on the offscreen platform, made on
// first use when the program has none; a program that made a plain QCoreApplication cannot
// draw text and gets a std::runtime_error.
#pragma once

#include <string>
#include <vector>

#include "plots/chart.h"

class QPainter;

namespace zelmora::plots {

inline constexpr int kChartWidth = 960;  // pixels of the PNG, and the SVG's view box
inline constexpr int kChartHeight = 640;

// Makes sure a QGuiApplication exists, for drawing text: when the program has none, starts one on
// the offscreen platform that lives until the process ends, putting back the process locale
// that Qt changes when it starts. Raises std::runtime_error when the program made another kind
// of application (a plain QCoreApplication cannot draw text). Every drawing function here
// calls it; call it before painting on a device of one's own (a PDF, say).
void EnsureGuiApplication();

// Draws the chart on painter over the rectangle (0, 0) to (kChartWidth, kChartHeight) of its
// coordinates, white background included; a window scales it to its own size with the painter's
// window and viewport. Needs a QGuiApplication.
void DrawChart(const Chart& chart, QPainter& painter);

// The chart as an SVG document: every text as a <text> element, the title as <title>.
std::string ChartSvg(const Chart& chart);

// The chart as a PNG image of kChartWidth × kChartHeight pixels. Raises std::runtime_error
// when the image cannot be encoded.
std::string ChartPng(const Chart& chart);

// ChartPng of each chart, in order, drawn on as many threads as there are cores (the calling
// thread one of them): the same bytes, in a fraction of the time. Raises the first chart's
// failure, in chart order, once every drawing has ended.
std::vector<std::string> ChartPngs(const std::vector<Chart>& charts);

}  // namespace zelmora::plots
