#include "plan/results_table.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "plan/input_error.h"

namespace zelmora::plan {
namespace {

constexpr size_t kFieldCount = 23;

std::vector<std::string_view> Split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t comma = line.find(separator); comma != std::string_view::npos;
       comma = line.find(separator, start)) {
    parts.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  parts.push_back(line.substr(start));
  return parts;
}

// Reads the fields of one data line, naming the file, line and column in every refusal.
class RowReader {
 public:
  RowReader(const std::string& source, size_t line_number, std::string_view line)
      : source_(source), line_number_(line_number), fields_(Split(line, ',')) {
    if (fields_.size() != kFieldCount) {
      Refuse("has " + std::to_string(fields_.size()) + " fields, not " +
             std::to_string(kFieldCount));
    }
  }

  double Real(size_t column) const {
    const std::string_view text = fields_[column];
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
      RefuseField(column, "is not a number");
    }
    return value;
  }

  std::optional<double> OptionalReal(size_t column) const {
    if (fields_[column].empty()) return std::nullopt;
    return Real(column);
  }

  int64_t Count(size_t column) const {
    const std::string_view text = fields_[column];
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
      RefuseField(column, "is not a whole number of 0 or more");
    }
    return value;
  }

  std::string Text(size_t column) const { return std::string(fields_[column]); }

  [[noreturn]] void RefuseField(size_t column, const std::string& reason) const {
    Refuse(std::string(HeaderName(column)) + " \"" + std::string(fields_[column]) + "\" " + reason);
  }

  [[noreturn]] void Refuse(const std::string& reason) const {
    throw InputError(source_ + " line " + std::to_string(line_number_) + ": " + reason);
  }

 private:
  static std::string_view HeaderName(size_t column) { return Split(kResultsHeader, ',')[column]; }

  const std::string& source_;
  size_t line_number_;
  std::vector<std::string_view> fields_;
};

bool Around(double low, double estimate, double high) {
  return low <= estimate && estimate <= high;
}

ResultRow ReadRow(const RowReader& in) {
  ResultRow row;
  row.combination = in.Count(0);
  row.algorithm = in.Text(1);
  if (row.algorithm != "random" && row.algorithm != "ahead" && row.algorithm != "directional") {
    in.RefuseField(1, "is not random, ahead or directional");
  }
  row.speed_m_per_s = in.Real(2);
  row.turn_interval_s = in.Real(3);
  row.bias_direction_deg = in.Real(4);
  row.turn_percent = in.Real(5);
  row.risk_intervals = in.Count(6);
  row.safe_intervals = in.Count(7);
  row.net_length_m = in.Real(8);
  row.soak_hours = in.Real(9);
  row.swim_count = in.Count(10);
  row.travel_m = in.Real(11);
  row.arena_km2 = in.Real(12);
  row.density_per_km2 = in.Real(13);
  row.trials = in.Count(14);
  row.caught = in.Count(15);
  row.caught_percent = in.Real(16);
  row.caught_percent_low95 = in.Real(17);
  row.caught_percent_high95 = in.Real(18);
  row.catch_area_km2 = in.Real(19);
  row.catch_area_low95_km2 = in.Real(20);
  row.catch_area_high95_km2 = in.Real(21);
  row.straight_track_percent = in.OptionalReal(22);

  if (row.combination < 1) in.RefuseField(0, "is not a combination index of 1 or more");
  if (row.trials < 1) in.RefuseField(14, "is not 1 or more");
  if (row.caught > row.trials) in.RefuseField(15, "is more than the trials");
  if (!(row.arena_km2 > 0)) in.RefuseField(12, "is not more than 0");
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
  return row;
}

}  // namespace

const ResultRow* ResultsTable::Find(int64_t combination) const {
  for (const ResultRow& row : rows) {
    if (row.combination == combination) return &row;
  }
  return nullptr;
}

ResultsTable ParseResultsTable(std::string_view text, const std::string& source) {
  const size_t header_end = text.find('\n');
  if (text.substr(0, header_end) != kResultsHeader) {
    throw InputError(source +
                     " is not a results file of a study: its first line is not the results "
                     "header (combination,algorithm,speed_m_per_s,...)");
  }
  ResultsTable table;
  size_t line_number = 1;
  for (size_t start = header_end == std::string_view::npos ? text.size() : header_end + 1;
       start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++line_number;
    const RowReader reader(source, line_number, text.substr(start, end - start));
    table.rows.push_back(ReadRow(reader));
    if (table.Find(table.rows.back().combination) != &table.rows.back()) {
      reader.RefuseField(0, "repeats an earlier combination");
    }
    start = end + 1;
  }
  if (table.rows.empty()) throw InputError(source + " holds no combination");
  return table;
}

ResultsTable ReadResultsTable(const std::filesystem::path& path) {
  std::error_code ignored;
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path, ignored)) {
    throw InputError("cannot read the results file " + path.string());
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseResultsTable(text.str(), path.string());
}

}  // namespace zelmora::plan
