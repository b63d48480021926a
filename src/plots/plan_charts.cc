#include "plots/plan_charts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "plan/closed_form_size.h"
#include "plan/exact_power.h"
#include "plan/number_format.h"
#include "plan/plan_options.h"
#include "plan/row_sizing.h"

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

// "combination 3: algorithm ahead, soak time 24 h": the row's combination and its values of the
// parameters varied.
std::string NameAmong(const std::vector<const Parameter*>& varied, const ResultRow& row) {
  std::vector<std::string> parts;
  for (const Parameter* p : varied) parts.push_back(Describe(*p, row));
  const std::string name = "combination " + std::to_string(row.combination);
  return parts.empty() ? name : name + ": " + Joined(parts, ", ");
}

// What a study chart plots of each row.
struct Measure {
  const char* stem;   // "catch_area_vs_"
  const char* title;  // "Catch area per soak"
  const char* label;  // the y axis
  const char* band;   // what the shaded band is
  ChartPoint (*point)(double x, const ResultRow& row);
};

const Measure kMeasures[] = {
    {"catch_area_vs_", "Catch area per soak against ",
     "catch area per soak (km²: animals caught at 1 per km²)", "95 % intervals shaded",
     [](double x, const ResultRow& r) {
       return ChartPoint{x, r.catch_area_km2, r.catch_area_low95_km2, r.catch_area_high95_km2};
     }},
    {"caught_percent_vs_", "Animals caught against ", "animals caught (%)",
     "95 % Wilson intervals shaded",
     [](double x, const ResultRow& r) {
       return ChartPoint{x, r.caught_percent, r.caught_percent_low95, r.caught_percent_high95};
     }},
};

Chart StudyChart(const ResultsTable& table, const Measure& measure, const Parameter& x,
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
  chart.y_label = measure.label;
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
      const int index = static_cast<int>(chart.series.size());
      chart.series.push_back({name, {}, index, index, {}});
      series = chart.series.end() - 1;
    }
    series->points.push_back(measure.point(x.value(row), row));
  }
  for (ChartSeries& s : chart.series) {
    std::stable_sort(s.points.begin(), s.points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
  }
  return chart;
}

std::string CatchProbabilityNote(const plan::TrialPlan& plan) {
  const plan::Estimate& q = plan.catch_probability;
  switch (plan.source) {
    case plan::CatchSource::kFieldCount:
    case plan::CatchSource::kFieldRate:
      return "catch probability q = " + ReadableText(q.value) + " (" + ReadableText(q.low95) +
             " to " + ReadableText(q.high95) + "), calibrated on combination " +
             std::to_string(plan.calibration_combination) +
             (plan.source == plan::CatchSource::kFieldRate ? " from a bare rate" : "");
    case plan::CatchSource::kEveryCrossing:
      return "assumes every at-risk crossing is a catch (q = 1)";
    default:
      return "catch probability q = " + ReadableText(q.value);
  }
}

// The axes of a chart of a chance against soaks per arm: soaks from 0 (control soaks where the
// arms differ), the chance from 0 to 1 with its target drawn.
void SetSoaksAxes(Chart& chart, const plan::PlanSettings& s, std::string y_label, double target,
                  const std::string& target_name) {
  chart.x_label =
      s.allocation == 1
          ? "net soaks per arm"
          : "control net soaks (treatment: " + ReadableText(s.allocation) + " × as many)";
  chart.y_label = std::move(y_label);
  chart.y_min = 0;
  chart.y_max = 1;
  chart.x_min = 0;
  chart.reference_y = target;
  chart.reference_label = target_name + " " + ReadableText(target);
}

std::string CountModelNote(const plan::PlanSettings& s, const plan::PlanRow& row) {
  std::string note = row.dispersion
                         ? "negative binomial counts, k = " + ReadableText(*row.dispersion)
                         : std::string("Poisson counts");
  note += "; exact power of the " + std::string(plan::TestName(plan::PlannedTest(s))) +
          " test, α = " + ReadableText(row.alpha) + " two-sided";
  if (row.treatment_exposure != 1) {
    note += "; a treatment soak catches " + ReadableText(row.treatment_exposure) +
            " × a control soak's";
  }
  return note;
}

