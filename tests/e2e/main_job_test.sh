#!/usr/bin/env bash
# The main job as a user does it, on a virtual display: start the program with settings that
# point at the simulated server, press "check SD", tick "Select all", press Download, wait for
# the files, close the window. Then the download folder must equal the card's recordings byte
# for byte, and the settings file must hold what was set.
# Usage: main_job_test.sh <SDCardBrowser executable> <videoserver-sim executable>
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
password='pa:ss@w/rd'

coproc SIM { exec "$sim" --card "$work/card" --generate 120 --user admin --password "$password" \
  2>"$work/sim.log"; }
simpid=$SIM_PID
read -r -t 60 port <&"${SIM[0]}"
echo "simulator on port $port"

downloads="$work/downloads"
cat >"$work/app/SDCardBrowser.ini" <<INI
[IP_Cam]
URL=127.0.0.1:$port
UserName=admin
Password=$password
Directory=$downloads
AVIJPG=0
Cam0=1
Cam1=1
Cam2=0
Cam3=1
Ab_Date=2015_03_01
Bis_Date=2015_04_30
INI

# Recordings of cameras 0, 1 and 3: what "check SD" lists and select-all ticks.
expected=$(cd "$work/card" && find sd -path 'sd/snapshort' -prune -o -name '*.avi' -print |
  awk -F/ '$3 != "2"' | sort)
count=$(printf '%s\n' "$expected" | grep -c . || true)
echo "expecting $count files"
[ "$count" -gt 0 ]

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
source "$E2E/window_session.sh"
start_window "$WORK/app/SDCardBrowser" "$WORK/app.log"
list_all "$WORK/sim.log"
download
for _ in $(seq 1 600); do
  n=$(find "$DOWNLOADS" -maxdepth 1 -type f -name '*.avi' 2>/dev/null | wc -l)
  parts=$(find "$DOWNLOADS" -maxdepth 1 -name '*.part' 2>/dev/null | wc -l)
  [ "$n" -ge "$COUNT" ] && [ "$parts" -eq 0 ] && break
  sleep 0.1
done
sleep 1
if [ -n "${SCREENSHOT:-}" ]; then import -window root "$SCREENSHOT"; fi
xdotool windowactivate --sync "$wid" || true
xdotool key --clearmodifiers alt+F4
for _ in $(seq 1 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "the window did not close" >&2; kill "$app"; exit 1; fi
SESSION

E2E="$(cd "$(dirname "$0")" && pwd)" WORK="$work" DOWNLOADS="$downloads" COUNT="$count" \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/session.sh"

fail=0
# The folder's download ledger lies beside the files; it is checked apart.
got=$(cd "$downloads" && find . -maxdepth 1 -type f ! -name '.sdcardbrowser-ledger.sqlite*' |
  sed 's#^\./##' | sort)
if [ ! -s "$downloads/.sdcardbrowser-ledger.sqlite" ]; then
  echo "the download folder holds no ledger" >&2
  fail=1
fi
want=$(printf '%s\n' "$expected" | xargs -n1 basename | sort)
if [ "$got" != "$want" ]; then
  echo "download folder differs from the ticked files:" >&2
  diff <(echo "$want") <(echo "$got") | head -n 20 >&2
  fail=1
fi
while read -r path; do
  cmp -s "$work/card/$path" "$downloads/$(basename "$path")" || {
    echo "differs: $path" >&2
    fail=1
  }
done <<<"$expected"

ini="$work/app/SDCardBrowser.ini"
for line in "URL=127.0.0.1:$port" "UserName=admin" "Password=$password" "Directory=$downloads" \
  "Cam2=0" "Cam3=1" "AVIJPG=0" "Ab_Date=2015_03_01" "Bis_Date=2015_04_30" "Clear=5"; do
  grep -qxF "$line" <(tr -d '\r' <"$ini") || {
    echo "settings file lacks: $line" >&2
    fail=1
  }
done
if [ "$fail" -ne 0 ]; then
  echo "--- app log" >&2; cat "$work/app.log" >&2 || true
  echo "--- settings" >&2; cat "$ini" >&2
  exit 1
fi
