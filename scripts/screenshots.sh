#!/usr/bin/env bash
# Makes the pictures of docs/, one per window: the real program under Xvfb, inside the network
# lab, beside simulated Zenthra nodes, an Art-Net node with RDM responders, an sACN source and
# a USB interface (tests/UI/Main/shots_Windows.cpp). Needs root (the lab) and xvfb. docs/ is
# changed only when every window filled in time.
set -euo pipefail
. "$(dirname "$0")/setup.sh" test
configure "$root/build" -DKELTO_BUILD_TESTS=ON
cmake --build "$root/build" --target UI_Main_shots_Windows kelto-sim-zenthra kelto-sim-artnetnode \
  kelto-sim-sacnsource kelto-sim-usbinterface
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$root/tests/netns/netlab-run" --peer-ips 14 --timeout 300 -- \
  env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$root/build/tests/UI_Main_shots_Windows" --out "$out"
mkdir -p "$root/docs"
cp "$out"/*.png "$root/docs/"
echo "pictures in $root/docs"
