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

# Now and then an X server starts but never reports its display: it is
# given 10 s, and then a second and a third try.
display=""
for _try in 1 2 3; do
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "${screen}x24" -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    if read -r -t 0.1 -u "$fd" display && [[ -n $display ]]; then break; fi
    kill -0 "$xvfb" 2>/dev/null || break
  done
  exec {fd}<&-
  if [[ -n $display ]]; then
    pids+=("$xvfb")
    break
  fi
  kill -KILL "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
done
[[ -n $display ]] || { echo "with-xvfb: the X server did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display

if [[ $wm == 1 ]]; then
  HOME=$tmp openbox --sm-disable >"$tmp/wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi

"$@"
