// The files a study or a plan reads and leaves, behind one small interface: the disk in the
// programs, an in-memory folder tree in tests (MemoryFileSystem).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora {

// The largest file Read takes: a results file of the largest study is far smaller.
inline constexpr int64_t kMostReadBytes = int64_t{1} << 30;

// Held while a run or a merge writes in a folder; released when destroyed.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole contents of the regular file at path, or nothing when there is no file there.
  // Never blocks on what is not a regular file. Raises InputError naming the path when path is
  // a folder, a named pipe, a device or a socket, or holds more than kMostReadBytes; the I/O
  // failure, its message starting with the path, when the file cannot be read (no permission).
  [[nodiscard]] virtual std::optional<std::string> Read(const std::filesystem::path& path) = 0;

  // Replaces the file at path with contents so that a reader sees either the old file or the
  // whole new one, never a part. Raises the I/O failure, its message starting with the path,
  // when that cannot be done; the file at path is untouched then.
  virtual void WriteAtomically(const std::filesystem::path& path, std::string_view contents) = 0;

  // Removes the file at path; nothing when there is none. Raises the I/O failure, its message
  // starting with the path, when it is there and cannot be removed.
  virtual void Remove(const std::filesystem::path& path) = 0;

  // The names of the entries of folder, sorted. Raises the I/O failure, its message starting
  // with the path, when folder cannot be listed.
  [[nodiscard]] virtual std::vector<std::string> List(const std::filesystem::path& folder) = 0;

  // Makes folder and every missing folder above it; nothing when it is there. Raises the I/O
  // failure, its message starting with the path, when that cannot be done.
  virtual void MakeFolder(const std::filesystem::path& folder) = 0;

  // Takes a writing lock of folder, the lock of the file lock_name in it (made when missing;
  // writers of different parts of a folder take differently named locks), held until the
  // returned lock is destroyed. Never waits: raises I/O failure 32, "<folder>: another run or
  // merge is writing in this folder", while another holder has it, and the I/O failure of the
  // system's error, naming the folder, when the lock file cannot be made (a read-only folder).
  [[nodiscard]] virtual std::unique_ptr<FolderLock> LockFolder(const std::filesystem::path& folder,
                                                               std::string_view lock_name) = 0;
};

// The real files, through the operating system. Writes go through WriteFileAtomically; the
// folder lock is flock on the lock file, released by the system when the process ends.
class DiskFileSystem final : public FileSystem {
 public:
  [[nodiscard]] std::optional<std::string> Read(const std::filesystem::path& path) override;
  void WriteAtomically(const std::filesystem::path& path, std::string_view contents) override;
  void Remove(const std::filesystem::path& path) override;
  [[nodiscard]] std::vector<std::string> List(const std::filesystem::path& folder) override;
  void MakeFolder(const std::filesystem::path& folder) override;
  [[nodiscard]] std::unique_ptr<FolderLock> LockFolder(const std::filesystem::path& folder,
                                                       std::string_view lock_name) override;
};

}  // namespace zelmora
