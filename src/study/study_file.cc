#include "study/study_file.h"

#include <toml++/toml.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "study/value_list.h"
#include "support/input_error.h"
#include "support/nearest_name.h"
#include "support/number_text.h"
#include "support/text_split.h"

namespace zelmora {

namespace {

const StudyParameterInfo* ParameterOf(std::string_view key) {
  for (const StudyParameterInfo& info : kStudyParameters)
    if (info.key == key) return &info;
  return nullptr;
}

std::vector<int32_t> AlgorithmsOf(const std::vector<std::string>& names) {
  if (names.empty()) throw InputError("an empty list");
  std::vector<int32_t> algorithms;
  for (const std::string& name : names) {
    const std::optional<TurnAlgorithm> algorithm = AlgorithmByName(name);
    if (!algorithm) throw InputError("'" + name + "' is not an algorithm: " + AlgorithmNameList());
    algorithms.push_back(*algorithm);
  }
  return algorithms;
}

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> parts;
  for (const std::string_view part : SplitText(text, ',')) parts.emplace_back(TrimBlanks(part));
  return parts;
}

// The names of a study file's keys, for a suggestion.
std::vector<std::string> StudyKeys() {
  std::vector<std::string> keys = {"algorithm",  "trials", "half_width", "relative_half_width",
                                   "max_trials", "block",  "seed",       "plan",
                                   "uncertain"};
  for (const StudyParameterInfo& info : kStudyParameters) keys.emplace_back(info.key);
  for (const DeterrentParameterInfo& info : kDeterrentParameters) keys.emplace_back(info.key);
  return keys;
}

// Raises InputError, naming the line, for a byte outside ASCII anywhere but in a string or a
// comment: in a key or a bare value it is always a mistake, and the TOML parser must not see it.
void CheckAsciiOutsideStrings(std::string_view text, const std::string& name) {
  size_t line = 1;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\n') {
      ++line;
    } else if (c == '#') {
      while (at + 1 < text.size() && text[at + 1] != '\n') ++at;
    } else if (c == '"' || c == '\'') {
      const bool multi_line = text.substr(at, 3) == std::string(3, c);
      const std::string_view end = multi_line ? text.substr(at, 3) : text.substr(at, 1);
      for (at += end.size(); at < text.size() && text.substr(at, end.size()) != end; ++at) {
        if (text[at] == '\n') ++line;
        if (c == '"' && text[at] == '\\') ++at;  // an escaped character, a quote among them
      }
      at += end.size() - 1;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      throw InputError(name + ":" + std::to_string(line) +
                       ": a character outside ASCII outside a string; a key is written in "
                       "ASCII letters, digits, '_' and '-'");
    }
  }
}

uint64_t SeedOf(std::string_view text) {
  const std::optional<uint64_t> seed = ParseNumber<uint64_t>(text);
  if (!seed) {
    throw InputError("a seed is a whole number from 0 to 18446744073709551615, not '" +
                     std::string(text) + "'");
  }
  return *seed;
}

int64_t WholeOf(std::string_view text) {
  const std::optional<int64_t> value = ParseNumber<int64_t>(text);
  if (!value) throw InputError("'" + std::string(text) + "' is not a whole number");
  return *value;
}

double RealOf(std::string_view text) {
  const std::optional<double> value = ParseNumber<double>(text);
  if (!value) throw InputError("'" + std::string(text) + "' is not a number");
  return *value;
}

// A precision target as given: more than 0 (0 would be no target at all, and the fixed count
// would run instead). Not a number is left to CheckTrialBudget.
double PrecisionTargetOf(double value) {
  if (value <= 0) throw InputError("a precision target is more than 0, not " + ShortestText(value));
  return value;
}

// The text of a number node as a value's text; raises for any other node.
std::string NumberText(const toml::node& node) {
  if (const auto* integer = node.as_integer()) return std::to_string(integer->get());
  if (const auto* real = node.as_floating_point()) return ShortestText(real->get());
  if (const auto* string = node.as_string()) return string->get();
  throw InputError("expected a number");
}

