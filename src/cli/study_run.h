// zelmora-study run: a study from a file and options, on every core, into a folder.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace zelmora::cli {

struct StudyRunOptions {
  std::optional<std::filesystem::path> study_file;
  std::map<std::string, std::string> keys;  // study key → its text from the command line
  std::optional<std::string> shard;         // "K/N"
  std::optional<std::filesystem::path> out;
  int threads = 0;  // 0: one per core
  bool resume = false;
  bool overwrite = false;  // replace an earlier study's files in the folder
};

// The folder a study writes into when none is given: the study file's name without its
// extension, in the current folder, or "study" without a file.
std::filesystem::path DefaultStudyFolder(const StudyRunOptions& options);

// Runs the study and writes results.csv and study.json (for a shard, results.shard-K-of-N.csv
// and study.shard-K-of-N.json) into the folder, whole or not at all, also every few seconds
// while it runs. Progress on standard error, a summary on standard output.
//
// Says on standard error each value that a settings field's rule changed, and when --resume
// finds no study and starts it. Returns 0 when every combination has its row, 1 on a failure
// (message on standard error), 2 for bad input (message on standard error, nothing written),
// 130 when a stop signal ended it after the blocks in flight (the study is marked incomplete;
// --resume continues it).
int RunStudyCommand(const StudyRunOptions& options);

// zelmora-study merge: joins the complete shards of one study in folder into results.csv and
// study.json there, exactly as an unsharded run writes results.csv. Returns 0, or 2 with a
// message when the shards are not all there, not complete, or of different studies or seeds.
int MergeStudyCommand(const std::filesystem::path& folder);

}  // namespace zelmora::cli
