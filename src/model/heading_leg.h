// The end of a leg along a heading, exactly as a leg computes it from the extended sine and
// cosine of the heading, but found in double precision without the x87 sine-cosine instruction.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "model/arena_drawing.h"
#include "support/real.h"

namespace zelmora {

// The end of a leg of step_len metres from (x, y) in the direction (sine, cosine):
// single(sine × step_len + x), single(cosine × step_len + y), in extended precision. Raises the
// overflow fault when either lies beyond the single range.
inline LegEnd LegEndIn(const SineCosine& direction, float step_len, Real x, Real y) {
  return {ToSingle(direction.sine * step_len + x), ToSingle(direction.cosine * step_len + y)};
}

struct DoubleSineCosine {
  double sine;
  double cosine;
};

// Sine and cosine of a heading in double precision, each within 3e-16 of the true value (and of
// SinCos) for a heading of magnitude at most 1024 radians: a reduction by π/2 in two parts, then
// the classic minimax polynomials on ±π/4 of FDLIBM's kernels (measured against SinCos over the
// whole range, far inside the 1e-15 that LegEndAlong allows for). NaN for both beyond that range
// and for a NaN heading.
[[gnu::always_inline]] inline DoubleSineCosine DoubleSinCos(float heading) {
  if (!(std::fabs(heading) <= 1024)) [[unlikely]]
    return {NAN, NAN};
  constexpr double kTwoOverPi = 6.36619772367581382433e-01;
  constexpr double kHalfPiHigh = 1.57079632673412561417e+00;  // 33 bits: n × it is exact
  constexpr double kHalfPiLow = 6.07710050650619224932e-11;   // π/2 - kHalfPiHigh
  constexpr double kRounder = 0x1.8p52;  // adding and taking it away rounds to a whole number
  const double n = (heading * kTwoOverPi + kRounder) - kRounder;
  const double r = (heading - n * kHalfPiHigh) - n * kHalfPiLow;  // within ±π/4 (and a hair)
  const double z = r * r;
  // Both polynomials at once, sine's coefficients in the first lane and cosine's in the second.
  using Pair = double __attribute__((vector_size(16)));
  const Pair zz = {z, z};
  Pair p = Pair{1.58969099521155010221e-10, -1.13596475577881948265e-11} * zz +
           Pair{-2.50507602534068634195e-08, 2.08757232129817482790e-09};
  p = p * zz + Pair{2.75573137070700676789e-06, -2.75573143513906633035e-07};
  p = p * zz + Pair{-1.98412698298579493134e-04, 2.48015872894767294178e-05};
  p = p * zz + Pair{8.33333333332248946124e-03, -1.38888888888741095749e-03};
  p = p * zz + Pair{-1.66666666666666324348e-01, 4.16666666666666019037e-02};
  const double s = r + r * z * p[0];
  const double half_z = 0.5 * z;
  const double w = 1.0 - half_z;
  const double c = w + (((1.0 - w) - half_z) + z * (z * p[1]));
  switch (static_cast<int64_t>(n) & 3) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
  }
}

namespace heading_leg_detail {

// Whether single(v) is certain: v is a sum of magnitude at least step_len (and within the
// normal singles) that lies more than 64 units in the last place of v from halfway between two
// neighbouring singles. A single keeps 24 of the 53 bits of a double's significand, so the 29
// bits it drops tell how far v lies from halfway, which is at exactly 2^28 of them. Computed
// without branches, so that the two sums of a leg are settled by one.
[[gnu::always_inline]] inline bool IsCertainSingle(double v, float step_len) {
  const double magnitude = std::fabs(v);
  const uint64_t dropped = std::bit_cast<uint64_t>(v) & ((uint64_t{1} << 29) - 1);
  return (magnitude >= step_len) & (magnitude >= 0x1p-100) & (magnitude < 0x1p127) &
         (dropped - ((uint64_t{1} << 28) - 64) > 128);
}

}  // namespace heading_leg_detail

// LegEndIn(SinCos(heading), step_len, x, y), bit for bit, given near = DoubleSinCos(heading):
// the sums in double precision, each taken as its single when every value the extended
// computation could give rounds to that same single. That holds for all but a few legs in a
// million; those, and headings beyond ±1024 radians, go through SinCos. step_len must not be
// negative.
//
// Why it is exact: for such headings DoubleSinCos lies within 3e-16 of SinCos (measured over
// the whole range, and held there by a test), and 1e-15 is allowed for; the extended sum rounds
// twice by at most 2^-64 of its operands, the double one twice by 2^-53. For a sum of magnitude
// at least step_len the two sums therefore differ by less than 2^-49.5 of it, under 12 units in
// the last place of the double sum; a double sum 64 units from halfway between two singles
// rounds as the extended one does.
[[gnu::always_inline]] inline LegEnd LegEndAlong(float heading, const DoubleSineCosine& near,
                                                 float step_len, float x, float y) {
  using heading_leg_detail::IsCertainSingle;
  const double sum_x = near.sine * step_len + x;
  const double sum_y = near.cosine * step_len + y;
  if (IsCertainSingle(sum_x, step_len) & IsCertainSingle(sum_y, step_len)) [[likely]]
    return {static_cast<float>(sum_x), static_cast<float>(sum_y)};
  return LegEndIn(SinCos(heading), step_len, x, y);
}

}  // namespace zelmora