std::vector<std::string> ParameterValues(const toml::node& node, bool whole) {
  if (const auto* string = node.as_string()) return ExpandValues(string->get(), whole);
  if (node.is_number()) {
    const std::string text = NumberText(node);
    CheckNumberText(text, whole);
    return {text};
  }
  if (const auto* array = node.as_array()) {
    if (array->empty()) throw InputError("an empty list");
    std::vector<std::string> values;
    for (const toml::node& element : *array) {
      if (!element.is_number() && !element.is_string())
        throw InputError("a list of numbers is expected");
      const std::string text = NumberText(element);
      CheckNumberText(text, whole);
      values.push_back(text);
    }
    return values;
  }
  if (const auto* table = node.as_table()) {
    for (auto&& [key, ignored] : *table) {
      if (key != "from" && key != "to" && key != "step")
        throw InputError("a range takes from, to and step, not '" + std::string(key) + "'");
    }
    for (const char* part : {"from", "to", "step"})
      if (!table->contains(part)) throw InputError(std::string("a range without ") + part);
    return RangeValues(NumberText(*table->get("from")), NumberText(*table->get("to")),
                       NumberText(*table->get("step")), whole);
  }
  throw InputError("expected a number, a list, a range table or a string");
}

// The values of a deterrent key's node: for pinger_positions a list of numbers (one layout), a
// list of such lists or a string; for the others what ParameterValues takes. Each is checked
// against the key's range.
std::vector<std::string> DeterrentNodeValues(const DeterrentParameterInfo& info,
                                             const toml::node& node) {
  if (info.parameter != DeterrentParameter::kPingerPositions) {
    std::vector<std::string> values;
    for (const std::string& text : ParameterValues(node, false))
      values.push_back(DeterrentValues(info, text).front());
    return values;
  }
  if (const auto* string = node.as_string()) return DeterrentValues(info, string->get());
  const auto* array = node.as_array();
  if (!array) throw InputError("expected a list of positions, a list of such lists or a string");
  if (array->empty()) throw InputError("an empty list");
  const auto layout_text = [](const toml::array& positions) {
    std::string text;
    for (const toml::node& position : positions) {
      if (!position.is_number()) throw InputError("a layout is a list of numbers");
      text += (text.empty() ? "" : ",") + NumberText(position);
    }
    return text;
  };
  if (!array->front().is_array()) return DeterrentValues(info, layout_text(*array));
  std::vector<std::string> layouts;
  for (const toml::node& element : *array) {
    const auto* layout = element.as_array();
    if (!layout || layout->empty()) throw InputError("a list of layouts is a list of lists");
    layouts.push_back(DeterrentValues(info, layout_text(*layout)).front());
  }
  return layouts;
}

// The [plan] table: each key's number, list of numbers or name, as texts.
std::map<std::string, std::vector<std::string>> PlanningOf(const toml::node& node) {
  const auto* table = node.as_table();
  if (!table) throw InputError("expected a table [plan]");
  std::map<std::string, std::vector<std::string>> planning;
  for (auto&& [key, value] : *table) {
    std::vector<std::string>& texts = planning[std::string(key.str())];
    if (const auto* array = value.as_array()) {
      for (const toml::node& element : *array) {
        if (!element.is_number()) {
          throw InputError("plan." + std::string(key.str()) + ": a list of numbers is expected");
        }
        texts.push_back(NumberText(element));
      }
    } else if (value.is_number()) {
      texts.push_back(NumberText(value));
    } else if (const auto* text = value.as_string()) {
      texts.push_back(text->get());  // a choice: test = "score", reduction_source = "study"
    } else {
      throw InputError("plan." + std::string(key.str()) +
                       ": expected a number, a list of numbers or a name");
    }
  }
  return planning;
}

