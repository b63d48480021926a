#include "study/catch_interval.h"

#include <algorithm>
#include <cmath>

namespace zelmora {

namespace {

constexpr double kZ = 1.959963984540054;  // the normal distribution's 97.5 % quantile

}  // namespace

ShareInterval WilsonInterval(int64_t caught, int64_t trials) {
  const double n = static_cast<double>(trials);
  const double p = static_cast<double>(caught) / n;
  const double z2 = kZ * kZ;
  const double denominator = 1 + z2 / n;
  const double centre = (p + z2 / (2 * n)) / denominator;
  const double half = kZ / denominator * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
  // At 0 and at all caught one end is exactly the share; rounding would leave it a few units in
  // the last place inside (3.5e-16 for 0 of 100), off the share it must enclose.
  const double low = caught == 0 ? 0.0 : std::min(p, std::max(0.0, centre - half));
  const double high = caught == trials ? 1.0 : std::max(p, std::min(1.0, centre + half));
  return {p, low, high};
}

}  // namespace zelmora
