#!/usr/bin/env bash
# Runs a command on a private GNOME compositor: mutter's headless Wayland
# backend on one virtual monitor, without XWayland, on a runtime folder and
# socket of its own so that several of these can run at once. Mutter wants a
# session bus (run this under dbus-run-session), and it offers its remote
# desktop interface there, through which a test can type and point. The
# command sees WAYLAND_DISPLAY and no DISPLAY. --screen WxH sets the
# monitor's size, 1024x768 unless given. Everything started here is stopped
# on the way out.
set -euo pipefail

screen=1024x768
if [[ "${1:-}" == "--screen" ]]; then
  screen=$2
  shift 2
fi
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "with-mutter: no session bus" >&2; exit 1; }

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
# Its settings in memory: the defaults, GNOME's own keys among them, and
# nothing read from or written to the user's settings.
GSETTINGS_BACKEND=memory HOME=$tmp mutter --headless --wayland --no-x11 \
  --virtual-monitor "$screen" --wayland-display="$socket" >"$tmp/mutter.log" 2>&1 &
pid=$!
for _ in $(seq 400); do
  [[ -S $XDG_RUNTIME_DIR/$socket ]] && break
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.05
done
if [[ ! -S $XDG_RUNTIME_DIR/$socket ]]; then
  echo "with-mutter: the compositor did not start" >&2
  cat "$tmp/mutter.log" >&2
  exit 1
fi
export WAYLAND_DISPLAY=$socket
unset DISPLAY

"$@"