// The [uncertain] table of the file name: draws = N and a table { distribution = "…", … } per
// parameter. Raises InputError naming the file, the line and the key at fault.
UncertainTable UncertainOf(const toml::node& node, const std::string& name) {
  const auto* table = node.as_table();
  const auto where = [&name](const toml::key& key) {
    return name + ":" + std::to_string(key.source().begin.line) + ": [uncertain] key '" +
           std::string(key.str()) + "': ";
  };
  if (!table) {
    throw InputError(name + ":" + std::to_string(node.source().begin.line) +
                     ": key 'uncertain': expected a table [uncertain]");
  }
  int64_t draws = 0;
  std::vector<UncertainParameter> parameters;
  for (auto&& [key, value] : *table) {
    try {
      if (key.str() == "draws") {
        const auto* integer = value.as_integer();
        if (!integer) throw InputError("expected a whole number");
        draws = integer->get();
        if (draws < 1 || draws > kMostDraws)
          throw InputError("1 to " + std::to_string(kMostDraws) + ", not " + std::to_string(draws));
        continue;
      }
      const auto* given = value.as_table();
      if (!given) {
        throw InputError(
            "expected a table { distribution = \"uniform\", low = …, high = … } or draws = N");
      }
      std::string distribution;
      std::map<std::string, double> numbers;
      for (auto&& [field, entry] : *given) {
        if (field.str() == "distribution") {
          if (!entry.is_string()) throw InputError("distribution: expected a name");
          distribution = entry.as_string()->get();
        } else if (entry.is_number()) {
          numbers[std::string(field.str())] = entry.value<double>().value_or(0);
        } else {
          throw InputError(std::string(field.str()) + ": expected a number");
        }
      }
      if (distribution.empty())
        throw InputError("no distribution: uniform, normal, lognormal or triangular");
      const UncertainParameter parameter =
          UncertainParameterOf(key.str(), distribution, std::move(numbers));
      parameters.push_back(parameter);
    } catch (const InputError& error) {
      throw InputError(where(key) + error.what());
    }
  }
  if (draws == 0) {
    throw InputError(name + ":" + std::to_string(node.source().begin.line) +
                     ": [uncertain]: no draws = N (1 to " + std::to_string(kMostDraws) + ")");
  }
  try {
    return UncertainTableOf(draws, std::move(parameters));
  } catch (const InputError& error) {
    throw InputError(name + ":" + std::to_string(node.source().begin.line) +
                     ": [uncertain]: " + error.what());
  }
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
  if (const DeterrentParameterInfo* info = DeterrentParameterOf(key)) {
    d.ValuesOf(info->parameter) = DeterrentNodeValues(*info, node);
    return;
  }
  if (key == "algorithm") {
    std::vector<std::string> names;
    if (const auto* string = node.as_string()) {
      names = SplitList(string->get());
    } else if (const auto* array = node.as_array()) {
      for (const toml::node& element : *array) {
        if (!element.is_string()) throw InputError("a list of algorithm names is expected");
        names.push_back(element.as_string()->get());
      }
    } else {
      throw InputError("expected an algorithm name or a list of them");
    }
    d.algorithms = AlgorithmsOf(names);
    return;
  }
  if (key == "seed") {
    if (const auto* integer = node.as_integer()) {
      if (integer->get() < 0) throw InputError("a seed is not negative");
      d.seed = static_cast<uint64_t>(integer->get());
    } else if (const auto* string = node.as_string()) {
      d.seed = SeedOf(string->get());
    } else {
      throw InputError("expected a whole number");
    }
    return;
  }
  if (key == "trials" || key == "max_trials" || key == "block") {
    const auto* integer = node.as_integer();
    if (!integer) throw InputError("expected a whole number");
    (key == "trials"  ? d.budget.trials
     : key == "block" ? d.budget.block
                      : d.budget.max_trials) = integer->get();
    given_trials = given_trials || key == "trials";
    return;
  }
  if (key == "half_width" || key == "relative_half_width") {
    if (!node.is_number()) throw InputError("expected a number");
    const double value = PrecisionTargetOf(node.value<double>().value_or(0));
    (key == "half_width" ? d.budget.half_width_points : d.budget.relative_half_width) = value;
    return;
  }
  throw InputError("not a key of a study file" + DidYouMean(key, StudyKeys()));
}

}  // namespace

