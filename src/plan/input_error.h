// Input the planning code refuses: settings out of range, a results file that is not one of
// ours or does not fit the settings. Front ends report its message and exit with status 2,
// having written nothing.
#pragma once

#include <stdexcept>
#include <string>

namespace zelmora::plan {

class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zelmora::plan