// The charts of one measure against each varied number (see StudyCharts).
std::vector<Chart> ChartsOf(const ResultsTable& table, const Measure& measure) {
  std::vector<Chart> charts;
  if (table.rows.empty()) return charts;
  const std::vector<const Parameter*> varied = VariedParameters(table);
  for (const Parameter* p : varied) {
    if (p->value != nullptr) charts.push_back(StudyChart(table, measure, *p, varied));
  }
  return charts;
}

}  // namespace

std::string CombinationName(const ResultsTable& table, const ResultRow& row) {
  return NameAmong(VariedParameters(table), row);
}

std::vector<std::string> CombinationNames(const ResultsTable& table) {
  std::vector<std::string> names;
  if (table.rows.empty()) return names;
  const std::vector<const Parameter*> varied = VariedParameters(table);
  for (const ResultRow& row : table.rows) names.push_back(NameAmong(varied, row));
  return names;
}

std::vector<Chart> StudyCharts(const ResultsTable& table) {
  std::vector<Chart> charts;
  if (static_cast<int64_t>(table.rows.size()) > kMostChartedCombinations) return charts;
  for (const Measure& measure : kMeasures) {
    std::vector<Chart> of_measure = ChartsOf(table, measure);
    std::move(of_measure.begin(), of_measure.end(), std::back_inserter(charts));
  }
  return charts;
}

std::vector<Chart> CatchAreaCharts(const ResultsTable& table) {
  return ChartsOf(table, kMeasures[0]);
}

Chart ExpectedCatchChart(const ResultsTable& table, const plan::TrialPlan& plan) {
  Chart chart;
  chart.file_stem = "expected_catch_vs_density";
  chart.title = "Expected catch per net soak against density";
  const bool calibrated =
      plan.source == plan::CatchSource::kFieldCount || plan.source == plan::CatchSource::kFieldRate;
  chart.subtitle =
      CatchProbabilityNote(plan) + (calibrated ? "; 95 % interval of the calibrated catch shaded"
                                               : "; 95 % interval of the catch area shaded");
  chart.x_label = "density (animals per km²)";
  chart.y_label = "expected animals caught per soak";
  chart.x_min = 0;
  std::vector<double> densities = plan.settings.density;
  densities.push_back(0);
  std::sort(densities.begin(), densities.end());
  densities.erase(std::unique(densities.begin(), densities.end()), densities.end());
  // λ and both ends of its interval are in proportion to the density, so the plan's row at
  // one density gives them all.
  for (int64_t combination : plan.plotted_combinations) {
    const auto planned = std::find_if(plan.rows.begin(), plan.rows.end(), [&](const auto& r) {
      return r.result && r.result->combination == combination;
    });
    if (planned == plan.rows.end()) continue;
    const plan::Estimate& at = planned->per_soak;
    const int index = static_cast<int>(chart.series.size());
    ChartSeries series{CombinationName(table, *table.Find(combination)), {}, index, index, {}};
    for (double density : densities) {
      const double scale = density / planned->density;
      series.points.push_back({density, at.value * scale, at.low95 * scale, at.high95 * scale});
    }
    chart.series.push_back(std::move(series));
  }
  return chart;
}

namespace {

// The groups a plan's charts are drawn for: each plotted combination, or the plan's one group
// without a study.
std::vector<std::optional<int64_t>> ChartGroups(const std::optional<ResultsTable>& table,
                                                const plan::TrialPlan& plan) {
  std::vector<std::optional<int64_t>> groups;
  for (int64_t c : plan.plotted_combinations) groups.push_back(c);
  if (!table) groups.push_back(std::nullopt);
  return groups;
}

bool InGroup(const plan::PlanRow& row, const std::optional<int64_t>& combination) {
  return combination ? row.result && row.result->combination == *combination : true;
}

std::string GroupName(const std::optional<ResultsTable>& table,
                      const std::optional<int64_t>& combination, const plan::PlanRow& row) {
  return combination ? CombinationName(*table, *table->Find(*combination))
                     : "catch per control soak " + ReadableText(row.per_soak.value);
}

}  // namespace

