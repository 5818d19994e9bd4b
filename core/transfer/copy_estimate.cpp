/*
 * Turns a CopyProgress snapshot into the overall byte rate and an estimate of the seconds left for
 * the whole copy. copyTimeLeft reuses copyRate when only the file in hand remains.
 */
#include "core/transfer/copy_estimate.h"

#include <algorithm>
#include <limits>

namespace sdcb {

namespace {
constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
}

double copyRate(const CopyProgress& progress) {
  // The negated test also catches NaN. A zero or negative time then gives rate 0 rather than a
  // division by it.
  if (!(progress.seconds > 0)) return 0.0;
  return static_cast<double>(progress.bytes) / progress.seconds;
}

double copyTimeLeft(const CopyProgress& progress) {
  const int filesLeft = progress.filesTotal - progress.filesDone;
  if (filesLeft <= 0) return 0.0;
  const bool lengthKnown = progress.currentExpected >= 0;
  // A negative length is clamped to 0 before the unsigned cast, so it never wraps to a huge value.
  const auto expected =
      static_cast<std::uint64_t>(std::max<std::int64_t>(progress.currentExpected, 0));
  if (filesLeft == 1 && lengthKnown) {
    if (progress.currentReceived >= expected) return 0.0;
    const double rate = copyRate(progress);
    if (!(rate > 0)) return kUnknown;
    return static_cast<double>(expected - progress.currentReceived) / rate;
  }
  // Sizes of the files still to come are not known before they are asked for: by files.
  double share = 0.0;
  // For example, with 2 of 5 files done, the third half in and 100 seconds gone, done is 2.5 and
  // the result is 100 / 2.5 * 2.5 = 100 seconds.
  if (lengthKnown && expected > 0) {
    share = std::min(1.0,
                     static_cast<double>(progress.currentReceived) / static_cast<double>(expected));
  }
  const double done = progress.filesDone + share;
  if (!(done > 0) || !(progress.seconds > 0)) return kUnknown;
  return progress.seconds / done * (progress.filesTotal - done);
}

} // namespace sdcb
