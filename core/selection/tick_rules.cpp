/*
 * anyTicked scans the tick bytes for a nonzero one. applyShiftPress sets a range clamped to the
 * list. mouseDownRule rejects presses outside the list, then applies the Shift range and moves the
 * anchor.
 */
#include "core/selection/tick_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace sdcb {

bool anyTicked(const Ticks& ticks) {
  // 64 ticks per step, folded together without branching so that the compiler can vectorise:
  // the window asks this after every change, also on long lists.
  constexpr std::size_t wordsPerBlock = 8;
  constexpr std::size_t blockSize = wordsPerBlock * sizeof(std::uint64_t);
  const char* data = ticks.data();
  const std::size_t size = ticks.size();
  std::size_t i = 0;
  // Only whole 64-byte blocks go through here. With 130 ticks, bytes 0 to 127 form two blocks and
  // bytes 128 and 129 are left for any_of.
  for (; i + blockSize <= size; i += blockSize) {
    std::uint64_t words[wordsPerBlock];
    // memcpy reads the char data as words without alignment or aliasing trouble.
    std::memcpy(words, data + i, blockSize);
    std::uint64_t any = 0;
    for (const std::uint64_t word : words) {
      any |= word;
    }
    if (any != 0) {
      return true;
    }
  }
  return std::any_of(data + i, data + size, [](char tick) { return tick != 0; });
}

void applyShiftPress(Ticks& ticks, int currentItem, int anchorItem) {
  if (ticks.empty()) {
    return;
  }
  const long last = static_cast<long>(ticks.size()) - 1;
  // With 10 items, anchor 50 and current item 3 give first 3 and end 9, so items 3 to 9 get
  // ticked. A negative value clamps to 0.
  const long first = std::clamp<long>(std::min(currentItem, anchorItem), 0, last);
  const long end = std::clamp<long>(std::max(currentItem, anchorItem), 0, last);
  std::fill(ticks.begin() + first, ticks.begin() + end + 1, 1);
}

PressOutcome mouseDownRule(Ticks& ticks, int itemIndex, int anchorItem, bool shift) {
  if (itemIndex < 0 || static_cast<std::size_t>(itemIndex) >= ticks.size()) {
    return {-1, anchorItem, false};
  }
  if (shift) {
    applyShiftPress(ticks, itemIndex, anchorItem);
  }
  // rangeApplied simply mirrors shift, since the range has just been applied when it is set.
  return {itemIndex, itemIndex, shift};
}

} // namespace sdcb
