/*
 * Tests the text forms of byte amounts, transfer rates and durations. formatAmount uses steps of
 * 1000 and shows whole bytes below a thousand, else two decimals. formatRate adds "/s" and shows
 * zero for a negative, NaN or infinite rate. formatDuration takes its unit words from the caller
 * and returns empty text when the seconds are not finite or are too large.
 */
#include "core/transfer/transfer_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace sdcb {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(FormatAmount, BytesBelowAThousandElseTwoDecimalsOfTheLargestFittingUnit) {
  // The unit is chosen after rounding, and GB is the largest, so the uint64 maximum shows as over
  // eighteen billion GB.
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1'000, "1.00 kB"},
      {1'005, "1.01 kB"},
      {1'500, "1.50 kB"},
      {10'050, "10.05 kB"},
      {999'994, "999.99 kB"},
      {999'995, "1.00 MB"}, // would round to 1000.00 kB
      {1'000'000, "1.00 MB"},
      {12'345'678, "12.35 MB"},
      {999'995'000, "1.00 GB"},
      {1'000'000'000, "1.00 GB"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073.71 GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatAmount(c.bytes), c.text) << c.bytes;
  }
}

TEST(FormatRate, IsTheAmountPerSecondAndZeroWhenNotMeasurable) {
  // 999.4 rounds to 999 bytes/s, while 999.6 rounds to 1000 and moves up to kB/s. A rate of 1e30
  // gives the same text as the uint64 maximum, so rates that big are capped there.
  const struct {
    double rate;
    const char* text;
  } cases[] = {
      {0, "0 bytes/s"},     {999.4, "999 bytes/s"}, {999.6, "1.00 kB/s"},
      {1'500, "1.50 kB/s"}, {2.5e6, "2.50 MB/s"},   {-3, "0 bytes/s"},
      {nan, "0 bytes/s"},   {inf, "0 bytes/s"},     {1e30, "18446744073.71 GB/s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatRate(c.rate), c.text) << c.rate;
  }
}

TEST(FormatDuration, UsesTheGivenWordsAndWholeSeconds) {
  // Seconds are rounded to a whole number first, so 59.5 becomes 60, which is "1 minutes 0 sec".
  // Minutes never roll into hours, and the word never changes to a singular.
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0 sec"},
      {42, "42 sec"},
      {59.4, "59 sec"},
      {59.5, "1 minutes 0 sec"},
      {185, "3 minutes 5 sec"},
      {3'600, "60 minutes 0 sec"},
      {-3, "0 sec"},
      {nan, ""},
      {inf, ""},
      {1e300, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDuration(c.seconds, "sec", "minutes"), c.text) << c.seconds;
  }
  EXPECT_EQ(formatDuration(125, "s", "min"), "2 min 5 s");
}

} // namespace
} // namespace sdcb
