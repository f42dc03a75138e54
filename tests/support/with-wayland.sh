#!/usr/bin/env bash
# Runs a command on a private Wayland compositor, without XWayland, on a
# runtime folder and socket of its own so that several of these can run at
# once. The command sees WAYLAND_DISPLAY and no DISPLAY. Everything started
# here is stopped on the way out.
#
#   with-wayland.sh weston [--screen WxH] COMMAND...
#       weston's headless backend.
#   with-wayland.sh mutter [--screen WxH] COMMAND...
#       GNOME's compositor, mutter's headless backend on one virtual
#       monitor. Mutter wants a session bus (run this under
#       dbus-run-session), and it offers its remote desktop interface there,
#       through which a test can type and point.
#
# --screen sets the output's size, 1024x768 unless given.
set -euo pipefail

compositor=${1:-}
shift || true
case $compositor in
  weston) ;;
  mutter)
    [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "with-wayland: mutter wants a session bus" >&2; exit 1; }
    ;;
  *)
    echo "usage: with-wayland.sh weston|mutter [--screen WxH] COMMAND..." >&2
    exit 2
    ;;
esac
screen=1024x768
if [[ "${1:-}" == "--screen" ]]; then
  screen=$2
  shift 2
fi

tmp=$(mktemp -d)
pid=""
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# Wayland sockets live in the runtime folder, which must be the user's alone.
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=wayland-morvesta
log=$tmp/$compositor.log
case $compositor in
  weston)
    weston --backend=headless-backend.so --no-config --idle-time=0 --socket="$socket" \
      --width="${screen%x*}" --height="${screen#*x}" >"$log" 2>&1 &
    ;;
  mutter)
    # Its settings in memory: the defaults, GNOME's own keys among them, and
    # nothing read from or written to the user's settings.
    GSETTINGS_BACKEND=memory HOME=$tmp mutter --headless --wayland --no-x11 \
      --virtual-monitor "$screen" --wayland-display="$socket" >"$log" 2>&1 &
    ;;
esac
pid=$!
# Until the compositor takes a connection on its socket, for as long as it
# lives: a busy machine may take many seconds to start mutter, and only one
# that hangs is given up, after a minute.
answers() {
  python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX)
try:
    s.connect(sys.argv[1])
except OSError:
    sys.exit(1)' "$1"
}
SECONDS=0
until [[ -S $XDG_RUNTIME_DIR/$socket ]] && answers "$XDG_RUNTIME_DIR/$socket"; do
  if ! kill -0 "$pid" 2>/dev/null || ((SECONDS >= 60)); then
    echo "with-wayland: $compositor did not start" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.05
done
export WAYLAND_DISPLAY=$socket
unset DISPLAY

"$@"
