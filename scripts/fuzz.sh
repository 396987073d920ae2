#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   fuzz.sh [SECONDS_PER_TARGET]   (default 20); fails when a target finds a crash
set -euo pipefail
seconds=${1:-20}
. "$(dirname "$0")/setup.sh" fuzz
build="$root/build-fuzz"
CXX=clang++ configure "$build" -DKELTO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target fuzz_targets
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
pids=()
names=()
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/tests/fuzz/seeds/$name" ] && seeds=("$root/tests/fuzz/seeds/$name")
  (cd "$build" && QT_QPA_PLATFORM=offscreen "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -artifact_prefix="$build/crash-$name-" "$corpus" "${seeds[@]}" > "$build/$name.log" 2>&1) &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: ok ($(grep -Eo 'Done [0-9]+ runs' "$build/${names[$i]}.log" | grep -Eo '[0-9]+') runs)"
  else
    echo "fuzz ${names[$i]}: FAILED"; tail -40 "$build/${names[$i]}.log"; status=1
  fi
done
exit $status