void CheckTrialBudget(const TrialBudget& budget, bool given_trials) {
  const std::string most = std::to_string(kMostTrials);
  if (budget.trials < 1) throw InputError("trials: at least 1");
  if (budget.trials > kMostTrials) throw InputError("trials: at most " + most);
  if (budget.block < 1) throw InputError("block: at least 1 trial");
  if (budget.block > kMostTrials) throw InputError("block: at most " + most + " trials");
  if (budget.max_trials < 1) throw InputError("max_trials: at least 1");
  if (budget.max_trials > kMostTrials) throw InputError("max_trials: at most " + most);
  if (!std::isfinite(budget.half_width_points) || !std::isfinite(budget.relative_half_width))
    throw InputError("a precision target is a finite number");
  if (budget.half_width_points < 0 || budget.relative_half_width < 0)
    throw InputError("a precision target is positive");
  if (budget.relative_half_width > 1)
    throw InputError("relative_half_width: a share of % caught, at most 1");
  if (given_trials && budget.HasPrecisionTarget()) {
    throw InputError(
        "trials (a fixed count) and a precision target (half_width, relative_half_width) "
        "exclude each other");
  }
}

StudyDefinition ReadStudyFile(FileSystem& files, const std::filesystem::path& path) {
  const std::string name = path.string();
  const std::optional<std::string> read = files.Read(path);
  if (!read) throw InputError(name + ": no such file");
  // A byte order mark, as some editors save a file, is not part of the study.
  const std::string_view text = WithoutByteOrderMark(*read);
  CheckAsciiOutsideStrings(text, name);
  toml::table table;
  try {
    table = toml::parse(text, name);
  } catch (const toml::parse_error& error) {
    const auto line = error.source().begin.line;
    throw InputError(name + (line > 0 ? ":" + std::to_string(line) : "") + ": " +
                     std::string(error.description()));
  }
  StudyDefinition definition;
  bool given_trials = false;
  std::map<std::string, std::string> places;  // each key's place in the file, "name:line"
  for (auto&& [key, node] : table) {
    places[std::string(key.str())] = name + ":" + std::to_string(key.source().begin.line);
    if (key.str() == "uncertain") {
      definition.uncertain = UncertainOf(node, name);
      for (auto&& [uncertain, ignored] : *node.as_table()) {
        places["uncertain." + std::string(uncertain.str())] =
            name + ":" + std::to_string(uncertain.source().begin.line);
      }
      continue;
    }
    try {
      SetFromNode(definition, key.str(), node, given_trials);
    } catch (const InputError& error) {
      throw InputError(name + ":" + std::to_string(key.source().begin.line) + ": key '" +
                       std::string(key.str()) + "': " + error.what());
    }
  }
  try {
    CheckTrialBudget(definition.budget, given_trials);
  } catch (const InputError& error) {
    throw InputError(name + ": " + error.what());
  }
  for (const UncertainParameter& parameter : definition.uncertain.parameters) {
    if (places.contains(parameter.key)) {
      throw InputError(places[parameter.key] + ": key '" + parameter.key + "' gives values, and " +
                       places["uncertain." + parameter.key] + ": [uncertain] key '" +
                       parameter.key + "' a distribution: a parameter takes one or the other");
    }
  }
  return definition;
}

