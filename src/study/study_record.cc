#include "study/study_record.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "study/study_input_error.h"
#include "study/study_row.h"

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
    study[std::string(info.key)] = d.ValuesOf(info.parameter);
  const TrialPlan& plan = d.plan;
  if (plan.HasPrecisionTarget()) {
    study["half_width"] = plan.half_width_points;
    study["relative_half_width"] = plan.relative_half_width;
    study["max_trials"] = plan.max_trials;
  } else {
    study["trials"] = plan.trials;
  }
  study["block"] = plan.block;
  if (!d.planning.empty()) study["plan"] = d.planning;
  return study;
}

StudyDefinition DefinitionOf(const json& study) {
  StudyDefinition d;
  d.seed = study.at("seed").get<uint64_t>();
  d.algorithms.clear();
  for (const json& name : study.at("algorithm")) {
    const int32_t algorithm = AlgorithmByName(name.get<std::string>());
    if (algorithm < 0) throw StudyInputError("an unknown algorithm");
    d.algorithms.push_back(algorithm);
  }
  for (const StudyParameterInfo& info : kStudyParameters)
    d.ValuesOf(info.parameter) = study.at(std::string(info.key)).get<std::vector<std::string>>();
  if (study.contains("trials")) {
    d.plan.trials = study.at("trials").get<int64_t>();
  } else {
    d.plan.half_width_points = study.at("half_width").get<double>();
    d.plan.relative_half_width = study.at("relative_half_width").get<double>();
    d.plan.max_trials = study.at("max_trials").get<int64_t>();
  }
  d.plan.block = study.at("block").get<int64_t>();
  if (study.contains("plan"))
    d.planning = study.at("plan").get<std::map<std::string, std::vector<std::string>>>();
  return d;
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw StudyInputError(path.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string StudyIdentity(const StudyDefinition& definition) {
  return StudyJson(definition).dump();
}

std::string StudyRecordJson(const StudyRecord& r) {
  json record;
  record["program"] = "zelmora-study";
  record["version"] = ZELMORA_VERSION;
  record["seed"] = r.definition.seed;
  record["study"] = StudyJson(r.definition);
  record["combinations"] = r.combinations;
  record["shard"] =
      r.shard ? json{{"index", r.shard->index}, {"count", r.shard->count}} : json(nullptr);
  record["completed_combinations"] = r.completed;
  record["complete"] = r.complete;
  record["trials"] = r.trials;
  record["caught"] = r.caught;
  record["seconds"] = r.seconds;
  record["trials_per_second"] = r.seconds > 0 ? r.trials / r.seconds : 0.0;
  record["threads"] = r.threads;
  record["started"] = r.started;
  record["ended"] = r.ended;
  return record.dump(2) + "\n";
}

StudyRecord ReadStudyRecord(const std::filesystem::path& path) {
  const std::string text = ReadWhole(path);
  try {
    const json record = json::parse(text);
    if (record.at("program") != "zelmora-study") throw StudyInputError("another program's");
    StudyRecord r;
    r.definition = DefinitionOf(record.at("study"));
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
    return r;
  } catch (const std::exception& error) {
    throw StudyInputError(path.string() + ": not a study record of zelmora-study (" + error.what() +
                          ")");
  }
}

std::map<int64_t, std::string> ReadStudyResults(const std::filesystem::path& path) {
  std::istringstream text(ReadWhole(path));
  std::string line;
  if (!std::getline(text, line) || line != kStudyResultsHeader)
    throw StudyInputError(path.string() + ": not a results file of zelmora-study");
  std::map<int64_t, std::string> rows;
  for (int number = 2; std::getline(text, line); ++number) {
    int64_t combination = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), combination);
    if (error != std::errc() || end == line.data() + line.size() || *end != ',' ||
        combination < 1 || !rows.emplace(combination, line).second) {
      throw StudyInputError(path.string() + ":" + std::to_string(number) +
                            ": not a row of a study");
    }
  }
  return rows;
}

std::string StudyResultsText(const std::map<int64_t, std::string>& rows) {
  std::string text(kStudyResultsHeader);
  text += '\n';
  for (const auto& [combination, line] : rows) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace zelmora
