// Files in memory, for tests of the code that reads and writes a study's or a plan's files: no
// disk, and a write that fails on request.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "support/file_system.h"

namespace zelmora {

// Paths are taken as given (lexically normal): "a/b" and "a//b" are the same, "a/../b" is not
// resolved. A file's folder must have been made before the file is written.
class MemoryFileSystem final : public FileSystem {
 public:
  // Raises InputError when path is a folder.
  [[nodiscard]] std::optional<std::string> Read(const std::filesystem::path& path) override;
  // Raises I/O failure 3 when the folder is missing, 5 when path is a folder, and 112 (disk
  // full, "I/O error 112") for a path given to FailWritesTo; the file is untouched then.
  void WriteAtomically(const std::filesystem::path& path, std::string_view contents) override;
  void Remove(const std::filesystem::path& path) override;
  [[nodiscard]] std::vector<std::string> List(const std::filesystem::path& folder) override;
  // Raises I/O failure 5 when a file is in the way.
  void MakeFolder(const std::filesystem::path& folder) override;
  // Raises I/O failure 32 while another lock of the folder is held, 3 when it is missing.
  [[nodiscard]] std::unique_ptr<FolderLock> LockFolder(const std::filesystem::path& folder,
                                                       std::string_view lock_name) override;

  // Every later write to path fails as a full disk does.
  void FailWritesTo(const std::filesystem::path& path);
  // How many writes to path succeeded.
  [[nodiscard]] int WritesTo(const std::filesystem::path& path) const;
  // The files, by path.
  [[nodiscard]] const std::map<std::filesystem::path, std::string>& Files() const { return files_; }

 private:
  std::map<std::filesystem::path, std::string> files_;
  std::set<std::filesystem::path> folders_ = {"", "."};
  std::set<std::filesystem::path> failing_;
  std::map<std::filesystem::path, int> writes_;
  std::shared_ptr<std::set<std::filesystem::path>> locked_ =
      std::make_shared<std::set<std::filesystem::path>>();
};

}  // namespace zelmora
