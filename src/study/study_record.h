// What a study's folder holds besides its rows: study.json, the record of the run (what was
// asked, by which program, how far it got), and the reading and writing of results.csv.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "study/shard.h"
#include "study/study_definition.h"

namespace zelmora {

struct StudyRecord {
  StudyDefinition definition;
  int64_t combinations = 0;  // in the whole grid
  std::optional<Shard> shard;
  int64_t completed = 0;  // combinations with a row
  bool complete = false;
  int64_t trials = 0;  // run by this record's runs, rows kept from earlier runs included
  int64_t caught = 0;
  double seconds = 0;  // spent running trials, over every run of the study
  int threads = 0;
  std::string started;  // UTC, ISO 8601
  std::string ended;
};

// The study as parsed, as study.json records it: two definitions are the same study when these
// are equal.
std::string StudyIdentity(const StudyDefinition& definition);

// study.json's text: program and version, seed, the study as parsed, the shard, how far it got,
// trials per second, start and end.
std::string StudyRecordJson(const StudyRecord& record);

// Reads a study.json this program wrote. Raises StudyInputError naming the file when it cannot
// be read or is not one.
StudyRecord ReadStudyRecord(const std::filesystem::path& path);

// The rows of results.csv by combination, each line as written. Raises StudyInputError naming
// the file when it cannot be read, lacks the header, or holds a line that is not a row.
std::map<int64_t, std::string> ReadStudyResults(const std::filesystem::path& path);

// results.csv's text: the header, then the lines in combination order, each ended by "\n".
std::string StudyResultsText(const std::map<int64_t, std::string>& rows);

}  // namespace zelmora
