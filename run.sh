#!/usr/bin/env bash
# Installs what is missing, builds, starts a simulated video server with a generated card and
# opens the window pointed at it. Without a display the window runs on a virtual display that is
# served over VNC on 127.0.0.1 only, behind a password made for each run; reach it from another
# machine through an SSH tunnel.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSDCB_BENCH=OFF -DSDCB_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target SDCardBrowser videoserver-sim

exe="$build/app/SDCardBrowser"
ini="$build/app/SDCardBrowser.ini"
# The demo card's days end yesterday, so that "yesterday's recordings" finds some: a card made on
# an earlier day is replaced by a fresh one.
yesterday=$(date -d yesterday +%Y-%m-%d)
cards="$build/demo-card"
card="$cards/until-$yesterday"
mkdir -p "$card"
find "$cards" -mindepth 1 -maxdepth 1 ! -name "until-$yesterday" -exec rm -rf {} +

# Keep the port of an existing demo settings file so that it stays valid between runs.
port=0
if [ -f "$ini" ]; then
  port=$(sed -n 's/^URL=127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$ini" | head -n 1)
  port=${port:-0}
fi

simlog="$build/demo-sim.log"
coproc SIM { exec "$build/sim/videoserver-sim" --card "$card" --generate 3000 --days-end "$yesterday" \
  --user admin --password admin --port "$port" 2>"$simlog"; }
simpid=$SIM_PID
# Everything this script starts is ended by its process id when the script ends, however it ends.
started=()
scratch=""
cleanup() {
  kill "$simpid" 2>/dev/null || true
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$scratch" ]; then rm -rf "$scratch"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if ! read -r -t 60 actual <&"${SIM[0]}"; then
  if [ "$port" != 0 ]; then
    echo "Port $port is busy; starting the simulator on a free port."
    coproc SIM { exec "$build/sim/videoserver-sim" --card "$card" --generate 3000 --days-end "$yesterday" \
      --user admin --password admin 2>"$simlog"; }
    simpid=$SIM_PID
    read -r -t 60 actual <&"${SIM[0]}"
  else
    echo "The simulator did not start; see $simlog" >&2
    exit 1
  fi
fi
echo "Simulated video server on 127.0.0.1:$actual (user admin, password admin), card in $card"

if [ ! -f "$ini" ]; then
  mkdir -p "$build/demo-downloads"
  umask 077
  cat >"$ini" <<INI
[IP_Cam]
URL=127.0.0.1:$actual
UserName=admin
Password=admin
Directory=$(cd "$build" && pwd)/demo-downloads
INI
elif [ "$actual" != "$port" ]; then
  sed -i "s/^URL=127\.0\.0\.1:[0-9]*/URL=127.0.0.1:$actual/" "$ini"
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # No display: a virtual one, with a random cookie so that only this user's programs may draw
  # on it, served by x11vnc on the loopback interface only, behind a password made for this run.
  scratch=$(mktemp -d)
  export XAUTHORITY="$scratch/Xauthority"
  cookie=$(mcookie)
  : >"$XAUTHORITY"
  xauth -q add :0 . "$cookie" # the server accepts every cookie in its file, whatever display
  # Xvfb picks a free display and says which on a pipe that this script holds open for reading
  # as long as it runs, so that it can never write into a closed pipe later.
  mkfifo "$scratch/display"
  exec {displayIn}<>"$scratch/display"
  Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1280x1024x24 \
    3>"$scratch/display" 2>"$build/demo-xvfb.log" &
  started+=($!)
  if ! read -r -t 30 -u "$displayIn" display || [ -z "$display" ]; then
    echo "The virtual display did not start; see $build/demo-xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$display"
  xauth -q add "$DISPLAY" . "$cookie"
  if command -v openbox >/dev/null; then # a window manager, so that the window can be moved
    openbox >/dev/null 2>&1 &
    started+=($!)
  fi

  . scripts/demo-vnc.sh
  vncStarted=0
  demoVnc "$scratch" 5900 "$build/demo-vnc.log" && vncStarted=1
  if [ -n "$vncpid" ]; then started+=("$vncpid"); fi
  if [ "$vncStarted" != 1 ]; then
    echo "The VNC server did not start; see $build/demo-vnc.log" >&2
    exit 1
  fi
  host=$(hostname -f 2>/dev/null || hostname)
  echo "No display: the window is served over VNC on 127.0.0.1:$vncport only (nothing listens"
  echo "on other interfaces). VNC password for this run: $vncpassword"
  echo "On this machine, point a VNC viewer at localhost:$vncport. From another machine, open an"
  echo "SSH tunnel first:"
  echo "  ssh -L $vncport:localhost:$vncport $(id -un)@$host"
  echo "then point a VNC viewer there at localhost:$vncport."
  echo "Close the window or press Ctrl+C to stop."
  export QT_QPA_PLATFORM=xcb
fi
# In the background, so that a signal to this script ends the wait and the cleanup runs at once.
"$exe" &
started+=($!)
wait "${started[-1]}"
