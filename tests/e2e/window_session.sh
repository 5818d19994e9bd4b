# Sourced by the end-to-end sessions on a virtual display: starts the program and clicks its
# controls at their window-relative places (the client area is 884 x 702).

# start_window EXE LOG: starts EXE with a window manager; sets app (its process id) and wid.
start_window() {
  openbox >/dev/null 2>&1 &
  sleep 1
  QT_QPA_PLATFORM=xcb "$1" >"$2" 2>&1 &
  app=$!
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name 'SD Card Browser' | head -n 1)
  sleep 1
  xdotool windowactivate --sync "$wid" || true
}
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
check_sd() { click 830 666; }
select_all() { click 14 12; }
download() { click 648 146; }
# list_all SIMLOG: "check SD", then, once the simulator's log shows the page asked for and the
# list has had time to fill, "Select all".
list_all() {
  check_sd
  for _ in $(seq 1 300); do
    grep -q 'goform/storage' "$1" && break
    sleep 0.1
  done
  sleep 3
  select_all
  sleep 1
}
