// How fast the ledger tells, for every entry of a large listing, whether it was fetched: one
// states() load of a server's rows and a hash lookup per listed entry. Goal: a listing of a
// million entries in 0.3 s at most.
#include "core/ledger/ledger.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 1'000'000;
const std::string kServer = "http://192.168.1.20:80";

// A recording's card path as the simulated server lists it; unique by camera, day and time.
std::string entryOf(int i) {
  const int camera = i % 4;
  const int second = (i / 4) % 8640 * 10;
  const int dayIndex = i / (4 * 8640);
  const int month = 1 + dayIndex / 28, day = 1 + dayIndex % 28;
  char text[80];
  std::snprintf(text, sizeof text, "/mnt/sd/2024_%02d_%02d/%d/C%d_2024_%02d_%02d_%02d%02d%02d.avi",
                month, day, camera, camera, month, day, second / 3600, second / 60 % 60,
                second % 60);
  return text;
}

// One ledger for the whole run, filled once in one transaction, removed at exit.
struct Filled {
  fs::path folder;
  std::unique_ptr<sdcb::Ledger> ledger;
  std::vector<std::string> listing;

  Filled() {
    std::string pattern = (fs::temp_directory_path() / "ledger_bench.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    sdcb::LedgerOpen opened = sdcb::Ledger::open(folder);
    if (!opened.ledger) std::abort();
    ledger = std::move(opened.ledger);
    int i = 0;
    const bool filled = ledger->recordAll([&](sdcb::FileRow& row) {
      if (i == kRows) return false;
      row.server = kServer;
      row.entry = entryOf(i);
      row.localName = row.entry.substr(row.entry.rfind('/') + 1);
      row.length = 1'000'000 + static_cast<std::uint64_t>(i);
      row.validator = "\"5f3a-1b\"";
      row.sha256 = std::string(64, 'c');
      row.fetchedAt = 1'781'000'000 + i;
      ++i;
      return true;
    });
    if (!filled) std::abort();
    listing.reserve(kRows);
    for (int k = 0; k < kRows; ++k)
      listing.push_back(entryOf(k));
    std::sort(listing.begin(), listing.end());
  }
  ~Filled() {
    ledger.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Filled& filled() {
  static Filled instance;
  return instance;
}

// The listing in card order (sorted, as the card lists it): each lookup is a step.
void BM_StatesAndLookups(benchmark::State& state) {
  Filled& f = filled();
  for (auto _ : state) {
    const auto states = f.ledger->states(kServer);
    sdcb::EntryStates::InOrder lookup(states);
    std::size_t fetched = 0;
    for (const std::string& entry : f.listing) {
      const auto found = lookup.find(entry);
      fetched += found && found->kind == sdcb::EntryState::Kind::Fetched;
    }
    if (fetched != f.listing.size()) state.SkipWithError("an entry was not found");
    benchmark::DoNotOptimize(fetched);
  }
  state.counters["entries/s"] =
      benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StatesAndLookups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same listing in a shuffled order: every lookup hashes.
void BM_StatesAndShuffledLookups(benchmark::State& state) {
  Filled& f = filled();
  std::vector<std::uint32_t> order(f.listing.size());
  std::iota(order.begin(), order.end(), 0u);
  std::shuffle(order.begin(), order.end(), std::mt19937(20261213));
  for (auto _ : state) {
    const auto states = f.ledger->states(kServer);
    std::size_t fetched = 0;
    for (const std::uint32_t i : order)
      fetched += states.find(f.listing[i]).has_value();
    if (fetched != f.listing.size()) state.SkipWithError("an entry was not found");
    benchmark::DoNotOptimize(fetched);
  }
}
BENCHMARK(BM_StatesAndShuffledLookups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The halves apart: loading the rows, and looking the listing up in what was loaded.
void BM_StatesOnly(benchmark::State& state) {
  Filled& f = filled();
  for (auto _ : state)
    benchmark::DoNotOptimize(f.ledger->states(kServer).size());
}
BENCHMARK(BM_StatesOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_LookupsOnly(benchmark::State& state) {
  Filled& f = filled();
  const auto states = f.ledger->states(kServer);
  for (auto _ : state) {
    sdcb::EntryStates::InOrder lookup(states);
    std::size_t found = 0;
    for (const std::string& entry : f.listing)
      found += lookup.find(entry).has_value();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_LookupsOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
