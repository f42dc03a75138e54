#!/usr/bin/env bash
# Runs a command against a private X server (and, with --wm, a window
# manager), on a display number the server picks itself so that several of
# these can run at once. --screen WxH sets the screen's size in pixels,
# 1024x768 unless given. Everything started here is stopped on the way out.
set -euo pipefail

wm=0
screen=1024x768
while [[ $# -gt 0 ]]; do
  case "$1" in
    --wm) wm=1; shift ;;
    --screen) screen=$2; shift 2 ;;
    *) break ;;
  esac
done

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Only a server that hangs is waited for in vain: one that is merely slow,
# on a busy machine, is waited for as long as it takes, and one that exits
# is reported at once.
limit=60
fail() {
  echo "with-xvfb: $1" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
}

# Xvfb picks a free display number itself and, once it listens there,
# writes the number and then a newline to -displayfd, in two writes. A read
# that times out between the two keeps the digits it has read, so they are
# gathered here until the newline comes. The reads time out at all only so
# that a server that exits is seen.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 "${screen}x24" -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
display=""
SECONDS=0
until read -r -t 0.1 -u "$fd" part; do
  display+=$part
  kill -0 "$xvfb" 2>/dev/null || fail "the X server exited before it took a display"
  ((SECONDS < limit)) || fail "the X server reported no display in ${limit} s"
done
display+=$part
exec {fd}<&-
[[ $display =~ ^[0-9]+$ ]] || fail "the X server reported the display \"$display\""
# It listens once it has reported; this asks it, which costs a round trip.
until xdpyinfo -display ":$display" >/dev/null 2>&1; do
  kill -0 "$xvfb" 2>/dev/null || fail "the X server on :$display exited"
  ((SECONDS < limit)) || fail "the X server on :$display does not answer"
  sleep 0.05
done
export DISPLAY=:$display

if [[ $wm == 1 ]]; then
  HOME=$tmp openbox --sm-disable >"$tmp/wm.log" 2>&1 &
  openbox=$!
  pids+=("$openbox")
  # Until it manages the screen, as its check window on the root says.
  SECONDS=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if ! kill -0 "$openbox" 2>/dev/null || ((SECONDS >= limit)); then
      echo "with-xvfb: the window manager did not start" >&2
      cat "$tmp/wm.log" >&2
      exit 1
    fi
    sleep 0.05
  done
fi

"$@"
