# What the sanitizers do on a fault, for every run of the project's code
# built with them: the tests' sanitizer build and the fuzz targets. Read
# with `source` by scripts/test.sh and scripts/fuzz.sh; values already in
# the environment are kept, so a developer can ask for more.
#
# AddressSanitizer aborts on its first report, so that the test or the
# fuzzer sees a crash, and looks for leaks at exit; UndefinedBehaviorSanitizer
# stops at its first report, with the stack that led there.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
