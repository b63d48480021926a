#include "plan/results_table.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>

#include "model/turn_algorithms.h"
#include "plan/input_error.h"
#include "study/catch_interval.h"
#include "study/paired_reduction.h"
#include "study/results_schema.h"
#include "support/failure.h"
#include "support/number_text.h"
#include "support/text_split.h"

namespace zelmora::plan {
namespace {

using C = ResultsColumn;

// Reads the fields of one data line, naming the file, line and column in every refusal.
class RowReader {
 public:
  RowReader(const ResultsLayout& layout, const std::string& source, size_t line_number,
            std::string_view line)
      : layout_(layout), source_(source), line_number_(line_number), fields_(SplitText(line, ',')) {
    if (fields_.size() != layout.FieldCount()) {
      Refuse("has " + std::to_string(fields_.size()) + " fields, not " +
             std::to_string(layout.FieldCount()));
    }
  }

  double Real(C column) const {
    const std::optional<double> value = ParseNumber<double>(Field(column));
    if (!value) RefuseField(column, "is not a number");
    return *value;
  }

  std::optional<double> OptionalReal(C column) const {
    if (Field(column).empty()) return std::nullopt;
    return Real(column);
  }

  int64_t Count(C column) const {
    const std::optional<int64_t> value = ParseNumber<int64_t>(Field(column));
    if (!value || *value < 0) RefuseField(column, "is not a whole number of 0 or more");
    return *value;
  }

  std::string Text(C column) const { return std::string(Field(column)); }

  // Whether the file has the column and this row leaves it empty.
  bool Empty(C column) const { return !layout_.Has(column) || Field(column).empty(); }

  // The column's text, or "" in a file without it.
  std::string OptionalText(C column) const {
    return layout_.Has(column) ? std::string(Field(column)) : std::string();
  }

  [[noreturn]] void RefuseField(C column, const std::string& reason) const {
    Refuse(std::string(NameOf(column)) + " \"" + std::string(Field(column)) + "\" " + reason);
  }

  [[noreturn]] void Refuse(const std::string& reason) const {
    throw InputError(source_ + " line " + std::to_string(line_number_) + ": " + reason);
  }

 private:
  std::string_view Field(C column) const { return fields_[layout_.PlaceOf(column)]; }

