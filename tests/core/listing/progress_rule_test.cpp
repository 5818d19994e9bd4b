/*
 * Checks progressBarPosition, which scales a raw progress report into the bar's position, and
 * isCompletion, which compares a report with its maximum. Both run as parameterised tables of
 * plain value pairs.
 */
#include "core/listing/progress_rule.h"

#include <gtest/gtest.h>

#include <climits>

namespace sdcb {
namespace {

struct PositionCase {
  int progress;
  int position;
};

class ProgressBarPosition : public testing::TestWithParam<PositionCase> {};

TEST_P(ProgressBarPosition, ScalesTheReportIntoTheBar) {
  // In the table, reports up to 1000 pass unchanged. From 1001 to 2000 they are halved (1001 gives
  // 500, 1500 gives 750). From 2001 they are divided by three with the remainder dropped (2999
  // gives 999, 3003 gives 1001, INT_MAX gives INT_MAX / 3). Negative values pass unchanged.
  EXPECT_EQ(progressBarPosition(GetParam().progress), GetParam().position);
}

// The bar draws values below 0 as empty and above 1000 as full.
INSTANTIATE_TEST_SUITE_P(Reports, ProgressBarPosition,
                         testing::Values(PositionCase{0, 0}, PositionCase{500, 500},
                                         PositionCase{1000, 1000}, PositionCase{1001, 500},
                                         PositionCase{1500, 750}, PositionCase{2000, 1000},
                                         PositionCase{2001, 667}, PositionCase{2999, 999},
                                         PositionCase{3000, 1000}, PositionCase{3003, 1001},
                                         PositionCase{-1, -1}, PositionCase{INT_MIN, INT_MIN},
                                         PositionCase{INT_MAX, INT_MAX / 3}));

struct CompletionCase {
  int progress;
  int progressMax;
  bool completion;
};

class IsCompletion : public testing::TestWithParam<CompletionCase> {};

// Equal negative pairs such as -1 and -1 complete as well, while a progress above its maximum does
// not.
TEST_P(IsCompletion, OnlyEqualValuesComplete) {
  EXPECT_EQ(isCompletion(GetParam().progress, GetParam().progressMax), GetParam().completion);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, IsCompletion,
    testing::Values(CompletionCase{0, 0, true}, CompletionCase{10000, 10000, true},
                    CompletionCase{-1, -1, true}, CompletionCase{500, 10000, false},
                    CompletionCase{3003, 10000, false}, CompletionCase{-1, 10000, false},
                    CompletionCase{10000, 500, false}, CompletionCase{0, -1, false}));

} // namespace
} // namespace sdcb
