#!/usr/bin/env bash
# Installs what is missing, builds everything twice (plain, and under
# AddressSanitizer + UndefinedBehaviorSanitizer), runs each benchmark once,
# briefly, to show that it works, runs every test in both builds, and last
# runs each fuzz target for a fixed number of runs.
#
# scripts/test.sh --only REGEX builds the plain tree alone and runs the
# tests whose CTest names match REGEX, inside the same sound server and
# displays as the whole run; `ctest -N` in build-test/ lists the names.
set -euo pipefail
cd "$(dirname "$0")/.."

only=
case "${1:-}" in
  "") ;;
  --only)
    if [[ $# -ne 2 || -z $2 ]]; then
      echo "usage: scripts/test.sh [--only REGEX]" >&2
      exit 2
    fi
    only=$2
    ;;
  *)
    echo "usage: scripts/test.sh [--only REGEX]" >&2
    exit 2
    ;;
esac

scripts/deps.sh test
jobs=$(nproc)
# Some tests time real sound and real windows; more than four at once, or
# more than there are cores, only makes them wait on each other.
export test_jobs=$((jobs < 4 ? jobs : 4))

# Qt wants a private runtime folder; CI and root shells often have none.
if [[ -z ${XDG_RUNTIME_DIR:-} || ! -d $XDG_RUNTIME_DIR ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  chmod 700 "$XDG_RUNTIME_DIR"
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

# Folders of the tests' own, with every option they rely on set here, so
# that nothing configured before (run.sh turns the tests off in build/)
# can leave a build that has no tests to run.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DMORVESTA_SANITIZE=OFF >/dev/null
cmake --build build-test -j"$jobs"

if [[ -n $only ]]; then
  rc=0
  tests/support/with-pulse.sh bash -c \
    'cd build-test && ctest --output-on-failure --no-tests=error --timeout 300 -R "$1"' \
    only "$only" || rc=$?
  exit $rc
fi

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
  -DMORVESTA_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"

source scripts/sanitizers.sh

# Every benchmark that must run; a missing one fails the test command.
benchmarks=(engine_bench sound/sound_bench window/window_bench accessibility/atspi_bench)

# The window's tests play into a shared sound server, started and stopped
# here; the sound tests start the servers they need themselves.
status=0
tests/support/with-pulse.sh bash -c '
  set -u
  rc=0
  echo "== benchmarks, once each"
  for b in "$@"; do
    if [[ ! -x build-test/bench/$b ]]; then
      echo "test: benchmark build-test/bench/$b was not built" >&2
      rc=1
      continue
    fi
    tests/support/with-xvfb.sh "build-test/bench/$b" --benchmark_min_time=0.01 || rc=1
  done
  for build in build-asan build-test; do
    echo "== tests, $build"
    (cd "$build" && ctest --output-on-failure --no-tests=error -j"$test_jobs" --timeout 300) || rc=1
  done
  exit $rc
' tests "${benchmarks[@]}" || status=1

# The fuzz targets, a fixed number of runs each and then their regression
# corpora (fuzz/README.md); a failing input is left in build-fuzz/failures/.
echo "== fuzz targets"
scripts/fuzz.sh || status=1
exit $status