  const ResultsLayout& layout_;
  const std::string& source_;
  size_t line_number_;
  std::vector<std::string_view> fields_;
};

bool Around(double low, double estimate, double high) {
  return low <= estimate && estimate <= high;
}

// Whether a figure as the file holds it is the one computed, to three significant digits (a
// file rounded by a spreadsheet reads; an edited figure does not).
bool Matches(double held, double computed) {
  return std::fabs(held - computed) <= 0.005 * std::fabs(computed) + 1e-12;
}

// Refuses a row whose figures are not those its caught and trials give: what an edit of one
// figure and not the others leaves.
void CheckFigures(const RowReader& in, const ResultRow& row) {
  const double trials = static_cast<double>(row.trials);
  if (std::fabs(row.caught_percent * trials / 100 - static_cast<double>(row.caught)) >= 0.5) {
    in.RefuseField(C::kCaughtPercent,
                   "is not 100 × caught / trials (" +
                       ShortestText(100 * static_cast<double>(row.caught) / trials) + ")");
  }
  const ShareInterval share = WilsonInterval(row.caught, row.trials);
  const struct {
    C column;
    double held, computed;
  } figures[] = {
      {C::kCaughtPercentLow, row.caught_percent_low95, share.low * 100},
      {C::kCaughtPercentHigh, row.caught_percent_high95, share.high * 100},
      {C::kCatchArea, row.catch_area_km2, share.share * row.arena_km2},
      {C::kCatchAreaLow, row.catch_area_low95_km2, share.low * row.arena_km2},
      {C::kCatchAreaHigh, row.catch_area_high95_km2, share.high * row.arena_km2},
  };
  for (const auto& figure : figures) {
    if (!Matches(figure.held, figure.computed)) {
      in.RefuseField(figure.column, "is not what " + std::to_string(row.caught) + " caught of " +
                                        std::to_string(row.trials) + " trials gives (" +
                                        ShortestText(figure.computed) + ")");
    }
  }
}

// The pingered arm of a row with pingers, checked against the row's control and its counts.
TreatmentArm ReadTreatment(const RowReader& in, const ResultRow& row) {
  TreatmentArm t;
  t.caught = in.Count(C::kTreatmentCaught);
  t.caught_both = in.Count(C::kCaughtBoth);
  t.catch_area_km2 = in.Real(C::kTreatmentCatchArea);
  t.catch_area_low95_km2 = in.Real(C::kTreatmentCatchAreaLow);
  t.catch_area_high95_km2 = in.Real(C::kTreatmentCatchAreaHigh);
  t.reduction = in.OptionalReal(C::kReduction);
  t.reduction_low95 = in.OptionalReal(C::kReductionLow);
  t.reduction_high95 = in.OptionalReal(C::kReductionHigh);
  t.responded_percent = in.Real(C::kRespondedPercent);
  if (t.caught > row.trials) in.RefuseField(C::kTreatmentCaught, "is more than the trials");
  if (t.caught_both > std::min(t.caught, row.caught)) {
    in.RefuseField(C::kCaughtBoth, "is more than either arm caught");
  }
  if (!(t.responded_percent >= 0 && t.responded_percent <= 100)) {
    in.RefuseField(C::kRespondedPercent, "is not from 0 to 100");
  }
  const ShareInterval share = WilsonInterval(t.caught, row.trials);
  const std::optional<ReductionInterval> paired =
      PairedReduction(row.trials, row.caught, t.caught, t.caught_both);
  const auto what = [&](double computed) {
    return "is not what " + std::to_string(t.caught) + " caught with pingers of " +
           std::to_string(row.trials) + " trials, " + std::to_string(t.caught_both) +
           " of them by both nets, gives (" + ShortestText(computed) + ")";
  };
  const struct {
    C column;
    double held, computed;
  } areas[] = {
      {C::kTreatmentCatchArea, t.catch_area_km2, share.share * row.arena_km2},
      {C::kTreatmentCatchAreaLow, t.catch_area_low95_km2, share.low * row.arena_km2},
      {C::kTreatmentCatchAreaHigh, t.catch_area_high95_km2, share.high * row.arena_km2},
  };
  for (const auto& area : areas) {
    if (!Matches(area.held, area.computed)) in.RefuseField(area.column, what(area.computed));
  }
  const std::optional<double>* held[] = {&t.reduction, &t.reduction_low95, &t.reduction_high95};
  const C columns[] = {C::kReduction, C::kReductionLow, C::kReductionHigh};
  for (size_t i = 0; i < 3; ++i) {
    if (!paired) {
      if (held[i]->has_value()) {
        in.RefuseField(columns[i], "is given, but the control caught nothing: there is no ratio");
      }
      continue;
    }
    const double computed = i == 0 ? paired->reduction : i == 1 ? paired->low : paired->high;
    // Compared as the ratio 1 − r, which is never near 0 where r is.
    if (!held[i]->has_value() || !Matches(1 - **held[i], 1 - computed)) {
      in.RefuseField(columns[i], what(computed));
    }
  }
  return t;
}

ResultRow ReadRow(const RowReader& in) {
  ResultRow row;
  row.combination = in.Count(C::kCombination);
  row.algorithm = in.Text(C::kAlgorithm);
  if (!AlgorithmByName(row.algorithm))
    in.RefuseField(C::kAlgorithm, "is not " + AlgorithmNameList());
  row.speed_m_per_s = in.Real(C::kSpeed);
  row.turn_interval_s = in.Real(C::kTurnInterval);
  row.bias_direction_deg = in.Real(C::kBiasDirection);
  row.turn_percent = in.Real(C::kTurnPercent);
  row.risk_intervals = in.Count(C::kRisk);
  row.safe_intervals = in.Count(C::kSafe);
  row.net_length_m = in.Real(C::kNetLength);
  row.soak_hours = in.Real(C::kSoakHours);
  row.swim_count = in.Count(C::kSwimCount);
  row.travel_m = in.Real(C::kTravel);
  row.arena_km2 = in.Real(C::kArena);
  row.density_per_km2 = in.Real(C::kDensity);
  row.trials = in.Count(C::kTrials);
  row.caught = in.Count(C::kCaught);
  row.caught_percent = in.Real(C::kCaughtPercent);
  row.caught_percent_low95 = in.Real(C::kCaughtPercentLow);
  row.caught_percent_high95 = in.Real(C::kCaughtPercentHigh);
  row.catch_area_km2 = in.Real(C::kCatchArea);
  row.catch_area_low95_km2 = in.Real(C::kCatchAreaLow);
  row.catch_area_high95_km2 = in.Real(C::kCatchAreaHigh);
  row.straight_track_percent = in.OptionalReal(C::kStraightTrackPercent);
  row.study_fingerprint = in.OptionalText(C::kStudyFingerprint);

  if (row.combination < 1)
    in.RefuseField(C::kCombination, "is not a combination index of 1 or more");
  if (row.trials < 1) in.RefuseField(C::kTrials, "is not 1 or more");
  if (row.caught > row.trials) in.RefuseField(C::kCaught, "is more than the trials");
  if (!(row.arena_km2 > 0)) in.RefuseField(C::kArena, "is not more than 0");
  if (!Around(0, row.caught_percent_low95, row.caught_percent) ||
      !Around(row.caught_percent, row.caught_percent_high95, 100)) {
    in.Refuse("caught_percent and its interval are not 0 <= low95 <= estimate <= high95 <= 100");
  }
  if (!Around(0, row.catch_area_low95_km2, row.catch_area_km2) ||
      !Around(row.catch_area_km2, row.catch_area_high95_km2, row.arena_km2)) {
    in.Refuse(
        "catch_area_km2 and its interval are not 0 <= low95 <= estimate <= high95 <= "
        "arena_km2");
  }
  CheckFigures(in, row);
  for (const C column : ParameterColumns()) {
    row.parameter_texts.push_back(in.Empty(column) ? std::string() : in.Text(column));
  }
  if (!in.Empty(C::kTreatmentCaught)) row.treatment = ReadTreatment(in, row);
  return row;
}

// The line of text from start to its line end (without "\r\n" or "\n"), and where the next
// begins.
std::pair<std::string_view, size_t> LineAt(std::string_view text, size_t start) {
  size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(start, end - start);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return {line, end + 1};
}

}  // namespace

const std::vector<ResultsColumn>& ParameterColumns() {
  static const std::vector<ResultsColumn> columns = [] {
    std::vector<ResultsColumn> all = {C::kAlgorithm,     C::kSpeed,       C::kTurnInterval,
                                      C::kBiasDirection, C::kTurnPercent, C::kRisk,
                                      C::kSafe,          C::kNetLength,   C::kSoakHours};
    for (const DeterrentParameterInfo& info : kDeterrentParameters)
      all.push_back(ColumnOf(info.parameter));
    return all;
  }();
  return columns;
}

std::vector<PointDraws> PointsOf(const ResultsTable& table) {
  const std::vector<ResultsColumn>& columns = ParameterColumns();
  std::vector<bool> drawn(columns.size(), false);
  for (const std::string& name : table.uncertain_columns) {
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [&](ResultsColumn c) { return NameOf(c) == name; });
    if (found == columns.end()) {
      throw InputError("the uncertain parameter \"" + name +
                       "\" is not a parameter column of the results");
    }
    drawn[static_cast<size_t>(found - columns.begin())] = true;
  }
  std::vector<PointDraws> points;
  if (table.uncertain_columns.empty()) {
    for (const ResultRow& row : table.rows) points.push_back({&row});
    return points;
  }
  std::map<std::vector<std::string>, size_t> point_of_key;
  for (const ResultRow& row : table.rows) {
    std::vector<std::string> key;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (!drawn[i]) key.push_back(i < row.parameter_texts.size() ? row.parameter_texts[i] : "");
    }
    const auto [at, added] = point_of_key.emplace(std::move(key), points.size());
    if (added) points.emplace_back();
    points[at->second].push_back(&row);
  }
  return points;
}

