// Bad input: a definition, an option, a setting or a file that cannot be used as it stands.
// Raised before anything is run or written; its message says what is wrong and where. Front
// ends report it with exit status 2 (a failure of the run itself is a Failure, status 1).
#pragma once

#include <stdexcept>
#include <string>

namespace zelmora {

class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zelmora
