#!/usr/bin/env bash
# Starts or stops a private PulseAudio server that lives in one folder: its
# own HOME and runtime folder, a null sink "morvesta_test" and a unix socket
# DIR/runtime/native. Nothing of the user's own sound setup is touched.
#
#   pulse-server.sh start DIR   returns once the server answers; its pid is
#                               in DIR/pid
#   pulse-server.sh stop DIR    ends it (and waits until it is gone)
#
# The socket address for clients is unix:DIR/runtime/native.
set -euo pipefail

cmd=${1:?usage: pulse-server.sh start|stop DIR}
dir=${2:?usage: pulse-server.sh start|stop DIR}
sink=morvesta_test

# True while the process runs; a zombie counts as gone, since whoever
# adopted the daemon may take a while to reap it.
alive() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [[ -n $state && $state != Z ]]
}

stop_server() {
  [[ -f $dir/pid ]] || return 0
  local pid
  pid=$(cat "$dir/pid")
  kill -CONT "$pid" 2>/dev/null || true
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    alive "$pid" || break
    sleep 0.01
  done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$dir/pid"
}

case $cmd in
  start)
    mkdir -p "$dir/home" "$dir/runtime"
    chmod 0700 "$dir" "$dir/runtime"
    # norewinds: without it each new stream on the null sink stalls for a
    # second or two. The silent source looped into the sink keeps the sink
    # clocked at a short latency, which shortens every drain.
    cat >"$dir/startup.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/runtime/native
load-module module-null-sink sink_name=$sink format=s16le rate=44100 channels=2 norewinds=1
load-module module-null-source source_name=morvesta_silence
load-module module-loopback source=morvesta_silence sink=$sink latency_msec=20
set-default-sink $sink
PA
    HOME=$dir/home XDG_RUNTIME_DIR=$dir/runtime \
      setsid pulseaudio -n -F "$dir/startup.pa" --daemonize=no --exit-idle-time=-1 \
      --use-pid-file=no </dev/null >"$dir/server.log" 2>&1 &
    echo $! >"$dir/pid"
    for _ in $(seq 500); do
      if PULSE_SERVER=unix:$dir/runtime/native pactl info >/dev/null 2>&1; then
        exit 0
      fi
      alive "$(cat "$dir/pid")" || break
      sleep 0.01
    done
    echo "pulse-server: the server did not come up; its log:" >&2
    cat "$dir/server.log" >&2
    stop_server
    exit 1
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: pulse-server.sh start|stop DIR" >&2
    exit 2
    ;;
esac
