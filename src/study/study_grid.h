// The combinations of a study: every value of every parameter with every other, in a fixed
// order, each derived as a sweep's soak step derives its arena.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/deterrent_params.h"
#include "model/sim_params.h"
#include "study/study_definition.h"

namespace zelmora {

// The most combinations a study may hold.
inline constexpr int64_t kMostCombinations = 1'000'000;

struct Combination {
  int64_t index = 0;  // place in the grid, from 1
  int32_t algorithm = TurnAheadBias;
  SimParams params;  // as used: the field rules applied, Travel and Density of its soak
  SoakStepValues step;
  // What identifies the combination's random streams: its algorithm and every parameter value
  // as used, and nothing else, so a row does not depend on the rest of the grid. The pingers
  // are not part of it: combinations that differ only in their pingers swim the same animals;
  // but drawn values of uncertain pingers' parameters are, so that each draw swims animals of
  // its own.
  uint64_t key = 0;
  int64_t draw = 0;  // the draw of the study's uncertain parameters, from 1; 0 without them
  // The pingers, for a study that has them: the layout for this net, each position within it.
  std::optional<DeterrentParams> deterrent;
};

class StudyGrid {
 public:
  // Takes each value's text through its settings field's rule (clamps included) and checks that
  // every combination can run. Raises InputError, naming the parameter and value, for a
  // value the rule refuses, a negative risk, safe or turn percentage (which results.csv cannot
  // hold), more than kMostCombinations combinations, a soak longer than a run
  // can count in seconds, a soak shorter than one turn interval, a dive cycle of no intervals
  // (risk + safe = 0) and an arena too wide to place an animal in; and, naming the key, a
  // deterrent key without a pinger layout, both layouts at once, a deterrent value outside its
  // range, a pinger beyond the net and more than kMostPingers pingers on a net; and for an
  // [uncertain] table that CheckUncertainTable refuses, or that gives a distribution to a key
  // that also has values (a list, or a value other than one), or to a pingers' key without a
  // layout. The combinations count the draws: grid points × draws.
  explicit StudyGrid(const StudyDefinition& definition);

  int64_t Size() const { return size_; }
  // Each value whose rule changed it (beyond rounding to a single), once, in the order of
  // kStudyParameters and of the values.
  [[nodiscard]] const std::vector<ValueChange>& Changes() const { return changes_; }
  // The combination at index, 1 … Size(): the algorithms outermost, then the parameters in the
  // order of kStudyParameters, then those of kDeterrentParameters, then the draws of the
  // uncertain parameters (each grid point with every draw, the same draws for every grid
  // point), the last varying fastest.
  [[nodiscard]] Combination At(int64_t index) const;

 private:
  Combination Derive(int64_t index) const;

  std::vector<int32_t> algorithms_;
  std::array<std::vector<SimParams>, kStudyParameters.size()> applied_;  // one field set each
  // The values of each deterrent parameter (the layout keys: "" where the other one is used);
  // all empty for a study without pingers.
  std::array<std::vector<std::string>, kDeterrentParameters.size()> deterrent_;
  int64_t size_ = 0;
  std::vector<ValueChange> changes_;
  // The uncertain parameters: by draw, the parameters as their field rules take the drawn values
  // (those of kStudyParameters), and the drawn values' texts in the table's order.
  int64_t draws_ = 0;
  std::vector<UncertainParameter> uncertain_;
  std::vector<SimParams> drawn_params_;
  std::vector<std::vector<std::string>> drawn_;
};

}  // namespace zelmora
