#include "study/study_file.h"

#include <toml++/toml.h>

#include <charconv>
#include <string>
#include <vector>

#include "study/study_input_error.h"
#include "study/value_list.h"

namespace zelmora {

namespace {

const StudyParameterInfo* ParameterOf(std::string_view key) {
  for (const StudyParameterInfo& info : kStudyParameters)
    if (info.key == key) return &info;
  return nullptr;
}

std::vector<int32_t> AlgorithmsOf(const std::vector<std::string>& names) {
  if (names.empty()) throw StudyInputError("an empty list");
  std::vector<int32_t> algorithms;
  for (const std::string& name : names) {
    const int32_t algorithm = AlgorithmByName(name);
    if (algorithm < 0) {
      throw StudyInputError("'" + name + "' is not an algorithm: random, ahead or directional");
    }
    algorithms.push_back(algorithm);
  }
  return algorithms;
}

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t next = text.find(',', at);
    std::string part(text.substr(at, next - at));
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    parts.push_back(part);
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

uint64_t SeedOf(std::string_view text) {
  uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (text.empty() || text.front() == '-' || text.front() == '+' || error != std::errc() ||
      end != text.data() + text.size()) {
    throw StudyInputError("a seed is a whole number from 0 to 18446744073709551615, not '" +
                          std::string(text) + "'");
  }
  return seed;
}

int64_t WholeOf(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw StudyInputError("'" + std::string(text) + "' is not a whole number");
  return value;
}

double RealOf(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw StudyInputError("'" + std::string(text) + "' is not a number");
  return value;
}

// The text of a number node as a value's text; raises for any other node.
std::string NumberText(const toml::node& node) {
  if (const auto* integer = node.as_integer()) return std::to_string(integer->get());
  if (const auto* real = node.as_floating_point()) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, real->get());
    return std::string(text, end);
  }
  if (const auto* string = node.as_string()) return string->get();
  throw StudyInputError("expected a number");
}

std::vector<std::string> ParameterValues(const toml::node& node, bool whole) {
  if (const auto* string = node.as_string()) return ExpandValues(string->get(), whole);
  if (node.is_number()) {
    const std::string text = NumberText(node);
    CheckNumberText(text, whole);
    return {text};
  }
  if (const auto* array = node.as_array()) {
    if (array->empty()) throw StudyInputError("an empty list");
    std::vector<std::string> values;
    for (const toml::node& element : *array) {
      if (!element.is_number() && !element.is_string())
        throw StudyInputError("a list of numbers is expected");
      const std::string text = NumberText(element);
      CheckNumberText(text, whole);
      values.push_back(text);
    }
    return values;
  }
  if (const auto* table = node.as_table()) {
    for (auto&& [key, ignored] : *table) {
      if (key != "from" && key != "to" && key != "step")
        throw StudyInputError("a range takes from, to and step, not '" + std::string(key) + "'");
    }
    for (const char* part : {"from", "to", "step"})
      if (!table->contains(part)) throw StudyInputError(std::string("a range without ") + part);
    return RangeValues(NumberText(*table->get("from")), NumberText(*table->get("to")),
                       NumberText(*table->get("step")), whole);
  }
  throw StudyInputError("expected a number, a list, a range table or a string");
}

// The [plan] table: each key's number, or list of numbers, as texts.
std::map<std::string, std::vector<std::string>> PlanningOf(const toml::node& node) {
  const auto* table = node.as_table();
  if (!table) throw StudyInputError("expected a table [plan]");
  std::map<std::string, std::vector<std::string>> planning;
  for (auto&& [key, value] : *table) {
    std::vector<std::string>& texts = planning[std::string(key.str())];
    if (const auto* array = value.as_array()) {
      for (const toml::node& element : *array) {
        if (!element.is_number()) {
          throw StudyInputError("plan." + std::string(key.str()) +
                                ": a list of numbers is expected");
        }
        texts.push_back(NumberText(element));
      }
    } else if (value.is_number()) {
      texts.push_back(NumberText(value));
    } else {
      throw StudyInputError("plan." + std::string(key.str()) +
                            ": expected a number or a list of numbers");
    }
  }
  return planning;
}

