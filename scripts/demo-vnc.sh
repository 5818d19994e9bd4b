# Serves an X display over VNC on 127.0.0.1 only, behind a password made for this run.
# Sourced by run.sh, and by the test that checks what the server asks of a viewer, so that both
# start the same server. Needs DISPLAY and XAUTHORITY.

# Is anything listening on this TCP port, on any address?
portBusy() { ss -Htln "sport = :$1" | grep -q .; }

# demoVnc SCRATCH FIRST_PORT LOG
# SCRATCH: a folder only this user can enter (the password file goes there); FIRST_PORT: the
# first port tried, else the next free one; LOG: x11vnc's messages.
# Sets vncpid (as soon as x11vnc runs, so that the caller can end it whatever happens next),
# vncport and vncpassword. Returns non-zero when the server did not start listening.
demoVnc() {
  local scratch=$1 log=$3 chars ready
  vncpid=""
  vncport=$2
  vncpassword=""
  # Loopback is shared by every account on the machine, so without a password any local user
  # could take over the window. VNC authentication uses 8 characters at most; none that read
  # alike (0 O, 1 l I), since the user types them into a viewer.
  while [ ${#vncpassword} -lt 8 ]; do
    chars=$(LC_ALL=C tr -dc 'a-km-zA-HJ-NP-Z2-9' < <(head -c 256 /dev/urandom))
    vncpassword+=$chars
  done
  vncpassword=${vncpassword:0:8}
  # A plain password file written by the shell itself (printf is a builtin), so that the password
  # is never in an argument list that ps shows to everyone, as "-storepasswd PASS FILE" or
  # "-passwd" would put it. The "rm:" prefix has x11vnc delete the file once read. x11vnc's own
  # -rfbauth format is merely obscured with a fixed key, so it would protect nothing more.
  (umask 077 && printf '%s\n' "$vncpassword" >"$scratch/vncpasswd") || return 1

  while portBusy "$vncport"; do vncport=$((vncport + 1)); done
  # x11vnc says PORT=<n> once it listens, on a pipe that this shell holds open for reading as
  # long as it runs, so that x11vnc never writes into a closed pipe later.
  mkfifo "$scratch/vnc" || return 1
  exec {vncIn}<>"$scratch/vnc"
  x11vnc -display "$DISPLAY" -auth "$XAUTHORITY" -localhost -listen 127.0.0.1 -noipv6 \
    -rfbport "$vncport" -forever -shared -passwdfile "rm:$scratch/vncpasswd" -quiet \
    >"$scratch/vnc" 2>"$log" &
  vncpid=$!
  local i
  for ((i = 0; i < 30; i++)); do
    if read -r -t 1 -u "$vncIn" ready; then
      [ "$ready" = "PORT=$vncport" ]
      return
    fi
    # Ended already (the port taken meanwhile, no display): no use waiting the full time.
    kill -0 "$vncpid" 2>/dev/null || return 1
  done
  return 1
}