std::vector<Chart> SoaksCharts(const std::optional<ResultsTable>& table,
                               const plan::TrialPlan& plan) {
  const plan::PlanSettings& s = plan.settings;
  std::vector<Chart> charts;
  if (plan::SimulatesCatches(s)) return charts;
  for (const std::optional<int64_t>& combination : ChartGroups(table, plan)) {
    const plan::PlanRow* first = nullptr;
    for (const plan::PlanRow& row : plan.rows) {
      if (InGroup(row, combination) && row.soaks) {
        first = &row;
        break;
      }
    }
    if (first == nullptr) continue;
    std::vector<double> reductions;
    for (int percent = 30; percent <= 95; percent += 5) reductions.push_back(percent / 100.0);
    // The reductions planned: typed, or the study's of the group's rows.
    std::vector<double> planned = s.reduction;
    for (const plan::PlanRow& row : plan.rows) {
      if (s.reduction_from_study && InGroup(row, combination) && row.soaks) {
        planned.push_back(row.reduction);
      }
    }
    for (double r : planned) reductions.push_back(r);
    std::sort(reductions.begin(), reductions.end());
    reductions.erase(std::unique(reductions.begin(), reductions.end()), reductions.end());

    Chart chart;
    chart.file_stem =
        combination ? "soaks_vs_reduction_c" + std::to_string(*combination) : "soaks_vs_reduction";
    chart.title = "Control net soaks against the reduction to detect";
    chart.subtitle =
        GroupName(table, combination, *first) +
        (combination ? " at " + ReadableText(first->density) + kNoBreak + "per km²"
                     : std::string()) +
        "\n" +
        (first->dispersion ? "negative binomial counts, k = " + ReadableText(*first->dispersion)
                           : std::string("Poisson counts")) +
        ", α = " + ReadableText(first->alpha) + " two-sided, power " + ReadableText(first->power) +
        "; the " + std::string(plan::TestName(plan::PlannedTest(s))) +
        " test's planned sizes marked; closed forms are quick looks";
    chart.x_label = "reduction of the catch rate (%)";
    chart.y_label = "control net soaks";
    const plan::RateComparison base{
        first->per_soak.value, 0,           first->treatment_exposure, s.allocation,
        first->alpha,          first->power};
    struct Line {
      std::string name;
      std::function<std::optional<double>(const plan::RateComparison&)> soaks;
      std::optional<plan::RateTest> test;
    };
    std::vector<Line> lines;
    const std::optional<double> k = first->dispersion;
    for (const auto& [name, test] : plan::kTestNames) {
      if (!plan::DependsOnTotalsOnly(test) ||
          (test == plan::RateTest::kNegativeBinomialConditional && !k)) {
        continue;
      }
      lines.push_back(
          {std::string(test == plan::RateTest::kWald ? "Wald" : name) + " test (exact power)",
           [test, k](const plan::RateComparison& c) -> std::optional<double> {
             const auto found = plan::SmallestExactSize(test, c, k);
             if (!found) return std::nullopt;
             return static_cast<double>(found->control_soaks);
           },
           test});
    }
    const plan::ClosedForm methods[] = {plan::ClosedForm::kMethod1, plan::ClosedForm::kMethod2,
                                        plan::ClosedForm::kMethod3};
    for (size_t m = 0; m < 3; ++m) {
      lines.push_back({"closed form, method " + std::to_string(m + 1),
                       [method = methods[m], k](const plan::RateComparison& c) {
                         return std::optional<double>(
                             std::ceil(plan::ClosedFormControlSoaks(method, c, k)));
                       },
                       std::nullopt});
    }
    double lowest = std::numeric_limits<double>::infinity();
    double highest = 0;
    for (const Line& line : lines) {
      const int index = static_cast<int>(chart.series.size());
      ChartSeries series{line.name, {}, index, index, {}};
      for (double r : reductions) {
        plan::RateComparison c = base;
        c.reduction = r;
        const std::optional<double> soaks = line.soaks(c);
        if (!soaks) continue;
        series.points.push_back({r * 100, *soaks, {}, {}});
        lowest = std::min(lowest, *soaks);
        highest = std::max(highest, *soaks);
        if (std::find(planned.begin(), planned.end(), r) != planned.end() &&
            line.test == plan::PlannedTest(s)) {
          series.marks.push_back(series.points.back());
        }
      }
      chart.series.push_back(std::move(series));
    }
    chart.y_log = highest > 10 * lowest;
    charts.push_back(std::move(chart));
  }
  return charts;
}

