#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, when any is missing.
#   deps.sh [build|test|fuzz]...
# Then fetches the fonts the build embeds (scripts/fonts.sh).
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config qtbase5-dev libqt5serialport5-dev qtdeclarative5-dev
  qtquickcontrols2-5-dev qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls2
  qml-module-qtquick-layouts libqt5opengl5-dev liblua5.3-dev libspdlog-dev libfmt-dev fonts-noto-mono)
test_pkgs=(iproute2 xvfb xauth)
fuzz_pkgs=(clang libclang-rt-14-dev)

wanted=()
for set in "${@:-build}"; do
  case "$set" in
    build) wanted+=("${build_pkgs[@]}") ;;
    test) wanted+=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
    fuzz) wanted+=("${build_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
    *) echo "deps.sh: unknown set $set" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
# Any npm will do for fetching one font; Debian's only when there is none.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  # Through env: sudo would drop the variable from the environment it was given.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/fonts.sh"
