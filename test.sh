#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers (the benchmarks too, so that they keep
# building) and runs every test; then the Windows build's tests under Wine.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
build=build-test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DSDCB_SANITIZE=ON -DSDCB_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
# The program as ./run.sh and users build it: optimised, where the compiler warns of other
# things than in the sanitizer build, and warnings are errors.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DSDCB_BENCH=OFF -DSDCB_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target SDCardBrowser videoserver-sim videoserver-sim-relay
# The fuzz targets, a few seconds each over their seed corpora, in a clang build of their own.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DSDCB_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
# The Windows build's compiler, Qt, curl and SQLite are fetched and made while the tests below
# mostly wait on their servers.
mkdir -p .cache
scripts/test-windows.sh --prepare >.cache/windows-prepare.log 2>&1 &
prepare=$!
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
ctest --test-dir build-fuzz --output-on-failure
# The same suites built for Windows with MinGW, under Wine, against the simulator built above.
if ! wait "$prepare"; then
  cat .cache/windows-prepare.log
  exit 1
fi
grep '^==' .cache/windows-prepare.log || true
SDCB_NATIVE_BUILD=$PWD/build-release scripts/test-windows.sh
