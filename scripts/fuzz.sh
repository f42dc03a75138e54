#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang-14's libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer) into build-fuzz/ and runs them.
#
#   scripts/fuzz.sh                  as the test command does: each target a
#                                    fixed number of runs from a fixed seed,
#                                    then once on each input of its
#                                    regression corpus
#   scripts/fuzz.sh TARGET [ARG...]  one target for as long as libFuzzer's
#                                    ARGs say (-max_total_time=3600), adding
#                                    to a corpus kept in build-fuzz/corpus/
#
# Either way a failing input is left in build-fuzz/failures/TARGET/. See
# fuzz/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

targets=(value_steps sound_file)
# Runs per target in the test command: about 20 s each on one x86 core of
# the 2020s.
declare -A runs=([value_steps]=70000 [sound_file]=130000)

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null

source scripts/sanitizers.sh
# For the test command's runs: the same addresses every time (no ASLR, where
# the machine allows it to be turned off), a bare environment and no
# re-reading of the corpus on a timer. libFuzzer takes values that the code
# compares, pointers among them, into its mutations, so only then does the
# same seed try the same inputs every time.
steady=(env -i "PATH=$PATH" "ASAN_OPTIONS=$ASAN_OPTIONS" "UBSAN_OPTIONS=$UBSAN_OPTIONS")
if setarch "$(uname -m)" -R true 2>/dev/null; then
  steady+=(setarch "$(uname -m)" -R)
fi

# Every run of a target: its binary, its dictionary, the input sizes it is
# meant for, a time limit per input, and where a failing input goes.
fuzzer() {
  local target=$1
  shift
  mkdir -p "$root/build-fuzz/failures/$target"
  "${launch[@]}" "$root/build-fuzz/${target}_fuzz" "-dict=$root/fuzz/$target.dict" -max_len=4096 \
    -timeout=10 "-artifact_prefix=$root/build-fuzz/failures/$target/" "$@"
}
launch=()

if [[ $# -gt 0 ]]; then
  target=$1
  shift
  if [[ ! -x build-fuzz/${target}_fuzz ]]; then
    echo "fuzz: no target $target (there are: ${targets[*]})" >&2
    exit 2
  fi
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/logs/$target"
  # In the logs' folder, where -jobs=N writes the log of each job.
  cd "build-fuzz/logs/$target"
  fuzzer "$target" "$@" "$root/build-fuzz/corpus/$target" "$root/fuzz/seeds/$target"
  exit
fi

check() {
  local target=$1 log=build-fuzz/logs/$1.log corpus=build-fuzz/check-corpus/$1
  # A fresh, empty corpus, so that every run does the same; a longer run's
  # corpus in build-fuzz/corpus/ stays as it is.
  rm -rf "$corpus"
  mkdir -p "$corpus" build-fuzz/logs
  if ! fuzzer "$target" -seed=1 -runs="${runs[$target]}" -reload=0 "$corpus" "fuzz/seeds/$target" \
    >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "fuzz: $target failed; its input is in build-fuzz/failures/$target/, its log $log" >&2
    return 1
  fi
  grep -E '^Done [0-9]+ runs' "$log" | sed "s/^/fuzz: $target: /"

  # Each input that once failed, on its own, so that one that fails again
  # can be put where the failures of the run above go.
  local input count=0 failed=0
  for input in fuzz/regressions/"$target"/*; do
    [[ -f $input ]] || continue
    count=$((count + 1))
    if ! fuzzer "$target" "$input" >>"$log" 2>&1; then
      cp "$input" "build-fuzz/failures/$target/"
      echo "fuzz: $target fails again on $input (copied to build-fuzz/failures/$target/)" >&2
      failed=1
    fi
  done
  if [[ $failed -ne 0 ]]; then
    tail -n 40 "$log" >&2
    return 1
  fi
  echo "fuzz: $target: its $count regression inputs pass"
}

# The targets side by side, one core each.
launch=("${steady[@]}")
pids=()
for target in "${targets[@]}"; do
  check "$target" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
