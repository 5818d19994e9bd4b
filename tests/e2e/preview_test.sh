#!/usr/bin/env bash
# Preview, System Info and Restart as a user does them, on a virtual display, against a small
# card of three recordings and three snapshots of camera 0:
# - System Info before any listing: the memo shows the server's page;
# - "check SD", tick the first and the third recording, System Info again: the memo shows the
#   page, and the list keeps its entries and ticks (the next Play fetches exactly those two);
# - Play AVI: the desktop's default application for AVI files (a recording stand-in set up in a
#   private XDG folder) gets the two recordings in list order, the second fetched only after
#   the first program has ended;
# - AVI/JPG switch, tick the first and the third snapshot, Show JPG, "next" twice: the
#   snapshots come and are shown in the order first, third, first;
# - Restart answered "Nein" sends nothing, answered "Ja" (Return) sends the restart once.
# Usage: preview_test.sh <SDCardBrowser executable> <videoserver-sim executable>
set -euo pipefail
if [ -z "${PREVIEW_TEST_DISPLAY:-}" ]; then
  PREVIEW_TEST_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
exe_src=$1
sim=$2
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

app="$work/app"
card="$work/card"
access="$work/access.log"
played="$work/played.log"
mkdir -p "$app" "$card/sd/2015_04_14/0" "$card/sd/snapshort"
cp "$exe_src" "$app/SDCardBrowser"
user=admin
password='s3cret pw'

dump() {
  for f in "$work/app.log" "$access" "$played" "$app/SDCardBrowser.ini"; do
    echo "--- $f" >&2
    cat "$f" >&2 2>/dev/null || true
  done
  if [ -n "${SCREENSHOT:-}" ]; then import -window root "$SCREENSHOT" || true; fi
}
fail() {
  echo "FAIL: $*" >&2
  dump
  exit 1
}
# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for $what"
    sleep 0.1
  done
}
sha() { sha256sum <"$1" | cut -d' ' -f1; }
count_lines() {
  local n
  n=$(grep -c -- "$1" "$2" 2>/dev/null || true)
  echo "${n:-0}"
}
at_least() { [ "$(count_lines "$1" "$2")" -ge "$3" ]; }

# The card: distinct bytes per recording, one plain colour per snapshot.
for time in 010000 020000 030000; do
  head -c $((3000 + ${time:1:1} * 100)) /dev/urandom >"$card/sd/2015_04_14/0/ch0_20150414_$time.avi"
done
convert -size 800x600 xc:'#ff0000' "$card/sd/snapshort/chn1_2015_04_14_010000.jpg"
convert -size 800x600 xc:'#00ff00' "$card/sd/snapshort/chn1_2015_04_14_020000.jpg"
convert -size 800x600 xc:'#0000ff' "$card/sd/snapshort/chn1_2015_04_14_030000.jpg"

coproc SIM { exec "$sim" --card "$card" --generate 0 --user "$user" --password "$password" \
  --access-log "$access" 2>"$work/sim.log"; }
pids+=("$SIM_PID")
read -r -t 60 port <&"${SIM[0]}"
base="http://127.0.0.1:$port"

