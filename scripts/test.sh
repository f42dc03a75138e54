#!/usr/bin/env bash
# Installs what is missing, builds everything twice (plain, and under
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in both,
# then runs each benchmark once, briefly, to show that it works.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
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

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMORVESTA_SANITIZE=ON >/dev/null
cmake --build build -j"$jobs"
cmake --build build-asan -j"$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [[ -f tests/lsan.supp ]]; then
  export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
fi

# The sound tests want a sound server of their own, started and stopped here.
with=()
if [[ -x tests/support/with-pulse.sh ]]; then
  with=(tests/support/with-pulse.sh)
fi

status=0
"${with[@]}" bash -c '
  set -u
  rc=0
  echo "== benchmarks, once each"
  for b in build/bench/*_bench build/bench/*/*_bench; do
    [[ -x $b ]] || continue
    tests/support/with-xvfb.sh "$b" --benchmark_min_time=0.01 || rc=1
  done
  echo "== tests, sanitizer build"
  (cd build-asan && ctest --output-on-failure -j$test_jobs --timeout 300) || rc=1
  echo "== tests, plain build"
  (cd build && ctest --output-on-failure -j$test_jobs --timeout 300) || rc=1
  exit $rc
' || status=1
exit $status
