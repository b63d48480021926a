#include "support/file_system.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "support/atomic_file.h"
#include "support/failure.h"
#include "support/results_file.h"

namespace zelmora {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void RaiseFor(const fs::path& path, int error) {
  const int number = IoNumberOf(error);
  RaiseIoFailure(number, path.string() + ": " + IoMessage(number));
}

}  // namespace

std::optional<std::string> DiskFileSystem::Read(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (error) RaiseFor(path, error.value());
  if (fs::is_directory(status)) RaiseFor(path, EISDIR);
  std::ifstream in(path, std::ios::binary);
  if (!in) RaiseFor(path, errno != 0 ? errno : EIO);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) RaiseFor(path, EIO);
  return text.str();
}

void DiskFileSystem::WriteAtomically(const fs::path& path, std::string_view contents) {
  try {
    WriteFileAtomically(path, contents);
  } catch (const Failure& failure) {
    throw Failure(failure.Kind(), path.string() + ": " + failure.what(), failure.IoNumber());
  }
}

std::vector<std::string> DiskFileSystem::List(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error))
    names.push_back(entry->path().filename().string());
  if (error) RaiseFor(folder, error.value());
  std::sort(names.begin(), names.end());
  return names;
}

void DiskFileSystem::MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) RaiseFor(folder, error.value());
}

void DiskFileSystem::Remove(const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(path, error))) RaiseFor(path, EISDIR);
  fs::remove(path, error);
  if (error) RaiseFor(path, error.value());
}

}  // namespace zelmora
