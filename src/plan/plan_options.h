// The options of a trial plan, each listed once: its key in a study file's [plan] table, its
// command-line option, its help, and the settings field it sets. Every front end reads plan
// settings from texts through this table.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan/plan_settings.h"

namespace zelmora::plan {

struct PlanOption {
  std::string_view key;         // in a [plan] table: "catch_probability"
  std::string_view option;      // on the command line: "--catch-probability"
  std::string_view value_name;  // in the help: "Q"
  std::string_view help;        // what it is, its range and default
  bool list;                    // takes a list of values (a,b,c on the command line)
  // Reads texts (one unless list) into its field of settings. Raises InputError naming the
  // option for a text that is not a number of the field's kind.
  void (*read)(PlanSettings& settings, const std::vector<std::string>& texts,
               std::string_view option);
};

inline constexpr size_t kPlanOptionCount = 34;
extern const std::array<PlanOption, kPlanOptionCount> kPlanOptions;

// The option of a key ("observed_soaks" → its entry), or nullptr for none.
[[nodiscard]] const PlanOption* FindPlanOption(std::string_view key);

// The names of the tests (--test) and of the vessel designs (--design), as the options and the
// plan's files write them: "conditional", "score", "wald", "nb-conditional", "quasi-poisson",
// "sign-flip"; "within", "between".
extern const std::array<std::pair<std::string_view, RateTest>, 6> kTestNames;
[[nodiscard]] std::string_view TestName(RateTest test);
[[nodiscard]] std::string_view DesignName(VesselDesign design);

// The settings of texts by key (kPlanOptions' keys), each with its value's text, or the texts
// of a list; the defaults of PlanSettings for keys not given (but no typed reductions where
// reduction_source is study). Raises InputError for a key that
// is no option ("<key>: not a key of a plan"), several values for a single one ("<key>: one
// value, not a list"), a text that is not a number ("--alpha: \"x\" is not a number"), not a
// choice ("--test: \"exact\" is not one of conditional, score, …") or not two values where a
// pair is ("--reduction-range: two values, its low and high end (got 3)"). Checks nothing else
// (ValidatePlanSettings does).
[[nodiscard]] PlanSettings PlanSettingsOf(
    const std::map<std::string, std::vector<std::string>>& texts_by_key);

}  // namespace zelmora::plan
