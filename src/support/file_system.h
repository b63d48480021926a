// The files a study or a plan reads and leaves, behind one small interface: the disk in the
// programs, an in-memory folder tree in tests (MemoryFileSystem).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole contents of the file at path, or nothing when there is no file there. Raises the
  // I/O failure, its message starting with the path, when one is there but cannot be read (a
  // folder, no permission).
  [[nodiscard]] virtual std::optional<std::string> Read(const std::filesystem::path& path) = 0;

  // Replaces the file at path with contents so that a reader sees either the old file or the
  // whole new one, never a part. Raises the I/O failure, its message starting with the path,
  // when that cannot be done; the file at path is untouched then.
  virtual void WriteAtomically(const std::filesystem::path& path, std::string_view contents) = 0;

  // The names of the entries of folder, sorted. Raises the I/O failure, its message starting
  // with the path, when folder cannot be listed.
  [[nodiscard]] virtual std::vector<std::string> List(const std::filesystem::path& folder) = 0;

  // Makes folder and every missing folder above it; nothing when it is there. Raises the I/O
  // failure, its message starting with the path, when that cannot be done.
  virtual void MakeFolder(const std::filesystem::path& folder) = 0;

  // Removes the file at path; nothing when there is none. Raises the I/O failure, its message
  // starting with the path, when it is there but cannot be removed (a folder, no permission).
  virtual void Remove(const std::filesystem::path& path) = 0;
};

// The real files, through the operating system. Writes go through WriteFileAtomically.
class DiskFileSystem final : public FileSystem {
 public:
  [[nodiscard]] std::optional<std::string> Read(const std::filesystem::path& path) override;
  void WriteAtomically(const std::filesystem::path& path, std::string_view contents) override;
  [[nodiscard]] std::vector<std::string> List(const std::filesystem::path& folder) override;
  void MakeFolder(const std::filesystem::path& folder) override;
  void Remove(const std::filesystem::path& path) override;
};

}  // namespace zelmora
