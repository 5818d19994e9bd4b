#pragma once
// The whole copy as the progress dialog sums it up: its overall rate and the time left for all
// its files. Plain rules, without Qt, so that they can be tested alone.
#include <cstdint>

namespace sdcb {

struct CopyProgress {
  int filesDone = 0; // items ended, whether fetched, failed or already there
  int filesTotal = 0;
  std::uint64_t bytes = 0; // received by this copy so far, the current file's included
  double seconds = 0;      // since the copy began
  // The file in hand: its announced length (negative: none, or not yet) and what has come of it.
  std::int64_t currentExpected = -1;
  std::uint64_t currentReceived = 0;
};

// Bytes a second over the whole copy; 0 before any time has passed.
double copyRate(const CopyProgress& progress);

// Seconds until the whole copy ends. When only the file in hand is left and its length is known,
// from the bytes still to come at the overall rate; otherwise from the files left at the time a
// file has taken so far (the file in hand counted by the share of its length that has come).
// Not a number while nothing tells yet (nothing done, no time passed); 0 when every file is done.
double copyTimeLeft(const CopyProgress& progress);

} // namespace sdcb
