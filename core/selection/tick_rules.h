#pragma once

#include <vector>

namespace sdcb {

// One tick per list item, in item order: 0 unticked, anything else ticked.
using Ticks = std::vector<char>;

// True when at least one item is ticked. Both transfer buttons follow this after every change.
bool anyTicked(const Ticks& ticks);

// Ticks every item from the anchor to the pressed item, both included, in either direction.
// Both ends are clamped to the list, so an anchor left over from a longer listing is safe.
void applyShiftPress(Ticks& ticks, int currentItem, int anchorItem);

struct PressOutcome {
  int currentItem;   // the pressed item; -1 when the press fell where there is no item
  int anchorItem;    // the anchor for the next Shift press
  bool rangeApplied; // when true the pressed item is already ticked: the list must not toggle it
};

// A mouse press on item itemIndex (-1: no item) with the given anchor. A press where there is no
// item changes nothing: the ticks stay, the anchor is returned unchanged and currentItem is -1,
// which tells the caller to keep its current item. Any other press may apply a Shift range and
// then makes the pressed item the anchor.
PressOutcome mouseDownRule(Ticks& ticks, int itemIndex, int anchorItem, bool shift);

} // namespace sdcb
