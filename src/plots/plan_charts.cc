#include "plots/plan_charts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "plan/expected_catch.h"
#include "plan/number_format.h"
#include "plan/trial_size.h"

namespace zelmora::plots {
namespace {

using plan::ReadableText;
using plan::ResultRow;
using plan::ResultsTable;

// A parameter of a combination as the charts name it.
struct Parameter {
  const char* column;                 // its results column
  const char* name;                   // in titles: "soak time"
  const char* label;                  // on an axis, with its unit
  const char* unit;                   // after a value: "h"
  double (*value)(const ResultRow&);  // nullptr for the algorithm, which is no number
};

const Parameter kParameters[] = {
    {"algorithm", "algorithm", "algorithm", "", nullptr},
    {"speed_m_per_s", "swimming speed", "swimming speed (m/s)", "m/s",
     [](const ResultRow& r) { return r.speed_m_per_s; }},
    {"turn_interval_s", "turn interval", "turn interval (s)", "s",
     [](const ResultRow& r) { return r.turn_interval_s; }},
    {"bias_direction_deg", "bias direction", "bias direction (degrees)", "°",
     [](const ResultRow& r) { return r.bias_direction_deg; }},
    {"turn_percent", "turn percentage", "turn percentage (% of half a turn)", "%",
     [](const ResultRow& r) { return r.turn_percent; }},
    {"risk_intervals", "intervals at risk", "intervals at risk per dive cycle", "at risk",
     [](const ResultRow& r) { return static_cast<double>(r.risk_intervals); }},
    {"safe_intervals", "safe intervals", "safe intervals per dive cycle", "safe",
     [](const ResultRow& r) { return static_cast<double>(r.safe_intervals); }},
    {"net_length_m", "net length", "net length (m)", "m",
     [](const ResultRow& r) { return r.net_length_m; }},
    {"soak_hours", "soak time", "soak time (h)", "h",
     [](const ResultRow& r) { return r.soak_hours; }},
};

// A no-break space: keeps a value and its unit on one line.
constexpr const char* kNoBreak = "\u00a0";

// "net length 2500 m", "algorithm ahead", "4 at risk".
std::string Describe(const Parameter& p, const ResultRow& row) {
  if (p.value == nullptr) return std::string(p.name) + " " + row.algorithm;
  const std::string value = ReadableText(p.value(row));
  if (std::string(p.unit) == "at risk" || std::string(p.unit) == "safe") {
    return value + kNoBreak + p.unit;
  }
  return std::string(p.name) + " " + value + (std::string(p.unit) == "°" ? "" : kNoBreak) + p.unit;
}

std::vector<const Parameter*> VariedParameters(const ResultsTable& table) {
  std::vector<const Parameter*> varied;
  for (const Parameter& p : kParameters) {
    const std::string first = Describe(p, table.rows.front());
    for (const ResultRow& row : table.rows) {
      if (Describe(p, row) != first) {
        varied.push_back(&p);
        break;
      }
    }
  }
  return varied;
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

// "combination 3: algorithm ahead, soak time 24 h" (its varied parameters only).
std::string CombinationName(const ResultsTable& table, const ResultRow& row) {
  std::vector<std::string> parts;
  for (const Parameter* p : VariedParameters(table)) parts.push_back(Describe(*p, row));
  const std::string name = "combination " + std::to_string(row.combination);
  return parts.empty() ? name : name + ": " + Joined(parts, ", ");
}

// A result of a combination that the varied-parameter charts draw, with its 95 % interval.
struct Measure {
  const char* stem;     // the files' name before the parameter's column: "caught_percent_vs_"
  const char* title;    // before the parameter's name: "Animals caught against "
  const char* y_label;  // with its unit
  const char* band;     // what the shaded band is
  double ResultRow::*value;
  double ResultRow::*low95;
  double ResultRow::*high95;
};

const Measure kCaughtPercent = {"caught_percent_vs_",
                                "Animals caught against ",
                                "animals caught (%)",
                                "95 % Wilson intervals shaded",
                                &ResultRow::caught_percent,
                                &ResultRow::caught_percent_low95,
                                &ResultRow::caught_percent_high95};
const Measure kCatchArea = {"catch_area_vs_",
                            "Catch area per soak against ",
                            "catch area per soak (km²)",
                            "95 % intervals shaded",
                            &ResultRow::catch_area_km2,
                            &ResultRow::catch_area_low95_km2,
                            &ResultRow::catch_area_high95_km2};

Chart VariedParameterChart(const ResultsTable& table, const Measure& measure, const Parameter& x,
                           const std::vector<const Parameter*>& varied) {
  std::vector<const Parameter*> others;
  for (const Parameter* p : varied) {
    if (p != &x) others.push_back(p);
  }
  const Parameter* group = nullptr;
  for (const Parameter* p : others) {
    if (p->value == nullptr) group = p;
  }
  if (group == nullptr && !others.empty()) group = others.front();
  std::vector<std::string> held;
  for (const Parameter* p : others) {
    if (p != group) held.push_back(Describe(*p, table.rows.front()));
  }

  Chart chart;
  chart.file_stem = std::string(measure.stem) + x.column;
  chart.title = std::string(measure.title) + x.name;
  chart.x_label = x.label;
  chart.y_label = measure.y_label;
  std::vector<std::string> notes = {measure.band};
  if (group != nullptr) notes.push_back(std::string("one line per ") + group->name);
  if (!held.empty()) notes.push_back("held at " + Joined(held, ", "));
  chart.subtitle = Joined(notes, "; ");

  for (const ResultRow& row : table.rows) {
    const bool in_slice = std::all_of(others.begin(), others.end(), [&](const Parameter* p) {
      return p == group || Describe(*p, row) == Describe(*p, table.rows.front());
    });
    if (!in_slice) continue;
    const std::string name = group ? Describe(*group, row) : "all combinations";
    auto series = std::find_if(chart.series.begin(), chart.series.end(),
                               [&](const ChartSeries& s) { return s.name == name; });
    if (series == chart.series.end()) {
      chart.series.push_back({name, {}, static_cast<int>(chart.series.size()), 0});
      series = chart.series.end() - 1;
    }
    series->points.push_back(
        {x.value(row), row.*measure.value, row.*measure.low95, row.*measure.high95});
  }
  for (ChartSeries& s : chart.series) {
    std::stable_sort(s.points.begin(), s.points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
  }
  return chart;
}

std::string CatchProbabilityNote(const plan::TrialPlan& plan) {
  const double q = plan.catch_probability.value;
  if (plan.calibrated) {
    return "catch probability q = " + ReadableText(q) + " (" +
           ReadableText(plan.catch_probability.low95) + " to " +
           ReadableText(plan.catch_probability.high95) + "), solved from " +
           ReadableText(*plan.settings.observed_rate) + " catches per soak at " +
           ReadableText(*plan.settings.observed_density) + " per km² on combination " +
           std::to_string(plan.calibration_combination);
  }
  if (q == 1) return "catch probability q = 1: every at-risk crossing is a catch";
  return "catch probability q = " + ReadableText(q);
}

std::string CountModelNote(const plan::PlanSettings& s) {
  std::string note = s.dispersion ? "negative binomial counts, k = " + ReadableText(*s.dispersion)
                                  : std::string("Poisson counts");
  note += "; Wald test on the log rate ratio, α = " + ReadableText(s.alpha) + " two-sided";
  if (s.treatment_soak_factor != 1) {
    note += "; treatment soaks " + ReadableText(s.treatment_soak_factor) + " × as long";
  }
  return note;
}

std::vector<Chart> VariedParameterCharts(const ResultsTable& table, const Measure& measure) {
  std::vector<Chart> charts;
  if (table.rows.empty()) return charts;
  const std::vector<const Parameter*> varied = VariedParameters(table);
  for (const Parameter* p : varied) {
    if (p->value != nullptr) charts.push_back(VariedParameterChart(table, measure, *p, varied));
  }
  return charts;
}

}  // namespace

std::vector<Chart> CaughtPercentCharts(const ResultsTable& table) {
  return VariedParameterCharts(table, kCaughtPercent);
}

std::vector<Chart> CatchAreaCharts(const ResultsTable& table) {
  return VariedParameterCharts(table, kCatchArea);
}

Chart ExpectedCatchChart(const ResultsTable& table, const plan::TrialPlan& plan) {
  Chart chart;
  chart.file_stem = "expected_catch_vs_density";
  chart.title = "Expected catch per net soak against density";
  chart.subtitle = CatchProbabilityNote(plan) + "; 95 % interval of the catch area shaded";
  chart.x_label = "density (animals per km²)";
  chart.y_label = "expected animals caught per soak";
  chart.x_min = 0;
  std::vector<double> densities = plan.settings.density;
  densities.push_back(0);
  std::sort(densities.begin(), densities.end());
  densities.erase(std::unique(densities.begin(), densities.end()), densities.end());
  for (int64_t combination : plan.plotted_combinations) {
    const ResultRow& row = *table.Find(combination);
    ChartSeries series{CombinationName(table, row), {}, static_cast<int>(chart.series.size()), 0};
    for (double density : densities) {
      const plan::Estimate lambda =
          plan::ExpectCatch(row, density, plan.catch_probability.value).per_soak;
      series.points.push_back({density, lambda.value, lambda.low95, lambda.high95});
    }
    chart.series.push_back(std::move(series));
  }
  return chart;
}

std::vector<Chart> PowerCharts(const ResultsTable& table, const plan::TrialPlan& plan) {
  const plan::PlanSettings& s = plan.settings;
  std::vector<Chart> charts;
  for (int64_t combination : plan.plotted_combinations) {
    std::vector<const plan::PlanRow*> rows;
    double widest = 0;
    for (const plan::PlanRow& row : plan.rows) {
      if (row.result.combination != combination || !row.soaks) continue;
      rows.push_back(&row);
      widest = std::max(widest, plan::ControlSoaksExact(row.design));
    }
    if (rows.empty()) continue;

    Chart chart;
    chart.file_stem = "power_vs_soaks_c" + std::to_string(combination);
    chart.title = "Power against net soaks per arm";
    chart.subtitle = CombinationName(table, *table.Find(combination)) + "\n" + CountModelNote(s);
    chart.x_label =
        s.allocation == 1
            ? "net soaks per arm"
            : "control net soaks (treatment: " + ReadableText(s.allocation) + " × as many)";
    chart.y_label = "power (chance of detecting the reduction)";
    chart.y_min = 0;
    chart.y_max = 1;
    chart.x_min = 0;
    chart.reference_y = s.power;
    chart.reference_label = "target power " + ReadableText(s.power);
    const double x_max = 1.5 * widest;
    constexpr int kSteps = 150;
    for (const plan::PlanRow* row : rows) {
      const auto index_of = [](const std::vector<double>& values, double v) {
        return static_cast<int>(std::find(values.begin(), values.end(), v) - values.begin());
      };
      ChartSeries series;
      series.name = ReadableText(row->reduction * 100) + kNoBreak + "% fewer at " +
                    ReadableText(row->density) + kNoBreak +
                    "per km²: " + std::to_string(row->soaks->control) + kNoBreak + "soaks";
      series.colour = index_of(s.reduction, row->reduction);
      series.dash = index_of(s.density, row->density);
      for (int i = 0; i <= kSteps; ++i) {
        const double soaks = x_max * i / kSteps;
        series.points.push_back({soaks, plan::WaldPower(row->design, soaks), {}, {}});
      }
      chart.series.push_back(std::move(series));
    }
    charts.push_back(std::move(chart));
  }
  return charts;
}

}  // namespace zelmora::plots
