// A line chart as plain data: what to draw, not how. Built by the planning charts, drawn by
// chart_render.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelmora::plots {

struct ChartPoint {
  double x = 0;
  double y = 0;
  // The 95 % interval of y; a series whose points all have one is drawn with a shaded band.
  std::optional<double> low;
  std::optional<double> high;
};

struct ChartSeries {
  std::string name;                // the legend's text
  std::vector<ChartPoint> points;  // in order of x
  int colour = 0;                  // index into the palette
  int dash = 0;                    // 0 solid, 1 dashed, 2 dotted, 3 dash-dot (then again)
  // Points marked on the line (a filled dot, with a thin line down to the x axis): the chosen
  // trial sizes, say.
  std::vector<ChartPoint> marks;
};

struct Chart {
  std::string file_stem;  // the files' name without extension, e.g. "power_vs_soaks_c3"
  std::string title;
  std::string subtitle;  // a second, smaller line under the title; may be empty
  std::string x_label;   // with its unit, e.g. "soak time (h)"
  std::string y_label;
  std::vector<ChartSeries> series;
  // A fixed y range (the power's 0 to 1); otherwise from 0, or the lowest value if below 0, to
  // the highest value or interval end.
  std::optional<double> y_min;
  std::optional<double> y_max;
  // A logarithmic y axis, for values that span more than a factor of ten: from a little below
  // the lowest positive value to a little above the highest (y_min and y_max are not used).
  // Every y must be more than 0.
  bool y_log = false;
  std::optional<double> x_min;        // otherwise the lowest x
  std::optional<double> reference_y;  // drawn as a grey dashed line, e.g. the target power
  std::string reference_label;        // its legend text
};

}  // namespace zelmora::plots
