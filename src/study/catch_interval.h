// How sure a share caught is: the 95 % Wilson score interval of a binomial proportion.
#pragma once

#include <cstdint>

namespace zelmora {

struct ShareInterval {
  double share;  // caught / trials
  double low;
  double high;
  double HalfWidth() const { return (high - low) / 2; }
};

// The share caught of trials and its 95 % Wilson score interval, which stays within 0 … 1 and
// is sound for shares near 0, where the rates of a study lie: low <= share <= high, with low
// exactly 0 when nothing was caught and high exactly 1 when everything was. trials must be
// positive.
ShareInterval WilsonInterval(int64_t caught, int64_t trials);

}  // namespace zelmora
