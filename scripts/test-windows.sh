#!/usr/bin/env bash
# The tests built for Windows, run under Wine (offscreen, a Wine prefix of their own) against the
# simulator running natively on loopback, reached through videoserver-sim-relay. Tests listed in
# tests/wine_exclusions.txt are left out. Skipped, with a note, when no MinGW Qt is at hand.
#   SDCB_NATIVE_BUILD  the native build with videoserver-sim and its relay (default build-release)
#   --prepare          only install the packages and make Qt, curl, SQLite and GoogleTest for
#                      Windows (test.sh does this while the native tests run)
set -euo pipefail
source "$(dirname "$0")/windows-common.sh"
cd "$root"
if ! windows_qt_at_hand; then
  echo "== Windows tests skipped: no MinGW Qt in $shared or $cache (see README, Windows)"
  exit 0
fi
if [ "${1:-}" = "--prepare" ]; then
  # One compiler at a time: the native tests run beside it.
  export SDCB_WIN_JOBS=1
  t=$(stamp); windows_packages; took "packages" "$t"
  t=$(stamp); windows_qt; took "Qt for Windows" "$t"
  t=$(stamp); windows_deps; took "curl and SQLite" "$t"
  t=$(stamp); windows_gtest; took "GoogleTest" "$t"
  exit 0
fi
began=$(stamp)
build=${SDCB_WIN_BUILD:-$root/build-win}
native=${SDCB_NATIVE_BUILD:-$root/build-release}
SDCB_WIN_BUILD=$build SDCB_WIN_TESTS=ON ./build-windows.sh

if [ ! -x "$native/sim/videoserver-sim" ] || [ ! -x "$native/sim/videoserver-sim-relay" ]; then
  [ -f "$native/CMakeCache.txt" ] ||
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DSDCB_BENCH=OFF -DSDCB_TESTS=OFF >/dev/null
  cmake --build "$native" -j"$(nproc)" --target videoserver-sim videoserver-sim-relay
fi

t=$(stamp)
windows_wine_env
took "Wine prefix" "$t"
work=$(mktemp -d)
relay_pid=""
cleanup() {
  if [ -n "$relay_pid" ]; then kill "$relay_pid" 2>/dev/null || true; wait "$relay_pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true # this prefix's own Wine processes only
  rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/port"
"$native/sim/videoserver-sim-relay" --sim "$native/sim/videoserver-sim" >"$work/port" \
  2>"$work/relay.log" &
relay_pid=$!
read -r relay_port <"$work/port"

# Wine passes ordinary variables as they are; Qt's own need the prefix WINE, which it drops.
export SDCB_SIM_RELAY=$relay_port
export WINEQT_QPA_PLATFORM=offscreen
export WINEQT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\dejavu'
export WINEQT_FORCE_STDERR_LOGGING=1

excluded=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' tests/wine_exclusions.txt | grep -v '^$' |
  paste -sd: - || true)
filter="--gtest_filter=-${excluded}"
mapfile -t suites < <(find "$build/tests" -name '*_test.exe' | sort)
echo "== running ${#suites[@]} test programs under Wine${excluded:+, leaving out $excluded}"
t=$(stamp)
# One Wine process per test program, two at a time; each program's output goes to its log.
printf '%s\n' "${suites[@]}" | xargs -P "$(nproc)" -I{} sh -c '
  exe=$1; log=$2/$(basename "$exe" .exe).log
  if wine "$exe" "$3" --gtest_brief=1 >"$log" 2>&1; then echo "passed  $(basename "$exe")";
  else echo "FAILED  $(basename "$exe")"; touch "$log.failed"; fi' sh {} "$work" "$filter"
took "the Windows tests under Wine" "$t"
failed=0
for log in "$work"/*.log.failed; do
  [ -e "$log" ] || continue
  failed=1
  echo "---- ${log%.failed}"
  cat "${log%.failed}"
done
took "the Windows stage" "$began"
exit $failed