std::string StudyFileText(const StudyDefinition& d) {
  toml::table table;
  if (d.seed <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    table.insert("seed", static_cast<int64_t>(d.seed));
  } else {
    table.insert("seed", std::to_string(d.seed));
  }
  toml::array algorithms;
  for (const int32_t algorithm : d.algorithms)
    algorithms.push_back(std::string(AlgorithmName(algorithm)));
  table.insert("algorithm", std::move(algorithms));
  for (const StudyParameterInfo& info : kStudyParameters) {
    if (d.IsUncertain(info.key)) continue;
    toml::array values;
    for (const std::string& text : d.ValuesOf(info.parameter)) values.push_back(text);
    table.insert(info.key, std::move(values));
  }
  for (const DeterrentParameterInfo& info : kDeterrentParameters) {
    const std::vector<std::string>& texts = d.ValuesOf(info.parameter);
    if (texts.empty()) continue;
    if (info.parameter == DeterrentParameter::kPingerPositions) {
      std::string layouts;
      for (const std::string& layout : texts) layouts += (layouts.empty() ? "" : ";") + layout;
      table.insert(info.key, layouts);
    } else {
      toml::array values;
      for (const std::string& text : texts) values.push_back(text);
      table.insert(info.key, std::move(values));
    }
  }
  if (d.budget.HasPrecisionTarget()) {
    if (d.budget.half_width_points > 0) table.insert("half_width", d.budget.half_width_points);
    if (d.budget.relative_half_width > 0)
      table.insert("relative_half_width", d.budget.relative_half_width);
    table.insert("max_trials", d.budget.max_trials);
  } else {
    table.insert("trials", d.budget.trials);
  }
  table.insert("block", d.budget.block);
  if (!d.planning.empty()) {
    toml::table planning;
    for (const auto& [key, texts] : d.planning) {
      toml::array numbers;
      for (const std::string& text : texts) {
        if (const std::optional<int64_t> whole = ParseNumber<int64_t>(text)) {
          numbers.push_back(*whole);
        } else if (const std::optional<double> real = ParseNumber<double>(text)) {
          numbers.push_back(*real);
        } else {
          numbers.push_back(text);  // a choice's name
        }
      }
      if (numbers.size() == 1) {
        numbers.for_each([&](auto&& number) { planning.insert(key, number); });
      } else if (!numbers.empty()) {
        planning.insert(key, std::move(numbers));
      }
    }
    table.insert("plan", std::move(planning));
  }
  if (!d.uncertain.Empty()) {
    toml::table uncertain;
    uncertain.insert("draws", d.uncertain.draws);
    for (const UncertainParameter& parameter : d.uncertain.parameters) {
      toml::table distribution;
      distribution.insert("distribution", std::string(DistributionName(parameter.distribution)));
      for (const auto& [name, number] : parameter.numbers) distribution.insert(name, number);
      distribution.is_inline(true);
      uncertain.insert(parameter.key, std::move(distribution));
    }
    table.insert("uncertain", std::move(uncertain));
  }
  std::ostringstream text;
  text << table << "\n";
  return text.str();
}

void SetStudyKey(StudyDefinition& d, std::string_view key, std::string_view text) {
  if (d.IsUncertain(key)) {
    throw InputError("the study file's [uncertain] table gives " + std::string(key) +
                     " a distribution; a parameter takes values or a distribution, not both");
  }
  if (const StudyParameterInfo* info = ParameterOf(key)) {
    d.ValuesOf(info->parameter) = ExpandValues(text, info->whole);
  } else if (const DeterrentParameterInfo* deterrent = DeterrentParameterOf(key)) {
    d.ValuesOf(deterrent->parameter) = DeterrentValues(*deterrent, text);
  } else if (key == "algorithm") {
    d.algorithms = AlgorithmsOf(SplitList(text));
  } else if (key == "seed") {
    d.seed = SeedOf(text);
  } else if (key == "trials") {
    d.budget.trials = WholeOf(text);
  } else if (key == "max_trials") {
    d.budget.max_trials = WholeOf(text);
  } else if (key == "block") {
    d.budget.block = WholeOf(text);
  } else if (key == "half_width") {
    d.budget.half_width_points = PrecisionTargetOf(RealOf(text));
  } else if (key == "relative_half_width") {
    d.budget.relative_half_width = PrecisionTargetOf(RealOf(text));
  } else {
    throw InputError("'" + std::string(key) + "' is not a key of a study");
  }
}

}  // namespace zelmora
