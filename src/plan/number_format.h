// Reals as the planning files write them.
#pragma once

#include <string>

namespace zelmora::plan {

// The shortest text that reads back as exactly x, with "." as the decimal point, whatever the
// process locale ("0.1", "1e-07", "831").
std::string ShortestText(double x);

// x to 6 significant digits for messages and labels, "." as the decimal point ("0.0590000"
// is written "0.059", 1e-07 as "1e-07").
std::string ReadableText(double x);

}  // namespace zelmora::plan
