#!/usr/bin/env bash
# Builds and runs the whole test suite; exits non-zero when a test fails.
#   test.sh              unit tests and network-lab tests (the lab tests need root), in build/
#   test.sh --sanitize   the same, built with AddressSanitizer and UndefinedBehaviorSanitizer
#   test.sh --tsan       the USB unit tests (worker threads) and the log limiter they share, built
#                        with ThreadSanitizer
#   test.sh --portable   the network layer's unit and lab tests, built with the receive path and
#                        route lookup that systems other than Linux use (KELTO_PORTABLE_NETWORK)
# Ninja and CTest run as many jobs as there are processors, unless CMAKE_BUILD_PARALLEL_LEVEL
# or CTEST_PARALLEL_LEVEL say otherwise.
set -euo pipefail
. "$(dirname "$0")/setup.sh" test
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
elif [ "${1:-}" = "--portable" ]; then
  build="$root/build-portable"
  flags=(-DKELTO_PORTABLE_NETWORK=ON)
  selection=(-R '^Network_')
fi
configure "$build" -DKELTO_BUILD_TESTS=ON "${flags[@]}"
cd "$build"
if [ ${#selection[@]} -gt 0 ]; then
  # Only what the chosen tests run.
  mapfile -t targets < <(ctest -N "${selection[@]}" | sed -n 's/^ *Test *#[0-9]*: //p')
  cmake --build . --target "${targets[@]}"
else
  cmake --build .
fi
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
ctest --output-on-failure "${selection[@]}"
