// Directions of headings computed before, kept for when a heading comes again.
#pragma once

#include <bit>
#include <cstdint>

#include "model/heading_leg.h"

namespace zelmora {

// DoubleSinCos of the headings asked for lately, each kept in one of 512 slots chosen by the
// heading's bits, a later heading in the same slot replacing it: 512 entries of 24 bytes,
// 12 KiB. Under TurnAheadBias the heading wanders in steps of whole hundredths of π, and a
// heading that comes again is a single of exactly the same bits about a third of the time at a
// turn range of 15 (always at 0), so its direction need not be computed again. Every slot
// always holds DoubleSinCos of its key, so whatever it returns is exactly what DoubleSinCos
// gives. One cache per trial world: it is not to be shared between threads.
class DirectionCache {
 public:
  DirectionCache() {
    const DoubleSineCosine of_zero = DoubleSinCos(0.0f);
    for (uint32_t slot = 0; slot < kSlots; ++slot) slots_[slot] = {0, of_zero};
  }
  DirectionCache(const DirectionCache&) = delete;
  DirectionCache& operator=(const DirectionCache&) = delete;

  // DoubleSinCos(heading).
  DoubleSineCosine Of(float heading) {
    const uint32_t key = std::bit_cast<uint32_t>(heading);
    Slot& slot = slots_[(key * 2654435761u) >> (32 - kSlotBits)];  // Fibonacci hashing
    if (slot.key != key) slot = {key, DoubleSinCos(heading)};
    return slot.direction;
  }

 private:
  static constexpr int kSlotBits = 9;
  static constexpr uint32_t kSlots = 1u << kSlotBits;

  struct Slot {
    uint32_t key;  // the heading's bits
    DoubleSineCosine direction;
  };
  Slot slots_[kSlots];
};

}  // namespace zelmora
