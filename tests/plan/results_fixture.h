// A small results file: three combinations of one net (1100 m, 24 h soaks, arena 100 km²), with
// no study_fingerprint (a table made by hand, of no study).
//   1 random:      59 of 1000 caught, catch area 5.9 km² (4.6 to 7.54)
//   2 ahead:        0 of  200 caught, catch area 0 (0 to 1.88)
//   3 directional: 25 of  200 caught, catch area 12.5 km² (8.6 to 17.8)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "study/catch_interval.h"
#include "study/paired_reduction.h"
#include "study/results_schema.h"
#include "support/number_text.h"

namespace zelmora::plan::testing {

inline const std::string kThreeRows =
    EarlierStudyResultsHeader() + "\n" +  // a results file of format 2, without pingers

    "1,random,1,60,45,0,4,1,1100,24,1440,58000,100,0.01,1000,59,5.9,4.6,7.54,5.9,4.6,7.54,\n"
    "2,ahead,1,60,45,20,4,1,1100,24,1440,58000,100,0.01,200,0,0,0,1.88,0,0,1.88,0.5\n"
    "3,directional,1,60,45,40,4,1,1100,24,1440,58000,100,0.01,200,25,12.5,8.6,17.8,12.5,8.6,"
    "17.8,\n";

// One row of a study with pingers: combination 1's net (arena 100 km², 1000 trials) with a
// pinger every 100 m, and the animals' median response level.
struct PingeredRow {
  int64_t control = 0;    // caught by the net without pingers
  int64_t treatment = 0;  // by the net with pingers
  int64_t both = 0;       // by both
  std::string level50 = "85";
};

// A results file of this format with one line per row (combinations 1, 2, …), every figure
// the one its counts give, as a study writes it.
inline std::string PingeredRowsText(const std::vector<PingeredRow>& rows) {
  using C = ResultsColumn;
  std::string text = StudyResultsHeader() + "\n";
  int64_t combination = 0;
  for (const PingeredRow& row : rows) {
    std::array<std::string, kResultsColumnNames.size()> fields;
    const auto set = [&fields](C column, std::string field) {
      fields[static_cast<size_t>(column)] = std::move(field);
    };
    const std::string plain[] = {std::to_string(++combination),
                                 "random",
                                 "1",
                                 "60",
                                 "45",
                                 "0",
                                 "4",
                                 "1",
                                 "1100",
                                 "24",
                                 "1440",
                                 "58000",
                                 "100",
                                 "0.01",
                                 "1000"};
    for (size_t i = 0; i < std::size(plain); ++i) fields[i] = plain[i];
    const ShareInterval control = WilsonInterval(row.control, 1000);
    set(C::kCaught, std::to_string(row.control));
    set(C::kCaughtPercent, ShortestText(100.0 * static_cast<double>(row.control) / 1000));
    set(C::kCaughtPercentLow, ShortestText(control.low * 100));
    set(C::kCaughtPercentHigh, ShortestText(control.high * 100));
    set(C::kCatchArea, ShortestText(control.share * 100));
    set(C::kCatchAreaLow, ShortestText(control.low * 100));
    set(C::kCatchAreaHigh, ShortestText(control.high * 100));
    const std::string pingers[] = {"100", "",          "0", "132", "10", "20",
                                   "0",   row.level50, "5", "1",   "1",  "1"};
    for (size_t i = 0; i < std::size(pingers); ++i) {
      fields[static_cast<size_t>(C::kPingers) + i] = pingers[i];
    }
    const ShareInterval treated = WilsonInterval(row.treatment, 1000);
    set(C::kTreatmentCaught, std::to_string(row.treatment));
    set(C::kCaughtBoth, std::to_string(row.both));
    set(C::kTreatmentCatchArea, ShortestText(treated.share * 100));
    set(C::kTreatmentCatchAreaLow, ShortestText(treated.low * 100));
    set(C::kTreatmentCatchAreaHigh, ShortestText(treated.high * 100));
    if (const auto r = PairedReduction(1000, row.control, row.treatment, row.both)) {
      set(C::kReduction, ShortestText(r->reduction));
      set(C::kReductionLow, ShortestText(r->low));
      set(C::kReductionHigh, ShortestText(r->high));
    }
    set(C::kRespondedPercent, "40");
    set(C::kClosestApproachControl, "120");
    set(C::kClosestApproachTreatment, "310");
    text += ResultsLine(fields) + "\n";
  }
  return text;
}

}  // namespace zelmora::plan::testing