const ResultRow* ResultsTable::Find(int64_t combination) const {
  const auto found = std::lower_bound(
      rows.begin(), rows.end(), combination,
      [](const ResultRow& row, int64_t wanted) { return row.combination < wanted; });
  return found != rows.end() && found->combination == combination ? &*found : nullptr;
}

ResultsTable ParseResultsTable(std::string_view text, const std::string& source) {
  text = WithoutByteOrderMark(text);
  const auto [header, rows_start] = LineAt(text, 0);
  const std::optional<ResultsLayout> layout = ResultsLayout::Of(header);
  if (!layout) {
    throw InputError(source +
                     " is not a results file of a study: its first line is not the results "
                     "header (combination,algorithm,speed_m_per_s,...)");
  }
  ResultsTable table;
  std::unordered_set<int64_t> seen;
  size_t line_number = 1;
  for (size_t start = rows_start; start < text.size();) {
    const auto [line, next] = LineAt(text, start);
    ++line_number;
    const RowReader reader(*layout, source, line_number, line);
    table.rows.push_back(ReadRow(reader));
    if (!seen.insert(table.rows.back().combination).second) {
      reader.RefuseField(C::kCombination, "repeats an earlier combination");
    }
    start = next;
  }
  if (table.rows.empty()) throw InputError(source + " holds no combination");
  const auto by_combination = [](const ResultRow& a, const ResultRow& b) {
    return a.combination < b.combination;
  };
  if (!std::is_sorted(table.rows.begin(), table.rows.end(), by_combination))
    std::sort(table.rows.begin(), table.rows.end(), by_combination);
  return table;
}

ResultsTable ReadResultsTable(FileSystem& files, const std::filesystem::path& path) {
  std::optional<std::string> text;
  try {
    text = files.Read(path);
  } catch (const Failure& failure) {
    throw InputError(std::string("cannot read the results file ") + failure.what());
  }
  if (!text) throw InputError("cannot read the results file " + path.string() + ": no such file");
  return ParseResultsTable(*text, path.string());
}

}  // namespace zelmora::plan
