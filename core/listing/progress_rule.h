#pragma once

namespace sdcb {

// The progress bar runs from 0 to 1000 while the browser reports far larger values: reports up to
// 1000 show as they are, up to 2000 halved, beyond that a third (integer division). The bar itself
// shows a value below 0 as empty and above 1000 as full.
int progressBarPosition(int progress);

// A report is the completion of the page when its two values are equal, whatever they are.
bool isCompletion(int progress, int progressMax);

} // namespace sdcb