std::vector<Chart> PowerCharts(const std::optional<ResultsTable>& table,
                               const plan::TrialPlan& plan) {
  const plan::PlanSettings& s = plan.settings;
  std::vector<Chart> charts;
  if (plan::SimulatesCatches(s)) return charts;
  const plan::RateTest test = plan::PlannedTest(s);
  constexpr size_t kMostSeries = 8;  // the palette's colours
  for (const std::optional<int64_t>& combination : ChartGroups(table, plan)) {
    std::vector<const plan::PlanRow*> rows;
    int64_t widest = 0;
    size_t left_out = 0;
    for (const plan::PlanRow& row : plan.rows) {
      if (!InGroup(row, combination) || !row.soaks || row.alpha != s.alpha.front() ||
          row.power != s.power.front()) {
        continue;
      }
      if (rows.size() == kMostSeries) {
        ++left_out;
        continue;
      }
      rows.push_back(&row);
      widest = std::max(widest, row.soaks->control_soaks);
    }
    if (rows.empty()) continue;

    Chart chart;
    chart.file_stem =
        combination ? "power_vs_soaks_c" + std::to_string(*combination) : "power_vs_soaks";
    chart.title = "Power against net soaks per arm";
    chart.subtitle =
        GroupName(table, combination, *rows.front()) + "\n" + CountModelNote(s, *rows.front());
    if (left_out > 0) {
      chart.subtitle += "; " + std::to_string(left_out) +
                        " more densities and reductions in "
                        "plan.csv";
    }
    SetSoaksAxes(chart, s, "power (chance of detecting the reduction)", s.power.front(),
                 "target power");
    const double x_max = 1.5 * static_cast<double>(widest);
    constexpr int kSteps = 120;
    for (const plan::PlanRow* row : rows) {
      ChartSeries series;
      series.name = ReadableText(row->reduction * 100) + kNoBreak + "% fewer" +
                    (combination ? " at " + ReadableText(row->density) + kNoBreak + "per km²"
                                 : std::string()) +
                    ": " + std::to_string(row->soaks->control_soaks) + kNoBreak + "soaks, power " +
                    ReadableText(row->soaks->power);
      series.colour = static_cast<int>(chart.series.size());
      series.dash = static_cast<int>(chart.series.size());
      series.marks.push_back(
          {static_cast<double>(row->soaks->control_soaks), row->soaks->power, {}, {}});
      const plan::RateComparison c{row->per_soak.value, row->reduction, row->treatment_exposure,
                                   s.allocation,        row->alpha,     row->power};
      for (int i = 1; i <= kSteps; ++i) {
        const auto soaks = static_cast<int64_t>(std::ceil(x_max * i / kSteps));
        const plan::ArmsAndMeans arms = plan::ArmsAtSize(c, soaks, row->dispersion);
        if (!plan::ExactlySummable(test, arms)) break;
        series.points.push_back(
            {static_cast<double>(soaks), plan::ExactPower(test, arms, c.alpha).power, {}, {}});
      }
      chart.series.push_back(std::move(series));
    }
    charts.push_back(std::move(chart));
  }
  return charts;
}

