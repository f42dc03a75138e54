#!/usr/bin/env bash
# Runs a command on a private Wayland compositor: weston's headless backend,
# without XWayland, on a runtime folder and socket of its own so that several
# of these can run at once. The command sees WAYLAND_DISPLAY and no DISPLAY.
# --screen WxH sets the output's size, 1024x768 unless given. Everything
# started here is stopped on the way out.
set -euo pipefail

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
weston --backend=headless-backend.so --no-config --idle-time=0 --socket="$socket" \
  --width="${screen%x*}" --height="${screen#*x}" >"$tmp/weston.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
  [[ -S $XDG_RUNTIME_DIR/$socket ]] && break
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.05
done
if [[ ! -S $XDG_RUNTIME_DIR/$socket ]]; then
  echo "with-weston: the compositor did not start" >&2
  cat "$tmp/weston.log" >&2
  exit 1
fi
export WAYLAND_DISPLAY=$socket
unset DISPLAY

"$@"
