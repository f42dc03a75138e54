#!/usr/bin/env bash
# Runs a command with a private PulseAudio server of its own (see
# sound-server.sh), for the tests that play sound as a side effect, and
# stops the server afterwards. The command sees the server's socket in
# PULSE_SERVER; this script returns the command's own status.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/morvesta-pulse.XXXXXX")
cleanup() {
  "$here/sound-server.sh" stop "$dir" || true
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if ! "$here/sound-server.sh" start "$dir"; then
  echo "with-pulse: could not start the test sound server" >&2
  exit 1
fi
# A sink or source named by the caller's own setup would not exist here.
unset PULSE_SINK PULSE_SOURCE
PULSE_SERVER=$(cat "$dir/address")
export PULSE_SERVER

"$@"
exit $?
