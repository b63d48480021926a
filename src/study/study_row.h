// One combination's result, and its line in results.csv.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/combination_result.h"

namespace zelmora {

// The header of results.csv: every column named with its unit.
inline constexpr std::string_view kStudyResultsHeader =
    "combination,algorithm,speed_m_per_s,turn_interval_s,bias_direction_deg,turn_percent,"
    "risk_intervals,safe_intervals,net_length_m,soak_hours,swim_count,travel_m,arena_km2,"
    "density_per_km2,trials,caught,caught_percent,caught_percent_low95,caught_percent_high95,"
    "catch_area_km2,catch_area_low95_km2,catch_area_high95_km2,straight_track_percent";

struct StudyRow {
  int64_t combination = 0;  // its place in the grid, from 1
  CombinationResult result;
};

// The arena's area in square kilometres, as the density one animal stands for divides it.
double ArenaSquareKilometres(const CombinationResult& c);

// The share of animals a straight track catches, where a closed form exists: a turn percentage
// of 0 under ahead bias (a random heading kept for the whole soak), Risk / (Risk + Safe) ×
// 2 L T / (π A); under directional bias (the bias heading θ throughout), Risk / (Risk + Safe) ×
// L T |cos θ| / A; with L the net length, T the distance swum in the soak and A the arena's
// area. Nothing for the random algorithm, any turning, or a dive cycle with a negative part.
std::optional<double> StraightTrackShare(const CombinationResult& c);

// The row's line in results.csv, without line end: the values as used, reals as the shortest
// text that reads back as the same value, with "." as decimal separator. result.trials must
// be positive.
std::string StudyRowLine(const StudyRow& row);

}  // namespace zelmora
