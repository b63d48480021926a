// A study defined in a TOML file, and the same keys given one by one (on a command line).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "study/study_definition.h"
#include "support/file_system.h"

namespace zelmora {

// The keys a study file takes, each once, at its top level:
//   seed                  whole number 0 … 2^64 - 1 (as a string beyond 2^63 - 1)
//   algorithm             "random", "ahead" or "directional", or a list of them
//   speed, turn_interval, bias_direction, turn_percent, risk, safe, net_length, soak_hours:
//                         a number; a list of numbers; a table { from = …, to = …, step = … };
//                         or a string with a value, a list "a,b,c" or a range "from:to:step"
//   pinger_spacing, pinger_failure, source_level, frequency, spreading, site_sd,
//   response_level50, response_width, responding_share, flee_speed_factor, dive_factor:
//                         as the parameters above, each value within its range
//                         (kDeterrentParameters)
//   pinger_positions      a layout: a list of numbers; several: a list of such lists; or a
//                         string "a,b,c;d,e"
//   trials                animals per combination (fixed)
//   half_width            precision target: half-width of the 95 % interval, percentage points
//   relative_half_width   precision target: half-width as a share of % caught
//   max_trials            the cap under a precision target
//   block                 trials per block
// and a table [plan] of the plan command's options (density = [0.5, 1], reduction = 0.75, …),
// kept as texts for the planning to read; and a table [uncertain] of draws = N and, for each
// real-valued parameter given no values, a table { distribution = "uniform", low = …, high = … }
// (uncertain_parameters.h).
//
// Raises InputError naming the file, the line and the key for anything else: no such file
// or not a regular one (FileSystem::Read), a byte outside ASCII other than in a string or a
// comment, a key it does not know (suggesting the nearest), a value of the wrong type, an empty
// list, a value that is not a number or lies beyond the range of numbers, a range with a step
// of 0 or one that leads away from its end, a trial budget that does not hold together
// (CheckTrialBudget), a deterrent value outside its range, an [uncertain] table that
// UncertainTableOf refuses, a key given both values and a distribution (naming both lines).
// Does not build the grid (StudyGrid
// checks the combinations, and that deterrent keys come with a layout).
[[nodiscard]] StudyDefinition ReadStudyFile(FileSystem& files, const std::filesystem::path& path);

// A study file's text that ReadStudyFile reads back as definition (the same StudyIdentity and
// planning): every parameter's values as a list of their texts, the algorithms by name, the
// seed, the trial budget (trials, or the precision target and max_trials; block), the [plan]
// table, each text of which must be a number (a text that is not is left out), and the
// [uncertain] table (its parameters' values left out).
[[nodiscard]] std::string StudyFileText(const StudyDefinition& definition);

// Sets one key of definition from its text as a command line gives it (the string forms of the
// file's keys). Raises InputError with a message that names no place, also for a key that
// definition's [uncertain] table draws.
void SetStudyKey(StudyDefinition& definition, std::string_view key, std::string_view text);

// Raises InputError unless the budget holds together: trials, block and cap from 1 to
// kMostTrials, finite targets of 0 or more, a relative target of at most 1, and not a fixed
// count beside a target (given_trials: whether the count was set explicitly).
void CheckTrialBudget(const TrialBudget& budget, bool given_trials);

}  // namespace zelmora
