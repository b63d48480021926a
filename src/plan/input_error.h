// The planning code refuses bad input (settings out of range, a results file that is not one of
// ours or does not fit the settings) with the program's one InputError.
#pragma once

#include "support/input_error.h"

namespace zelmora::plan {

using zelmora::InputError;

}  // namespace zelmora::plan
