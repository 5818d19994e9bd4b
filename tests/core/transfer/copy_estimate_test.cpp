/*
 * Tests copyRate and copyTimeLeft on CopyProgress values. The cases read the six fields as files
 * done, files queued, bytes copied, seconds elapsed, the current file's length (-1 when unknown)
 * and its bytes come so far.
 */
#include "core/transfer/copy_estimate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sdcb {
namespace {

TEST(CopyRate, IsAllBytesOverAllTimeAndZeroBeforeAnyTime) {
  // The rate is all bytes over all seconds: 4,000,000 in 4 s gives 1,000,000. Zero, negative or
  // NaN time gives 0.
  EXPECT_DOUBLE_EQ(copyRate({2, 5, 4'000'000, 4.0, -1, 0}), 1'000'000.0);
  EXPECT_DOUBLE_EQ(copyRate({0, 5, 100, 0.0, -1, 0}), 0.0);
  EXPECT_DOUBLE_EQ(copyRate({0, 5, 100, -1.0, -1, 0}), 0.0);
  EXPECT_DOUBLE_EQ(copyRate({0, 5, 100, std::nan(""), -1, 0}), 0.0);
}

TEST(CopyTimeLeft, FromTheBytesWhenTheyAreKnownElseFromTheFilesLeft) {
  const struct {
    const char* what;
    CopyProgress progress;
    double seconds; // NaN: not known
  } cases[] = {
      {"every file done", {5, 5, 10'000, 10.0, -1, 0}, 0.0},
      {"more done than queued", {6, 5, 10'000, 10.0, -1, 0}, 0.0},
      {"an empty copy", {0, 0, 0, 0.0, -1, 0}, 0.0},
      // The last file, of known length: 3 MB to come at 1 MB/s over the copy.
      {"last file by its bytes", {4, 5, 8'000'000, 8.0, 5'000'000, 2'000'000}, 3.0},
      {"last file complete, not yet ended", {4, 5, 8'000'000, 8.0, 2'000'000, 2'000'000}, 0.0},
      {"last file of length zero", {4, 5, 8'000'000, 8.0, 0, 0}, 0.0},
      {"a single file at its start", {0, 1, 0, 0.5, 1'000, 0}, std::nan("")},
      {"a single file half come", {0, 1, 500, 1.0, 1'000, 500}, 1.0},
      // Files after this one: 2 of 6 done in 10 s, 5 s a file, 4 left.
      {"by files, the current one unknown", {2, 6, 999, 10.0, -1, 0}, 20.0},
      {"by files, the current one half come", {1, 4, 999, 9.0, 100, 50}, 15.0},
      {"last file without a length, by files", {3, 4, 999, 6.0, -1, 0}, 2.0},
      {"nothing done, no share known", {0, 3, 500, 4.0, -1, 500}, std::nan("")},
      {"no time passed", {1, 3, 500, 0.0, -1, 0}, std::nan("")},
  };
  // A known current length is turned into a time through its bytes left at the overall rate.
  // Otherwise time left is counted in files: in the half-come case, 1.5 files done in 9 s is 6 s a
  // file, and 2.5 files left give 15 s. NaN means no file share is known or no time has passed.
  for (const auto& c : cases) {
    const double left = copyTimeLeft(c.progress);
    if (std::isnan(c.seconds)) {
      EXPECT_TRUE(std::isnan(left)) << c.what << ": " << left;
    } else {
      EXPECT_DOUBLE_EQ(left, c.seconds) << c.what;
    }
  }
}

} // namespace
} // namespace sdcb
