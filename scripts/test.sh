#!/usr/bin/env bash
# Builds and runs the whole test suite; exits non-zero when a test fails.
#   test.sh              unit tests and network-lab tests (the lab tests need root)
#   test.sh --sanitize   the same, built with AddressSanitizer and UndefinedBehaviorSanitizer
#   test.sh --tsan       the USB unit tests (worker threads) and the log limiter they share, built
#                        with ThreadSanitizer
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
flags=()
selection=()
if [ "${1:-}" = "--tsan" ]; then
  build="$root/build-tsan"
  flags=(-DKELTO_TSAN=ON -DCMAKE_BUILD_TYPE=Debug)
  # Qt and GLib are not instrumented; see the suppressions file.
  export TSAN_OPTIONS="ignore_noninstrumented_modules=1 suppressions=$root/tests/sanitizer/tsan.supp"
  selection=(-L unit -R '^(USB_|UI_USBList_|Logging_tst_WarningLimiter$)')
elif [ "${1:-}" = "--sanitize" ]; then
  build="$root/build-sanitize"
  flags=(-DKELTO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
"$root/scripts/deps.sh" test
cmake -S "$root" -B "$build" -G Ninja -DKELTO_BUILD_TESTS=ON "${flags[@]}" >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "${selection[@]}"
