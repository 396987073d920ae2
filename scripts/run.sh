#!/usr/bin/env bash
# Builds KeltoManager into build-app/ and starts it; arguments go to the program (--log,
# --luaexec, --readonly).
set -euo pipefail
. "$(dirname "$0")/setup.sh" build
configure "$root/build-app" -DKELTO_BUILD_TESTS=OFF
cmake --build "$root/build-app" --target KeltoManager
exec "$root/build-app/src/KeltoManager" "$@"
