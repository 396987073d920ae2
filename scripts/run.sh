#!/usr/bin/env bash
# Builds KeltoManager and starts it; arguments go to the program (--log, --luaexec, --readonly).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build" -G Ninja -DKELTO_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build" --target KeltoManager
exec "$root/build/src/KeltoManager" "$@"
