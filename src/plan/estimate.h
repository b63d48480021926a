// A value with its 95 % interval.
#pragma once

namespace zelmora::plan {

struct Estimate {
  double value = 0;
  double low95 = 0;
  double high95 = 0;
};

}  // namespace zelmora::plan
