#!/usr/bin/env bash
# Runs a command with a runtime folder of its own (XDG_RUNTIME_DIR), removed
# afterwards. The accessibility bus puts its socket there, named after the
# display; two sessions that share the folder, as two test runs side by
# side do, or one whose display number an earlier session used, could find
# each other's bus. Wrap dbus-run-session in it, since the bus launcher
# takes its folder from the session bus.
set -uo pipefail

dir=$(mktemp -d "${TMPDIR:-/tmp}/morvesta-runtime.XXXXXX")
chmod 700 "$dir"
trap 'rm -rf "$dir"' EXIT
trap 'exit 130' INT TERM
export XDG_RUNTIME_DIR=$dir
"$@"
exit $?
