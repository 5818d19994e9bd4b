#!/usr/bin/env bash
# Installs what is missing, builds, starts a simulated video server with a generated card and
# opens the window pointed at it. Without a display the window is served over VNC.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSDCB_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target SDCardBrowser videoserver-sim

exe="$build/app/SDCardBrowser"
ini="$build/app/SDCardBrowser.ini"
card="$build/demo-card"
mkdir -p "$card"

# Keep the port of an existing demo settings file so that it stays valid between runs.
port=0
if [ -f "$ini" ]; then
  port=$(sed -n 's/^URL=127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$ini" | head -n 1)
  port=${port:-0}
fi

simlog="$build/demo-sim.log"
coproc SIM { exec "$build/sim/videoserver-sim" --card "$card" --generate 3000 \
  --user admin --password admin --port "$port" 2>"$simlog"; }
simpid=$SIM_PID
trap 'kill "$simpid" 2>/dev/null || true' EXIT
if ! read -r -t 60 actual <&"${SIM[0]}"; then
  if [ "$port" != 0 ]; then
    echo "Port $port is busy; starting the simulator on a free port."
    coproc SIM { exec "$build/sim/videoserver-sim" --card "$card" --generate 3000 \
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
  # Qt's VNC platform of this Qt version listens on every interface, not only on localhost.
  echo "No display: the window is served over VNC on port 5900 (connect to localhost:5900)."
  echo "Note: the VNC server accepts connections from other machines too; stop it with Ctrl+C."
  export QT_QPA_PLATFORM="vnc:port=5900:size=1024x768"
fi
"$exe"
