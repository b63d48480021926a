// The options of a trial plan, each listed once: its key in a study file's [plan] table, its
// command-line option, its help, and the settings field it sets. Every front end reads plan
// settings from texts through this table.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plan/plan_settings.h"

namespace zelmora::plan {

struct PlanOption {
  std::string_view key;         // in a [plan] table: "catch_probability"
  std::string_view option;      // on the command line: "--catch-probability"
  std::string_view value_name;  // in the help: "Q"
  std::string_view help;        // what it is, its range and default
  bool list;                    // takes a list of values (a,b,c on the command line)
  bool required;                // must be given
  // Reads texts (one unless list) into its field of settings. Raises InputError naming the
  // option for a text that is not a number of the field's kind.
  void (*read)(PlanSettings& settings, const std::vector<std::string>& texts,
               std::string_view option);
};

extern const std::array<PlanOption, 14> kPlanOptions;

// The settings of texts by key (kPlanOptions' keys), each with its value's text, or the texts
// of a list; the defaults of PlanSettings for keys not given. Raises InputError for a key that
// is no option ("<key>: not a key of a plan"), several values for a single one ("<key>: one
// value, not a list") or a text that is not a number ("--alpha: \"x\" is not a number"). Checks
// nothing else (ValidatePlanSettings does).
[[nodiscard]] PlanSettings PlanSettingsOf(
    const std::map<std::string, std::vector<std::string>>& texts_by_key);

}  // namespace zelmora::plan
