// Tick rules over a long listing: what the window pays per select-all, Shift range or date range.
#include "core/selection/date_range.h"
#include "core/selection/tick_rules.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int itemCount = 100'000;

// Recordings spread over about 100 days of four cameras, shaped like the card's entries.
std::vector<std::string> recordings() {
  std::vector<std::string> entries;
  entries.reserve(itemCount);
  char entry[64];
  for (int i = 0; i < itemCount; ++i) {
    const int day = i / 1000;
    const int month = 1 + day / 28;
    const int dayOfMonth = 1 + day % 28;
    const int camera = i % 4;
    std::snprintf(entry, sizeof entry, "/mnt/sd/2015_%02d_%02d/%d/2015%02d%02d_%06d_%d.avi", month,
                  dayOfMonth, camera, month, dayOfMonth, i % 1000000, camera);
    entries.emplace_back(entry);
  }
  return entries;
}

void selectAll(benchmark::State& state) {
  sdcb::Ticks ticks(itemCount, 0);
  for (auto _ : state) {
    std::fill(ticks.begin(), ticks.end(), 1); // as the list's CheckAll
    benchmark::DoNotOptimize(sdcb::anyTicked(ticks));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(selectAll);

void unselectAll(benchmark::State& state) {
  sdcb::Ticks ticks(itemCount, 1);
  for (auto _ : state) {
    std::fill(ticks.begin(), ticks.end(), 0); // as the list's UnCheckAll
    // No tick left: the answer for the buttons needs the whole list.
    benchmark::DoNotOptimize(sdcb::anyTicked(ticks));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(unselectAll);

void anyTickedOnUntickedList(benchmark::State& state) {
  const sdcb::Ticks ticks(itemCount, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(sdcb::anyTicked(ticks));
  }
  state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(anyTickedOnUntickedList);

void shiftRangeOverTheWholeList(benchmark::State& state) {
  sdcb::Ticks ticks(itemCount, 0);
  for (auto _ : state) {
    const sdcb::PressOutcome outcome = sdcb::mouseDownRule(ticks, itemCount - 1, 0, true);
    benchmark::DoNotOptimize(outcome);
    benchmark::DoNotOptimize(sdcb::anyTicked(ticks));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(shiftRangeOverTheWholeList);

void dateRange(benchmark::State& state) {
  const sdcb::TextList entries(recordings());
  sdcb::Ticks ticks(itemCount, 0);
  std::size_t inRange = 0;
  // The range writes its ticks whatever they were, so one list serves every round.
  for (auto _ : state) {
    inRange =
        sdcb::applyDateRange(entries, ticks, sdcb::ListingMode::Avi, "2015_02_01", "2015_03_15");
    benchmark::DoNotOptimize(sdcb::anyTicked(ticks));
    benchmark::ClobberMemory();
  }
  state.counters["inRange"] = static_cast<double>(inRange);
  state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(dateRange);

} // namespace

BENCHMARK_MAIN();
