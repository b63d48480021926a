// The results file of a study (results.csv) as the planning reads it: one row per parameter
// combination, in grid order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/results_schema.h"
#include "support/file_system.h"

namespace zelmora::plan {

// The pingered arm of a combination with pingers: the same animals swum past the net with its
// pingers, so that its catches pair with the control's.
struct TreatmentArm {
  int64_t caught = 0;       // by the pingered net, of the row's trials
  int64_t caught_both = 0;  // by both nets
  double catch_area_km2 = 0;
  double catch_area_low95_km2 = 0;
  double catch_area_high95_km2 = 0;
  // 1 − caught / the control's, with the 95 % score interval of the paired ratio
  // (study/paired_reduction.h); none when the control caught nothing.
  std::optional<double> reduction;
  std::optional<double> reduction_low95;
  std::optional<double> reduction_high95;
  double responded_percent = 0;
};

// One combination's parameters as used and its outcome.
struct ResultRow {
  int64_t combination = 0;  // 1-based index in the grid
  std::string algorithm;    // "random", "ahead" or "directional"
  double speed_m_per_s = 0;
  double turn_interval_s = 0;
  double bias_direction_deg = 0;
  double turn_percent = 0;
  int64_t risk_intervals = 0;
  int64_t safe_intervals = 0;
  double net_length_m = 0;
  double soak_hours = 0;
  int64_t swim_count = 0;
  double travel_m = 0;
  double arena_km2 = 0;
  double density_per_km2 = 0;
  int64_t trials = 0;
  int64_t caught = 0;
  double caught_percent = 0;
  double caught_percent_low95 = 0;
  double caught_percent_high95 = 0;
  // Expected animals caught per net soak at one animal per km², with its 95 % interval.
  double catch_area_km2 = 0;
  double catch_area_low95_km2 = 0;
  double catch_area_high95_km2 = 0;
  std::optional<double> straight_track_percent;
  // The study's fingerprint (StudyFingerprint); empty in a file of format 2, which has none.
  std::string study_fingerprint;
  // The row's texts of ParameterColumns(), in their order; "" where the file has no such column
  // or the row leaves it empty (the pingers' of a combination without pingers).
  std::vector<std::string> parameter_texts;
  // The pingered arm; none in a file without the pingers' columns or a combination without
  // pingers.
  std::optional<TreatmentArm> treatment;
};

// The columns of results.csv that a study's grid or its draws set: the settings window's
// parameters and the pingers' and the animals' response's (not the combination, nor what is
// derived from the parameters or counted).
[[nodiscard]] const std::vector<ResultsColumn>& ParameterColumns();

struct ResultsTable {
  std::vector<ResultRow> rows;  // in combination order
  // The parameters the study drew (its uncertain ones), by their results.csv column names
  // ("response_level50_db"): rows that agree in every other parameter column are draws of one
  // point. Empty for a study without draws; not read from results.csv (the study's record
  // holds it).
  std::vector<std::string> uncertain_columns;

  // The row of a 1-based combination index, or nullptr when the table has none. Rows must be
  // in combination order (as ParseResultsTable gives them); takes logarithmic time.
  const ResultRow* Find(int64_t combination) const;
};

// A point of the study and its draws: the rows that agree in every parameter column but the
// table's uncertain_columns, in combination order.
using PointDraws = std::vector<const ResultRow*>;

// The table's points in the order of their first combination; every row its own point when the
// table has no uncertain columns. The rows point into table.rows. Raises InputError for an
// uncertain column that is not one of ParameterColumns().
[[nodiscard]] std::vector<PointDraws> PointsOf(const ResultsTable& table);

// Reads the text of a results file, its rows put in combination order, in time linear in its
// length (but for the sorting of a file out of order); a file saved with CR LF line ends or a
// byte order mark reads the same. Raises InputError, naming `source` (the file, for the
// message), when the first line lacks a column of the results schema (study/results_schema.h;
// columns are found by name, others are ignored), when there is no row, or when a row has the
// wrong number of fields, a field that is not a number of its kind, an unknown algorithm, or
// figures that contradict each other: caught beyond trials, an interval not around its
// estimate, a caught_percent that is not 100 × caught / trials (to the nearest animal), an
// interval or a catch area more than 0.5 % (three significant digits) from what caught of
// trials in the arena gives, treatment figures that are not those its counts give (the
// pingered arm's catch area and interval, the paired reduction and its interval), or the
// pingered arm's counts beyond the trials or the control's.
[[nodiscard]] ResultsTable ParseResultsTable(std::string_view text, const std::string& source);

// Reads the results file at path as ParseResultsTable does; raises InputError as well, with
// the reason, when there is none ("cannot read the results file <path>: no such file"), it is
// not a regular file (FileSystem::Read) or it cannot be read.
[[nodiscard]] ResultsTable ReadResultsTable(FileSystem& files, const std::filesystem::path& path);

}  // namespace zelmora::plan
