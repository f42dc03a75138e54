#!/usr/bin/env bash
# Starts or stops a private sound server that lives in one folder: its own
# HOME, configuration and runtime folder, so that nothing of the user's own
# sound setup is touched. Five kinds, as users' machines run them:
#
#   null      PulseAudio with a null sink "morvesta_test" kept clocked by a
#             20 ms loopback of a silent source
#   pipewire  PipeWire + WirePlumber + PipeWire's PulseAudio server, with a
#             null sink "morvesta_test" (what Debian 12's desktop runs), on a
#             session bus of its own, with Debian's own settings: the graph's
#             period follows what its streams ask for
#   pipewire_1024
#             the same with the period pinned at 1024 frames (21 ms), as
#             Debian's own configuration does inside a virtual machine
#   pipewire_dummy
#             PipeWire as Debian 12 runs it on a machine without a sound
#             card: no sink of its own, only the dummy output that
#             WirePlumber falls back on ("auto_null", "Dummy Output")
#   stock     PulseAudio with Debian's own default.pa, on a machine without a
#             sound card: its only sink is the dummy output of
#             module-always-sink ("auto_null")
#
#   sound-server.sh start DIR [KIND]   returns once the server answers and
#                                      its sink is the default; writes
#                                      DIR/address (for PULSE_SERVER),
#                                      DIR/sink and DIR/pid (the pid of the
#                                      server, which leads its process group)
#   sound-server.sh stop DIR           ends it (and waits until it is gone)
set -euo pipefail

usage="usage: sound-server.sh start DIR [null|pipewire|pipewire_1024|pipewire_dummy|stock] | stop DIR"
cmd=${1:?$usage}
dir=${2:?$usage}
kind=${3:-null}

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
  kill -CONT -- "-$pid" 2>/dev/null || true
  kill -TERM -- "-$pid" 2>/dev/null || true
  for _ in $(seq 200); do
    alive "$pid" || break
    sleep 0.01
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
  rm -f "$dir/pid"
}

# PulseAudio with only the given startup script, in the folder's own HOME,
# configuration and runtime folder, as the leader of its process group.
run_pulseaudio() {
  HOME=$dir/home XDG_RUNTIME_DIR=$dir/runtime XDG_CONFIG_HOME=$dir/config \
    setsid pulseaudio -n -F "$1" --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no </dev/null >"$dir/server.log" 2>&1 &
  echo $! >"$dir/pid"
}

start_null() {
  sink=morvesta_test
  address=unix:$dir/runtime/native
  # norewinds: without it each new stream on the null sink stalls for a
  # second or two. The silent source looped into the sink keeps the sink
  # clocked at a short latency.
  cat >"$dir/startup.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/runtime/native
load-module module-null-sink sink_name=$sink format=s16le rate=44100 channels=2 norewinds=1
load-module module-null-source source_name=morvesta_silence
load-module module-loopback source=morvesta_silence sink=$sink latency_msec=20
set-default-sink $sink
PA
  run_pulseaudio "$dir/startup.pa"
}

start_stock() {
  sink=auto_null
  address=unix:$dir/runtime/pulse/native
  # Debian's default.pa as it stands, less the probing for sound cards, so
  # that a machine that has one still gets only the dummy output.
  grep -v -E 'load-module module-(udev-detect|detect|alsa-|bluetooth-|jackdbus-detect)' \
    /etc/pulse/default.pa >"$dir/default.pa"
  run_pulseaudio "$dir/default.pa"
}

start_pipewire() {
  sink=morvesta_test
  address=unix:$dir/runtime/pulse/native
  mkdir -p "$dir/config/pipewire/pipewire.conf.d" "$dir/config/wireplumber/main.lua.d"
  if [[ ${1:-} == dummy ]]; then
    sink=auto_null
  else
    cat >"$dir/config/pipewire/pipewire.conf.d/morvesta-null-sink.conf" <<CONF
context.objects = [
  { factory = adapter
    args = {
      factory.name     = support.null-audio-sink
      node.name        = "$sink"
      node.description = "Morvesta test sink"
      media.class      = "Audio/Sink"
      audio.position   = [ FL FR ]
      monitor.channel-volumes = true
    }
  }
]
CONF
  fi
  # Pinned, the graph keeps one period throughout, whatever its streams
  # ask for, as PipeWire does in a virtual machine (its vm.overrides).
  if [[ ${1:-} == pinned ]]; then
    cat >"$dir/config/pipewire/pipewire.conf.d/morvesta-quantum.conf" <<CONF
context.properties = {
  default.clock.quantum     = 1024
  default.clock.min-quantum = 1024
  default.clock.max-quantum = 1024
}
CONF
  fi
  # Sound cards and cameras of the machine stay out of the test's graph.
  cat >"$dir/config/wireplumber/main.lua.d/90-morvesta-no-devices.lua" <<'LUA'
alsa_monitor.enabled = false
libcamera_monitor.enabled = false
v4l2_monitor.enabled = false
LUA
  HOME=$dir/home XDG_RUNTIME_DIR=$dir/runtime XDG_CONFIG_HOME=$dir/config \
    DISPLAY= WAYLAND_DISPLAY= \
    setsid dbus-run-session -- sh -c \
    'pipewire & pw=$!
     # Its clients give up at once on a daemon that is not listening yet,
     # as a busy machine can leave it for a while.
     while [ ! -S "$XDG_RUNTIME_DIR/pipewire-0" ]; do
       kill -0 "$pw" 2>/dev/null || exit 1
       sleep 0.01
     done
     wireplumber & pipewire -c pipewire-pulse.conf & wait' \
    </dev/null >"$dir/server.log" 2>&1 &
  echo $! >"$dir/pid"
}

case $cmd in
  start)
    mkdir -p "$dir/home" "$dir/runtime" "$dir/config"
    chmod 0700 "$dir" "$dir/runtime"
    case $kind in
      null) start_null ;;
      stock) start_stock ;;
      pipewire) start_pipewire ;;
      pipewire_1024) start_pipewire pinned ;;
      pipewire_dummy) start_pipewire dummy ;;
      *)
        echo "$usage" >&2
        exit 2
        ;;
    esac
    echo "$address" >"$dir/address"
    echo "$sink" >"$dir/sink"
    # While the server lives, however slow a busy machine makes it; a
    # minute bounds only one that hangs.
    for _ in $(seq 6000); do
      # PipeWire's server names the dummy output the default before
      # WirePlumber has made it.
      if [[ $(PULSE_SERVER=$address pactl get-default-sink 2>/dev/null) == "$sink" ]] &&
        PULSE_SERVER=$address pactl list short sinks 2>/dev/null | grep -q -P "^\d+\t$sink\t"; then
        exit 0
      fi
      alive "$(cat "$dir/pid")" || break
      sleep 0.01
    done
    echo "sound-server: the $kind server did not come up; its log:" >&2
    cat "$dir/server.log" >&2
    stop_server
    exit 1
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac
