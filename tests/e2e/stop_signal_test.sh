#!/usr/bin/env bash
# A stop sent to the window mid-download (a logout, run.sh's clean-up): the program ends as if the
# user closed it, with the signal's exit status, the settings saved and no temp file left.
# Usage: stop_signal_test.sh <SDCardBrowser executable> <videoserver-sim executable>
set -euo pipefail
exe_src=$1
sim=$2
work=$(mktemp -d)
simpid=""
cleanup() {
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/app" "$work/card"
cp "$exe_src" "$work/app/SDCardBrowser"
# Files trickle in slowly, so that the stop finds a transfer under way.
coproc SIM { exec "$sim" --card "$work/card" --generate 40 --user admin --password pw \
  --rate 20000 --fault-path /mnt/ 2>"$work/sim.log"; }
simpid=$SIM_PID
read -r -t 60 port <&"${SIM[0]}"

downloads="$work/downloads"
cat >"$work/app/SDCardBrowser.ini" <<INI
[IP_Cam]
URL=127.0.0.1:$port
UserName=admin
Password=pw
Directory=$downloads
INI

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
source "$E2E/window_session.sh"
start_window "$WORK/app/SDCardBrowser" "$WORK/app.log"
list_all "$WORK/sim.log"
download
for _ in $(seq 1 300); do
  [ -n "$(find "$DOWNLOADS" -maxdepth 1 -name '*.part' 2>/dev/null)" ] && break
  sleep 0.1
done
if [ -z "$(find "$DOWNLOADS" -maxdepth 1 -name '*.part' 2>/dev/null)" ]; then
  echo "no transfer under way to stop" >&2
  kill "$app"
  exit 1
fi
kill -TERM "$app"
status=0
for _ in $(seq 1 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "the window did not end on TERM" >&2; kill -9 "$app"; exit 1; fi
wait "$app" || status=$?
echo "$status" >"$WORK/status"
SESSION

E2E="$(cd "$(dirname "$0")" && pwd)" WORK="$work" DOWNLOADS="$downloads" \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh"

fail=0
status=$(cat "$work/status")
[ "$status" = 143 ] || { echo "exit status $status, not 143 (TERM)" >&2; fail=1; }
parts=$(find "$downloads" -name '*.part' | wc -l)
[ "$parts" -eq 0 ] || { echo "$parts temp files left behind" >&2; fail=1; }
# The window's close saved the settings: values it writes that the file did not hold before.
grep -q '^Clear=' <(tr -d '\r' <"$work/app/SDCardBrowser.ini") || {
  echo "the settings were not saved" >&2
  fail=1
}
if [ "$fail" -ne 0 ]; then
  echo "--- app log" >&2; cat "$work/app.log" >&2 || true
  exit 1
fi
