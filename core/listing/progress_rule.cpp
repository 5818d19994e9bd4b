/*
 * Maps browser progress reports onto the 0 to 1000 bar and recognises the final report.
 */
#include "core/listing/progress_rule.h"

namespace sdcb {

int progressBarPosition(int progress) {
  if (progress > 2000) return progress / 3;
  if (progress <= 1000) return progress;
  return progress / 2;
}

bool isCompletion(int progress, int progressMax) {
  return progress == progressMax;
}

} // namespace sdcb
