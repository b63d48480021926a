// Reals as the planning files write them.
#pragma once

#include <string>

#include "support/number_text.h"  // ShortestText

namespace zelmora::plan {

// x to 6 significant digits for messages and labels, "." as the decimal point ("0.0590000"
// is written "0.059", 1e-07 as "1e-07").
std::string ReadableText(double x);

}  // namespace zelmora::plan
