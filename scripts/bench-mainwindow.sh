#!/usr/bin/env bash
# The main window with 500 simulated Zenthra nodes: time until every row is drawn, the GUI
# event loop's lateness over 60 s with every node replying each second, CPU and memory.
# Runs the real program under Xvfb inside the network lab; needs root and xvfb.
#   scripts/bench-mainwindow.sh [--nodes N] [--watch SECONDS]
set -euo pipefail
. "$(dirname "$0")/setup.sh" test
configure "$root/build" -DKELTO_BUILD_TESTS=ON
cmake --build "$root/build" --target UI_Main_bench_MainWindow kelto-sim-zenthra
"$root/tests/netns/netlab-run" --peer-ips 16 --timeout 600 -- \
  env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$root/build/tests/UI_Main_bench_MainWindow" --nodes 500 --watch 60 "$@"
