// Whole files that a reader never sees half written.
#pragma once

#include <filesystem>
#include <string_view>

namespace zelmora {

// Replaces the file at path with contents: written to a new temporary file in the same folder,
// flushed to the disk, then renamed over path, so a reader (or a crash) sees either the old
// file or the whole new one. Raises the I/O failure for the system's error (IoNumberOf) when
// any step fails; the temporary file is removed then and path is untouched.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace zelmora