# What the list shows, in its order: the storage page's files of camera 0.
listed() {
  curl -sf -u "$user:$password" "$base/goform/storage?cmd=get&file.count" | tr -d '\r' |
    sed -n 's/^file\.name=//p' | grep -E "$1"
}
mapfile -t avis < <(listed '^/mnt/sd/[0-9_]+/0/.*\.avi$')
mapfile -t jpgs < <(listed '^/mnt/sd/snapshort/chn1_.*\.jpg$')
[ ${#avis[@]} -eq 3 ] && [ ${#jpgs[@]} -eq 3 ] || fail "the card does not list 3 + 3 files"
card_file() { echo "$card/${1#/mnt/}"; }
# The system information page as the memo shows it: without its first line; the uptime ticks.
info_text() { tr -d '\r' | grep -v '^system\.uptime=' | grep -v '^$' || true; }
expected_info=$(curl -sf -u "$user:$password" "$base/goform/systeminfo?cmd=get" | tail -n +2 |
  info_text)
[ -n "$expected_info" ] || fail "no system information page"
: >"$access" # from here on, the log holds only the program's requests

# The recording stand-in: the default application for AVI files, in private XDG folders.
xdg="$work/xdg"
mkdir -p "$xdg/data/applications" "$xdg/config" "$xdg/system" "$xdg/system-config" "$xdg/bin"
IFS=: read -ra data_dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for dir in "${data_dirs[@]}"; do
  if [ -f "$dir/mime/mime.cache" ]; then
    ln -s "$dir/mime" "$xdg/system/mime"
    break
  fi
done
[ -e "$xdg/system/mime/mime.cache" ] || fail "no MIME database (package shared-mime-info)"
cat >"$xdg/bin/recorder.sh" <<RECORDER
#!/bin/sh
# Logs the file it got and a checksum of its bytes at start and at end; runs until the test
# creates release.N for its N-th run (at most a minute).
log="$played"
n=\$(( \$(grep -c '^start' "\$log" 2>/dev/null || true) + 1 ))
printf 'start %s %s %s\n' "\$n" "\$(sha256sum <"\$1" | cut -d' ' -f1)" "\$1" >>"\$log"
i=0
while [ ! -e "$work/release.\$n" ] && [ "\$i" -lt 1200 ]; do sleep 0.05; i=\$((i + 1)); done
printf 'end %s %s\n' "\$n" "\$(sha256sum <"\$1" | cut -d' ' -f1)" >>"\$log"
RECORDER
chmod +x "$xdg/bin/recorder.sh"
printf '[Desktop Entry]\nType=Application\nName=recorder\nExec="%s" %%f\nMimeType=video/x-msvideo;\n' \
  "$xdg/bin/recorder.sh" >"$xdg/data/applications/recorder.desktop"
printf '[Default Applications]\nvideo/x-msvideo=recorder.desktop\n' >"$xdg/config/mimeapps.list"

cat >"$app/SDCardBrowser.ini" <<INI
[IP_Cam]
URL=127.0.0.1:$port
UserName=$user
Password=$password
Directory=$work/downloads
AVIJPG=0
Cam0=1
Cam1=0
Cam2=0
Cam3=0
INI

openbox >/dev/null 2>&1 &
pids+=($!)
env -u XDG_CURRENT_DESKTOP QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$xdg/data" \
  XDG_CONFIG_HOME="$xdg/config" XDG_DATA_DIRS="$xdg/system" XDG_CONFIG_DIRS="$xdg/system-config" \
  "$app/SDCardBrowser" >"$work/app.log" 2>&1 &
apppid=$!
pids+=("$apppid")
wid=$(timeout 60 xdotool search --sync --onlyvisible --name 'SD Card Browser' | head -n 1)
[ -n "$wid" ] || fail "no window"
wait_for 10 "the window to take the focus" \
  sh -c "xdotool windowactivate --sync $wid >/dev/null 2>&1; [ \"\$(xdotool getactivewindow)\" = $wid ]"

# Window-relative places (the client area is 884 x 702).
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
tick_item() { click 13 $((32 + 16 * $1)); } # the tick box of list item N (rows of 16 pixels)
play() { click 714 146; }
next() { click 790 580; }
system_info() { click 741 665; }
restart() { click 650 666; }
check_sd() { click 830 666; }
mode_switch() { click 763 145; }
shot() { import -window "$wid" "$work/shot.png"; }
# crop GEOMETRY OUT: a part of the last screenshot.
crop() { convert "$work/shot.png" -crop "$1" +repage "$2"; }
same_image() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ]; }
caption_shot() { shot && crop 243x20+6+2 "$1"; }

# The memo's text, read as a user would: click into it, select all, copy.
memo_text() {
  click 300 200
  xdotool key --clearmodifiers ctrl+a ctrl+c
  xclip -o -selection clipboard 2>/dev/null | info_text
}
memo_shows_info() { [ "$(memo_text)" = "$expected_info" ]; }
# So that text copied before cannot pass for the memo's; the placeholder's owner ends when the
# program copies.
forget_clipboard() {
  printf 'nothing copied yet' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
  pids+=($!)
}

# 1. System Info before any listing.
caption_shot "$work/caption-start.png"
forget_clipboard
system_info
wait_for 20 "the system information request" at_least 'GET /goform/systeminfo.* 200$' "$access" 1
wait_for 20 "the memo to show the system information" memo_shows_info
caption_shot "$work/caption.png"
same_image "$work/caption-start.png" "$work/caption.png" ||
  fail "System Info without a listing changed the file list's caption"

# 2. "check SD"; tick the first and the third recording; System Info with the listing.
check_sd
wait_for 30 "the listing request" at_least 'GET /goform/storage.* 200$' "$access" 1
list_has_three_rows() {
  shot && crop 280x14+22+57 "$work/row3.png" &&
    [ "$(convert "$work/row3.png" -colorspace gray -threshold 50% -format '%[fx:int((1-mean)*w*h)]' info:)" -gt 20 ]
}
wait_for 20 "the list to show three recordings" list_has_three_rows
shot && crop 280x14+22+25 "$work/row1-avi.png"
tick_item 0
tick_item 2
caption_shot "$work/caption-listed.png"
forget_clipboard
system_info
wait_for 20 "the second system information request" \
  at_least 'GET /goform/systeminfo.* 200$' "$access" 2
wait_for 20 "the memo to show the system information over the list" memo_shows_info
caption_shot "$work/caption.png"
same_image "$work/caption-listed.png" "$work/caption.png" ||
  fail "System Info with a listing changed the file list's caption"