std::vector<Chart> AssuranceCharts(const std::optional<ResultsTable>& table,
                                   const plan::TrialPlan& plan) {
  const plan::PlanSettings& s = plan.settings;
  std::vector<Chart> charts;
  if (plan::SimulatesCatches(s)) return charts;
  const plan::RateTest test = plan::PlannedTest(s);
  constexpr size_t kMostRows = 2;  // three lines each, within the palette's eight colours
  for (const std::optional<int64_t>& combination : ChartGroups(table, plan)) {
    std::vector<const plan::PlanRow*> rows;
    double widest = 0;
    for (const plan::PlanRow& row : plan.rows) {
      // A row sized at its reduction, or (the study's reduction none or a rise) assured only.
      if (!InGroup(row, combination) || !row.assurance || !(row.soaks || row.assurance->assured) ||
          row.alpha != s.alpha.front() || row.power != s.power.front() ||
          rows.size() == kMostRows) {
        continue;
      }
      rows.push_back(&row);
      if (row.soaks) widest = std::max(widest, static_cast<double>(row.soaks->control_soaks));
      if (row.assurance->assured) {
        widest = std::max(widest, static_cast<double>(row.assurance->assured->control_soaks));
      }
    }
    if (rows.empty()) continue;
    Chart chart;
    chart.file_stem =
        combination ? "assurance_vs_soaks_c" + std::to_string(*combination) : "assurance_vs_soaks";
    chart.title = "Assurance against net soaks per arm";
    chart.subtitle = GroupName(table, combination, *rows.front()) +
                     (plan.uncertain_columns.empty() ? std::string()
                                                     : ", averaged over " + plan::DrawsText(plan)) +
                     "\n" + CountModelNote(s, *rows.front());
    SetSoaksAxes(chart, s, "assurance, power and chance", s.assurance, "target assurance");
    constexpr int kSteps = 40;
    int colour = -1;
    for (const plan::PlanRow* row : rows) {
      ++colour;
      const std::string what =
          ReadableText(row->reduction * 100) + kNoBreak + "% fewer" +
          (combination ? " at " + ReadableText(row->density) + kNoBreak + "per km²"
                       : std::string());
      ChartSeries expected{what + ": assurance (expected power)", {}, colour, 0, {}};
      ChartSeries point{what + ": power at the estimates", {}, colour, 1, {}};
      ChartSeries chance{what + ": chance of power " + ReadableText(row->power), {}, colour, 2, {}};
      const plan::RateComparison c{row->per_soak.value, row->reduction, row->treatment_exposure,
                                   s.allocation,        row->alpha,     row->power};
      const plan::Scenarios scenarios = plan::ScenariosOf(row->assurance->draws);
      plan::ExactPowers powers(test, c.treatment_exposure, row->dispersion, c.alpha);
      for (int i = 1; i <= kSteps; ++i) {
        const auto soaks = static_cast<int64_t>(std::ceil(1.3 * widest * i / kSteps));
        const plan::ArmsAndMeans arms = plan::ArmsAtSize(c, soaks, row->dispersion);
        if ((row->soaks && !plan::ExactlySummable(test, arms)) ||
            !plan::ExactlySummableOver(test, c, row->dispersion, soaks, scenarios)) {
          break;
        }
        const plan::ExpectedPower at =
            plan::ExactExpectedPower(powers, c, row->dispersion, soaks, scenarios);
        const auto x = static_cast<double>(soaks);
        expected.points.push_back({x, at.expected, {}, {}});
        chance.points.push_back({x, at.chance_reaches.value_or(0), {}, {}});
        if (row->soaks) point.points.push_back({x, powers.At(arms).power, {}, {}});
      }
      if (row->soaks) {
        point.marks.push_back(
            {static_cast<double>(row->soaks->control_soaks), row->soaks->power, {}, {}});
      }
      if (row->assurance->assured) {
        expected.marks.push_back({static_cast<double>(row->assurance->assured->control_soaks),
                                  row->assurance->assured->power,
                                  {},
                                  {}});
        expected.name += " " + ReadableText(row->assurance->assured->power) + " at " +
                         std::to_string(row->assurance->assured->control_soaks) + kNoBreak +
                         "soaks";
      }
      for (ChartSeries* series : {&expected, &point, &chance}) {
        if (!series->points.empty()) chart.series.push_back(std::move(*series));
      }
    }
    charts.push_back(std::move(chart));
  }
  return charts;
}

std::vector<Chart> PlanCharts(const std::optional<ResultsTable>& table,
                              const plan::TrialPlan& plan) {
  std::vector<Chart> charts;
  if (table) {
    charts = StudyCharts(*table);
    charts.push_back(ExpectedCatchChart(*table, plan));
  }
  for (std::vector<Chart> more :
       {SoaksCharts(table, plan), PowerCharts(table, plan), AssuranceCharts(table, plan)})
    std::move(more.begin(), more.end(), std::back_inserter(charts));
  return charts;
}

}  // namespace zelmora::plots
