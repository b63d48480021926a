// Bad input to a study: a definition, an option or a file that cannot be used as it stands.
#pragma once

#include <stdexcept>
#include <string>

namespace zelmora {

// Raised before anything is run or written; its message says what is wrong and where.
class StudyInputError : public std::runtime_error {
 public:
  explicit StudyInputError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zelmora
