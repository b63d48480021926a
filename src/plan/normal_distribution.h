// The standard normal distribution, to full double precision.
#pragma once

namespace zelmora::plan {

// P(Z <= z) for a standard normal Z.
double NormalCdf(double z);

// The z with NormalCdf(z) = p, for 0 < p < 1, with a relative error near 1e-15: Acklam's
// rational approximation refined by one Halley step on NormalCdf. Gives -inf for p = 0, +inf
// for p = 1 and NaN outside [0, 1].
double NormalQuantile(double p);

}  // namespace zelmora::plan
