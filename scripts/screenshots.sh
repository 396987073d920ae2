#!/usr/bin/env bash
# Makes docs/main-window.png: the real main window under Xvfb, inside the network lab, listing
# simulated Zenthra nodes of every layout kind. Needs root (the lab) and xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test
cmake -S "$root" -B "$root/build" -G Ninja -DKELTO_BUILD_TESTS=ON >/dev/null
cmake --build "$root/build" -j 4 --target UI_Main_bench_MainWindow kelto-sim-zenthra
mkdir -p "$root/docs"
"$root/tests/netns/netlab-run" --peer-ips 14 --timeout 300 -- \
  env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$root/build/tests/UI_Main_bench_MainWindow" --nodes 14 --kinds 0,1,2,3,4,5,6 --row-wait 10 --watch 3 \
  --screenshot "$root/docs/main-window.png"