// Sets key from a node of a study file.
void SetFromNode(StudyDefinition& d, std::string_view key, const toml::node& node,
                 bool& given_trials) {
  if (key == "plan") {
    d.planning = PlanningOf(node);
    return;
  }
  if (const StudyParameterInfo* info = ParameterOf(key)) {
    d.ValuesOf(info->parameter) = ParameterValues(node, info->whole);
    return;
  }
  if (key == "algorithm") {
    std::vector<std::string> names;
    if (const auto* string = node.as_string()) {
      names = SplitList(string->get());
    } else if (const auto* array = node.as_array()) {
      for (const toml::node& element : *array) {
        if (!element.is_string()) throw StudyInputError("a list of algorithm names is expected");
        names.push_back(element.as_string()->get());
      }
    } else {
      throw StudyInputError("expected an algorithm name or a list of them");
    }
    d.algorithms = AlgorithmsOf(names);
    return;
  }
  if (key == "seed") {
    if (const auto* integer = node.as_integer()) {
      if (integer->get() < 0) throw StudyInputError("a seed is not negative");
      d.seed = static_cast<uint64_t>(integer->get());
    } else if (const auto* string = node.as_string()) {
      d.seed = SeedOf(string->get());
    } else {
      throw StudyInputError("expected a whole number");
    }
    return;
  }
  if (key == "trials" || key == "max_trials" || key == "block") {
    const auto* integer = node.as_integer();
    if (!integer) throw StudyInputError("expected a whole number");
    (key == "trials"  ? d.plan.trials
     : key == "block" ? d.plan.block
                      : d.plan.max_trials) = integer->get();
    given_trials = given_trials || key == "trials";
    return;
  }
  if (key == "half_width" || key == "relative_half_width") {
    if (!node.is_number()) throw StudyInputError("expected a number");
    const double value = node.value<double>().value_or(0);
    (key == "half_width" ? d.plan.half_width_points : d.plan.relative_half_width) = value;
    return;
  }
  throw StudyInputError("not a key of a study file");
}

}  // namespace

void CheckTrialPlan(const TrialPlan& plan, bool given_trials) {
  if (plan.trials < 1) throw StudyInputError("trials: at least 1");
  if (plan.block < 1) throw StudyInputError("block: at least 1 trial");
  if (plan.max_trials < 1) throw StudyInputError("max_trials: at least 1");
  if (plan.half_width_points < 0 || plan.relative_half_width < 0)
    throw StudyInputError("a precision target is positive");
  if (plan.relative_half_width > 1)
    throw StudyInputError("relative_half_width: a share of % caught, at most 1");
  if (given_trials && plan.HasPrecisionTarget()) {
    throw StudyInputError(
        "trials (a fixed count) and a precision target (half_width, relative_half_width) "
        "exclude each other");
  }
}

StudyDefinition ReadStudyFile(const std::filesystem::path& path) {
  const std::string name = path.string();
  toml::table table;
  try {
    table = toml::parse_file(name);
  } catch (const toml::parse_error& error) {
    const auto line = error.source().begin.line;
    throw StudyInputError(name + (line > 0 ? ":" + std::to_string(line) : "") + ": " +
                          std::string(error.description()));
  }
  StudyDefinition definition;
  bool given_trials = false;
  for (auto&& [key, node] : table) {
    try {
      SetFromNode(definition, key.str(), node, given_trials);
    } catch (const StudyInputError& error) {
      throw StudyInputError(name + ":" + std::to_string(key.source().begin.line) + ": key '" +
                            std::string(key.str()) + "': " + error.what());
    }
  }
  try {
    CheckTrialPlan(definition.plan, given_trials);
  } catch (const StudyInputError& error) {
    throw StudyInputError(name + ": " + error.what());
  }
  return definition;
}

void SetStudyKey(StudyDefinition& d, std::string_view key, std::string_view text) {
  if (const StudyParameterInfo* info = ParameterOf(key)) {
    d.ValuesOf(info->parameter) = ExpandValues(text, info->whole);
  } else if (key == "algorithm") {
    d.algorithms = AlgorithmsOf(SplitList(text));
  } else if (key == "seed") {
    d.seed = SeedOf(text);
  } else if (key == "trials") {
    d.plan.trials = WholeOf(text);
  } else if (key == "max_trials") {
    d.plan.max_trials = WholeOf(text);
  } else if (key == "block") {
    d.plan.block = WholeOf(text);
  } else if (key == "half_width") {
    d.plan.half_width_points = RealOf(text);
  } else if (key == "relative_half_width") {
    d.plan.relative_half_width = RealOf(text);
  } else {
    throw StudyInputError("'" + std::string(key) + "' is not a key of a study");
  }
}

}  // namespace zelmora
