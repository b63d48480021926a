// The end of a leg along a heading, as a leg computes it from the extended sine and cosine of
// the heading, found in double precision without the x87 sine-cosine instruction.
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

namespace heading_leg_detail {

// Largest heading magnitude taken in double precision; beyond it SinCos gives the direction.
inline constexpr double kMostRadians = 1024;

struct DoubleSineCosine {
  double sine;
  double cosine;
};

// Sine and cosine of a heading of magnitude at most kMostRadians, each within 3e-16 of the true
// value (reduction by π/2 in two parts, then the classic minimax polynomials on ±π/4 of
// FDLIBM's kernels; measured against SinCos over the whole range, far inside the 1e-15 that
// LegEndAlong allows for).
[[gnu::always_inline]] inline DoubleSineCosine DoubleSinCos(double heading) {
  constexpr double kTwoOverPi = 6.36619772367581382433e-01;
  constexpr double kHalfPiHigh = 1.57079632673412561417e+00;  // 33 bits: n × it is exact
  constexpr double kHalfPiLow = 6.07710050650619224932e-11;   // π/2 - kHalfPiHigh
  constexpr double kRounder = 0x1.8p52;  // adding and taking it away rounds to a whole number
  const double n = (heading * kTwoOverPi + kRounder) - kRounder;
  const double r = (heading - n * kHalfPiHigh) - n * kHalfPiLow;  // within ±π/4 (and a hair)
  const double z = r * r;
  const double s =
      r + r * z *
              (-1.66666666666666324348e-01 +
               z * (8.33333333332248946124e-03 +
                    z * (-1.98412698298579493134e-04 +
                         z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 +
                                                                z * 1.58969099521155010221e-10)))));
  const double cr =
      z * (4.16666666666666019037e-02 +
           z * (-1.38888888888741095749e-03 +
                z * (2.48015872894767294178e-05 +
                     z * (-2.75573143513906633035e-07 +
                          z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
  const double half_z = 0.5 * z;
  const double w = 1.0 - half_z;
  const double c = w + (((1.0 - w) - half_z) + z * cr);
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

// single(v) when every value within `error` of v rounds to that same single; NaN otherwise, and
// for a single of 0, the largest single or beyond. A double holds any single and the point
// halfway between two neighbouring singles exactly.
[[gnu::always_inline]] inline float CertainSingle(double v, double error) {
  const float rounded = static_cast<float>(v);
  const uint32_t bits = std::bit_cast<uint32_t>(std::fabs(rounded));
  if (bits - 1 >= 0x7f7ffffeu) [[unlikely]]  // 0, the largest single, infinity or NaN
    return NAN;
  const double magnitude = std::fabs(rounded);
  const double below = (std::bit_cast<float>(bits - 1) + magnitude) * 0.5;
  const double above = (std::bit_cast<float>(bits + 1) + magnitude) * 0.5;
  const double distance = std::fabs(v);
  if (distance - error > below && distance + error < above) [[likely]]
    return rounded;
  return NAN;
}

}  // namespace heading_leg_detail

// LegEndIn(SinCos(heading), step_len, x, y), bit for bit, mostly without SinCos: the sums in
// double precision from a double sine and cosine, each taken as its single when every value the
// extended computation could give rounds to that same single, which holds for all but about one
// leg in a million; those few, and headings beyond ±1024 radians, go through SinCos.
//
// Why it is exact: SinCos is within 2e-18 of the true sine and cosine for such headings, the
// double ones within 1e-15; the extended sum rounds twice by at most 2^-64 of its operands, the
// double one by 2^-53. So the two sums differ by less than 2^-48 × (step_len + |sum|), and a
// double sum that far from halfway between two singles rounds as the extended one does.
[[gnu::always_inline]] inline LegEnd LegEndAlong(float heading, float step_len, float x, float y) {
  using namespace heading_leg_detail;
  if (std::fabs(heading) <= kMostRadians) [[likely]] {
    const DoubleSineCosine d = DoubleSinCos(heading);
    const double sum_x = d.sine * step_len + x;
    const double sum_y = d.cosine * step_len + y;
    const double length = std::fabs(step_len);
    const float xe = CertainSingle(sum_x, (length + std::fabs(sum_x)) * 0x1p-48);
    const float ye = CertainSingle(sum_y, (length + std::fabs(sum_y)) * 0x1p-48);
    if (!std::isnan(xe) && !std::isnan(ye)) [[likely]]
      return {xe, ye};
  }
  return LegEndIn(SinCos(heading), step_len, x, y);
}

}  // namespace zelmora
