#!/usr/bin/env bash
# The demo's VNC server, started exactly as run.sh starts it, on a virtual display: a viewer is
# offered VNC authentication and never "None", the password made for the run lets it in, another
# one does not, and no process shows the password in its arguments.
# Usage: vnc_password_test.sh <scripts/demo-vnc.sh>
set -euo pipefail
vncScript=$1
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export XAUTHORITY="$work/Xauthority"
cookie=$(mcookie)
: >"$XAUTHORITY"
xauth -q add :0 . "$cookie"
mkfifo "$work/display"
exec {displayIn}<>"$work/display"
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 320x240x24 3>"$work/display" \
  2>"$work/xvfb.log" &
pids+=($!)
read -r -t 30 -u "$displayIn" display || fail "no virtual display: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"
xauth -q add "$DISPLAY" . "$cookie"

. "$vncScript"
# Away from 5900, where a demo may be running.
started=0
demoVnc "$work" $((20000 + RANDOM % 20000)) "$work/vnc.log" && started=1
if [ -n "$vncpid" ]; then pids+=("$vncpid"); fi
[ "$started" = 1 ] || fail "x11vnc did not start: $(cat "$work/vnc.log")"
echo "x11vnc on 127.0.0.1:$vncport"

[[ "$vncpassword" =~ ^[[:alnum:]]{8}$ ]] || fail "the password is not 8 letters and digits"

# N bytes from the connection, as decimal numbers.
bytes() { timeout 10 dd bs=1 count="$1" status=none <&"$conn" | od -An -tu1 | xargs; }

# Opens a connection and goes through the handshake up to the security types, which it sets.
handshake() {
  exec {conn}<>"/dev/tcp/127.0.0.1/$vncport"
  local banner
  banner=$(timeout 10 dd bs=1 count=12 status=none <&"$conn")
  [[ "$banner" =~ ^RFB\ 003\.00[0-9]$ ]] || fail "unexpected banner '$banner'"
  printf 'RFB 003.008\n' >&"$conn"
  local count
  count=$(bytes 1)
  [ "$count" -gt 0 ] || fail "no security type offered"
  types=" $(bytes "$count") "
}

# The VNC authentication answer to the server's challenge: the challenge DES-encrypted with the
# password as key, each of its bytes bit-reversed, padded with zeros to 8.
answer() {
  local password=$1 key="" i b c r
  for ((i = 0; i < 8; i++)); do
    c=0
    if [ "$i" -lt ${#password} ]; then printf -v c '%d' "'${password:i:1}"; fi
    r=0
    for ((b = 0; b < 8; b++)); do r=$(((r << 1) | ((c >> b) & 1))); done
    printf -v key '%s%02x' "$key" "$r"
  done
  timeout 10 dd bs=1 count=16 status=none <&"$conn" |
    openssl enc -des-ecb -nopad -K "$key" -provider legacy -provider default
}

# Authenticates with the given password; prints the server's security result (0: accepted).
login() {
  handshake
  [[ "$types" == *" 2 "* ]] || fail "VNC authentication not offered (types:$types)"
  printf '\002' >&"$conn"
  answer "$1" >&"$conn"
  local result
  result=$(bytes 4)
  exec {conn}<&-
  echo "${result// /}"
}

handshake
exec {conn}<&-
echo "security types offered:$types"
[[ "$types" != *" 1 "* ]] || fail "a viewer may connect without a password (type None offered)"
[[ "$types" == *" 2 "* ]] || fail "VNC authentication not offered"

[ "$(login "$vncpassword")" = 0000 ] || fail "the run's password was refused"
last=${vncpassword:7}
wrong=${vncpassword:0:7}$([ "$last" = a ] && echo b || echo a)
[ "$(login "$wrong")" != 0000 ] || fail "a wrong password was accepted"
echo "only the run's password is accepted"

if grep -qaFf <(printf '%s\n' "$vncpassword") /proc/[0-9]*/cmdline 2>/dev/null; then
  fail "the password shows in a process's arguments"
fi
[ ! -e "$work/vncpasswd" ] || fail "the password file is still there after x11vnc read it"
