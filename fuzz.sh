#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) and runs each
# for the given number of seconds (default 60), starting from its seed corpus in fuzz/corpus.
# Prints executions and coverage per target; a finding is saved in build-fuzz/fuzz and ends the
# script with an error once every target has run.
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-60}
scripts/deps.sh
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DSDCB_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
found=0
for source in fuzz/fuzz_*.cpp; do
  target=$(basename "$source" .cpp)
  name=${target#fuzz_}
  # Inputs that reach new code are kept in the build folder, so that the next run goes on from them.
  work="$build/fuzz/corpus/$name"
  log="$build/fuzz/$name.log"
  mkdir -p "$work"
  status=ok
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/$name-" -dict="fuzz/dict/$name.dict" \
    "$work" "fuzz/corpus/$name" >"$log" 2>&1 || { status="FOUND A FAULT, see $log"; found=1; }
  runs=$(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -o 'cov: [0-9]* ft: [0-9]*' || echo '?')
  printf '%-12s %10s executions  %s (edges, features)  %s\n' "$name" "$runs" "$coverage" "$status"
done
exit "$found"