# 3. Play AVI: the stand-in gets the first and the third recording, one after the other.
play
wait_for 30 "the recording stand-in to start" at_least '^start 1 ' "$played" 1
# While it runs (and for longer than a program that hands the file on), nothing more comes.
sleep 2.5
[ "$(count_lines 'GET /mnt/.*\.avi 200$' "$access")" -eq 1 ] ||
  fail "a second recording was fetched while the first was still open"
[ "$(count_lines '^start' "$played")" -eq 1 ] || fail "a second program started too early"
touch "$work/release.1"
wait_for 30 "the second recording to be opened" at_least '^start 2 ' "$played" 1
touch "$work/release.2"
wait_for 30 "the second program to end" at_least '^end 2 ' "$played" 1
sleep 0.5 # a third program would start now
expected_played=$(printf '%s\n' \
  "start 1 $(sha "$(card_file "${avis[0]}")") $app/Grandstream.avi" \
  "end 1 $(sha "$(card_file "${avis[0]}")")" \
  "start 2 $(sha "$(card_file "${avis[2]}")") $app/Grandstream.avi" \
  "end 2 $(sha "$(card_file "${avis[2]}")")")
[ "$(cat "$played")" = "$expected_played" ] || {
  diff <(echo "$expected_played") "$played" >&2 || true
  fail "the stand-in did not play the first and the third recording, one after the other"
}
list_has_three_rows || fail "the list lost its recordings"
fetched=$(sed -n 's#.* GET \(/mnt/[^ ]*\.avi\) 200$#\1#p' "$access")
[ "$fetched" = "$(printf '%s\n' "${avis[0]}" "${avis[2]}")" ] ||
  fail "fetched recordings: $fetched"

# 4. JPG mode: tick the first and the third snapshot; Show JPG, then "next" twice.
mode_switch
list_shows_snapshots() {
  shot && crop 280x14+22+25 "$work/row1.png" && ! same_image "$work/row1.png" "$work/row1-avi.png"
}
wait_for 20 "the list to show the snapshots" list_shows_snapshots
tick_item 0
tick_item 2
# shows COLOUR: the picture view's middle has that colour (r, g or b).
shows() {
  shot || return 1
  local rgb
  rgb=$(convert "$work/shot.png" -format '%[fx:int(255*p{465,331}.r)] %[fx:int(255*p{465,331}.g)] %[fx:int(255*p{465,331}.b)]' info:)
  read -r r g b <<<"$rgb"
  case $1 in
  r) [ "$r" -gt 200 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ] ;;
  g) [ "$g" -gt 200 ] && [ "$r" -lt 60 ] && [ "$b" -lt 60 ] ;;
  b) [ "$b" -gt 200 ] && [ "$r" -lt 60 ] && [ "$g" -lt 60 ] ;;
  esac
}
jpg_count() { count_lines 'GET /mnt/.*\.jpg 200$' "$access"; }
play
wait_for 20 "the first snapshot to be shown" shows r
next
wait_for 20 "the third snapshot to be shown" shows b
next
wait_for 20 "the first snapshot to be shown again" shows r
wait_for 10 "three snapshot requests" at_least 'GET /mnt/.*\.jpg 200$' "$access" 3
fetched=$(sed -n 's#.* GET \(/mnt/[^ ]*\.jpg\) 200$#\1#p' "$access")
[ "$fetched" = "$(printf '%s\n' "${jpgs[0]}" "${jpgs[2]}" "${jpgs[0]}")" ] ||
  fail "fetched snapshots: $fetched"

# 5. Restart: "Nein" sends nothing, "Ja" (the default) sends it.
confirmation() { xdotool search --onlyvisible --name '^Best.{1,2}tigen$' 2>/dev/null | head -n 1; }
has_confirmation() { [ -n "$(confirmation)" ]; }
no_confirmation() { [ -z "$(confirmation)" ]; }
answer() {
  restart
  wait_for 20 "the confirmation box" has_confirmation
  local box
  box=$(confirmation)
  xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers "$1"
  wait_for 10 "the confirmation box to close" no_confirmation
}
answer Escape
sleep 0.5
[ "$(count_lines 'maintenance' "$access")" -eq 0 ] || fail "Restart answered Nein sent a request"
answer Return
wait_for 20 "the restart request" at_least 'restart requested' "$access" 1
sleep 0.5
[ "$(count_lines 'restart requested' "$access")" -eq 1 ] ||
  fail "the restart was sent $(count_lines 'restart requested' "$access") times"

# Close the window; the program ends.
xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+F4
for _ in $(seq 1 100); do kill -0 "$apppid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$apppid" 2>/dev/null && fail "the window did not close"
echo "preview, system info and restart behave as the user expects"
