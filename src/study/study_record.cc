#include "study/study_record.h"

#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "study/results_schema.h"
#include "study/study_file.h"
#include "study/study_grid.h"
#include "support/input_error.h"
#include "support/number_text.h"
#include "support/text_split.h"

namespace zelmora {

namespace {

using nlohmann::json;

json StudyJson(const StudyDefinition& d) {
  json study;
  study["seed"] = d.seed;
  json algorithms = json::array();
  for (const int32_t algorithm : d.algorithms) algorithms.push_back(AlgorithmName(algorithm));
  study["algorithm"] = algorithms;
  for (const StudyParameterInfo& info : kStudyParameters)
    if (!d.IsUncertain(info.key)) study[std::string(info.key)] = d.ValuesOf(info.parameter);
  // Only those given: a study without pingers is the study it was before they existed.
  for (const DeterrentParameterInfo& info : kDeterrentParameters)
    if (!d.ValuesOf(info.parameter).empty())
      study[std::string(info.key)] = d.ValuesOf(info.parameter);
  const TrialBudget& budget = d.budget;
  if (budget.HasPrecisionTarget()) {
    study["half_width"] = budget.half_width_points;
    study["relative_half_width"] = budget.relative_half_width;
    study["max_trials"] = budget.max_trials;
  } else {
    study["trials"] = budget.trials;
  }
  study["block"] = budget.block;
  if (!d.planning.empty()) study["plan"] = d.planning;
  // Only when given: a study without one is the study it was before uncertain parameters.
  if (!d.uncertain.Empty()) {
    json uncertain = {{"draws", d.uncertain.draws}};
    for (const UncertainParameter& parameter : d.uncertain.parameters) {
      json distribution = parameter.numbers;
      distribution["distribution"] = DistributionName(parameter.distribution);
      uncertain[parameter.key] = distribution;
    }
    study["uncertain"] = uncertain;
  }
  return study;
}

StudyDefinition DefinitionOfJson(const json& study) {
  StudyDefinition d;
  d.seed = study.at("seed").get<uint64_t>();
  d.algorithms.clear();
  for (const json& name : study.at("algorithm")) {
    const std::optional<TurnAlgorithm> algorithm = AlgorithmByName(name.get<std::string>());
    if (!algorithm) throw InputError("an unknown algorithm");
    d.algorithms.push_back(*algorithm);
  }
  if (d.algorithms.empty()) throw InputError("no algorithm");
  if (study.contains("uncertain")) {
    std::vector<UncertainParameter> parameters;
    for (const auto& [key, distribution] : study.at("uncertain").items()) {
      if (key == "draws") continue;
      std::map<std::string, double> numbers;
      for (const auto& [name, number] : distribution.items())
        if (name != "distribution") numbers[name] = number.get<double>();
      parameters.push_back(UncertainParameterOf(
          key, distribution.at("distribution").get<std::string>(), std::move(numbers)));
    }
    d.uncertain =
        UncertainTableOf(study.at("uncertain").at("draws").get<int64_t>(), std::move(parameters));
  }
  for (const StudyParameterInfo& info : kStudyParameters) {
    if (!study.contains(info.key) && d.IsUncertain(info.key)) continue;
    d.ValuesOf(info.parameter) = study.at(std::string(info.key)).get<std::vector<std::string>>();
    if (d.ValuesOf(info.parameter).empty()) throw InputError(std::string(info.key) + ": no value");
  }
  for (const DeterrentParameterInfo& info : kDeterrentParameters) {
    if (study.contains(info.key)) {
      d.ValuesOf(info.parameter) = study.at(std::string(info.key)).get<std::vector<std::string>>();
    }
  }
  if (study.contains("trials")) {
    d.budget.trials = study.at("trials").get<int64_t>();
  } else {
    d.budget.half_width_points = study.at("half_width").get<double>();
    d.budget.relative_half_width = study.at("relative_half_width").get<double>();
    d.budget.max_trials = study.at("max_trials").get<int64_t>();
  }
  d.budget.block = study.at("block").get<int64_t>();
  if (study.contains("plan"))
    d.planning = study.at("plan").get<std::map<std::string, std::vector<std::string>>>();
  CheckTrialBudget(d.budget, false);
  return d;
}

// Raises InputError, saying what, unless low <= value <= high.
void CheckWithin(const char* what, int64_t value, int64_t low, int64_t high) {
  const std::string is = std::string(what) + " is " + std::to_string(value);
  if (value < low) throw InputError(is + ", less than " + std::to_string(low));
  if (value > high) throw InputError(is + ", more than " + std::to_string(high));
}

// Raises InputError unless the record's figures hold together.
void CheckRecord(const StudyRecord& r) {
  CheckWithin("combinations", r.combinations, 1, kMostCombinations);
  if (r.shard) {
    CheckWithin("shard count", r.shard->count, 1, kMostCombinations);
    CheckWithin("shard index", r.shard->index, 1, r.shard->count);
  }
  const int64_t share = r.shard ? r.shard->ShareOf(r.combinations) : r.combinations;
  CheckWithin("completed_combinations", r.completed, 0, share);
  if (r.complete && r.completed != share)
    throw InputError("complete, with " + std::to_string(share - r.completed) +
                     " combinations without their row");
  CheckWithin("trials", r.trials, 0, std::numeric_limits<int64_t>::max());
  CheckWithin("caught", r.caught, 0, r.trials);
  CheckWithin("threads", r.threads, 0, std::numeric_limits<int>::max());
  CheckWithin("combinations_short_of_target", r.short_of_target, 0, r.completed);
  if (!std::isfinite(r.seconds) || r.seconds < 0)
    throw InputError("seconds is not a time of 0 or more");
}

json PresenceJson(const std::map<int64_t, PresenceFigures>& presence) {
  json combinations = json::array();
  for (const auto& [combination, p] : presence) {
    json relative = json::array();
    for (size_t band = 0; band < kPresenceBands; ++band) {
      relative.push_back(p.control_leg_starts[band] > 0
                             ? json(static_cast<double>(p.treatment_leg_starts[band]) /
                                    static_cast<double>(p.control_leg_starts[band]))
                             : json(nullptr));
    }
    combinations.push_back(
        {{"combination", combination},
         {"control_leg_starts", p.control_leg_starts},
         {"treatment_leg_starts", p.treatment_leg_starts},
         {"relative_presence", relative},
         {"responded", p.responded},
         {"mean_first_response_m",
          p.mean_first_response_m ? json(*p.mean_first_response_m) : json(nullptr)}});
  }
  return {{"distance_bands_m", kPresenceBandEdges}, {"combinations", combinations}};
}

std::map<int64_t, PresenceFigures> PresenceOfJson(const json& presence) {
  std::map<int64_t, PresenceFigures> figures;
  for (const json& entry : presence.at("combinations")) {
    PresenceFigures p;
    p.control_leg_starts = entry.at("control_leg_starts").get<decltype(p.control_leg_starts)>();
    p.treatment_leg_starts =
        entry.at("treatment_leg_starts").get<decltype(p.treatment_leg_starts)>();
    p.responded = entry.at("responded").get<int64_t>();
    if (!entry.at("mean_first_response_m").is_null())
      p.mean_first_response_m = entry.at("mean_first_response_m").get<double>();
    figures[entry.at("combination").get<int64_t>()] = p;
  }
  return figures;
}

}  // namespace

std::string StudyIdentity(const StudyDefinition& definition) {
  return StudyJson(definition).dump();
}

std::string StudyFingerprint(const StudyDefinition& definition) {
  uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a, 64 bits
  for (const char c : StudyIdentity(definition)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

std::string StudyRecordJson(const StudyRecord& r) {
  json record;
  record["program"] = "zelmora-study";
  record["version"] = ZELMORA_VERSION;
  record["format"] = kStudyFormat;
  record["seed"] = r.definition.seed;
  record["study"] = StudyJson(r.definition);
  json changes = json::array();
  for (const ValueChange& change : r.changed_values)
    changes.push_back({{"key", change.key}, {"given", change.given}, {"used", change.used}});
  record["changed_values"] = changes;
  record["combinations"] = r.combinations;
  record["shard"] =
      r.shard ? json{{"index", r.shard->index}, {"count", r.shard->count}} : json(nullptr);
  record["completed_combinations"] = r.completed;
  record["complete"] = r.complete;
  if (r.definition.budget.HasPrecisionTarget())
    record["combinations_short_of_target"] = r.short_of_target;
  record["trials"] = r.trials;
  record["caught"] = r.caught;
  record["seconds"] = r.seconds;
  record["trials_per_second"] = r.seconds > 0 ? r.trials / r.seconds : 0.0;
  record["threads"] = r.threads;
  record["started"] = r.started;
  record["ended"] = r.ended;
  if (r.files) record["files"] = *r.files;
  if (r.definition.HasPingers()) record["presence"] = PresenceJson(r.presence);
  return record.dump(2) + "\n";
}

std::string StudyRecordWithFiles(std::string_view record_json,
                                 const std::vector<std::string>& files, const std::string& source) {
  try {
    json record = json::parse(record_json);
    record.at("program");  // an object
    record["files"] = files;
    return record.dump(2) + "\n";
  } catch (const std::exception& error) {
    throw InputError(source + ": not a study record of zelmora-study (" + error.what() + ")");
  }
}

StudyRecord ParseStudyRecord(std::string_view text, const std::string& source) {
  try {
    const json record = json::parse(text);
    if (record.at("program") != "zelmora-study") throw InputError("another program's");
    const int format = record.contains("format") ? record.at("format").get<int>() : 1;
    if (format < 1 || format > kStudyFormat) {
      throw InputError("format " + std::to_string(format) + ", newer than this program's " +
                       std::to_string(kStudyFormat));
    }
    StudyRecord r;
    r.definition = DefinitionOfJson(record.at("study"));
    r.combinations = record.at("combinations").get<int64_t>();
    if (!record.at("shard").is_null()) {
      r.shard = Shard{record.at("shard").at("index").get<int64_t>(),
                      record.at("shard").at("count").get<int64_t>()};
    }
    r.completed = record.at("completed_combinations").get<int64_t>();
    r.complete = record.at("complete").get<bool>();
    r.trials = record.at("trials").get<int64_t>();
    r.caught = record.at("caught").get<int64_t>();
    r.seconds = record.at("seconds").get<double>();
    r.threads = record.at("threads").get<int>();
    r.started = record.at("started").get<std::string>();
    r.ended = record.at("ended").get<std::string>();
    if (record.contains("combinations_short_of_target"))
      r.short_of_target = record.at("combinations_short_of_target").get<int64_t>();
    if (record.contains("files")) r.files = record.at("files").get<std::vector<std::string>>();
    if (record.contains("presence")) r.presence = PresenceOfJson(record.at("presence"));
    CheckRecord(r);
    return r;
  } catch (const std::exception& error) {
    throw InputError(source + ": not a study record of zelmora-study (" + error.what() + ")");
  }
}

std::map<int64_t, std::string> ParseStudyResults(std::string_view text, const std::string& source) {
  const std::vector<std::string_view> lines = SplitLines(text);
  const std::string_view header = lines.empty() ? std::string_view() : lines.front();
  const bool earlier = header == EarlierStudyResultsHeader();
  if (header != StudyResultsHeader() && !earlier) {
    throw InputError(source + (ResultsLayout::Of(header)
                                   ? ": results of another format; run the study afresh"
                                   : ": not a results file of zelmora-study"));
  }
  // The empty fields of the columns an earlier format lacks.
  const std::string missing(
      earlier ? kResultsColumnNames.size() - static_cast<size_t>(kFirstAddedColumn) : 0, ',');
  std::map<int64_t, std::string> rows;
  for (size_t at = 1; at < lines.size(); ++at) {
    const std::string_view line = lines[at];
    const size_t comma = line.find(',');
    const std::optional<int64_t> combination = comma == std::string_view::npos
                                                   ? std::nullopt
                                                   : ParseNumber<int64_t>(line.substr(0, comma));
    if (!combination || *combination < 1 ||
        !rows.emplace(*combination, std::string(line) + missing).second)
      throw InputError(source + ":" + std::to_string(at + 1) + ": not a row of a study");
  }
  return rows;
}

std::string StudyResultsText(const std::map<int64_t, std::string>& rows) {
  std::string text = StudyResultsHeader();
  text += '\n';
  for (const auto& [combination, line] : rows) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace zelmora
