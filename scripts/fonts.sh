#!/usr/bin/env bash
# Puts the two fonts the program embeds into .deps/fonts, where the build picks them up:
#   SCP_SB_NS.ttf      Source Code Pro Semibold, from the npm package source-code-pro
#   DroidSansMono.ttf  Noto Mono (Debian's fonts-noto-mono), the later name of Droid Sans Mono
# Needs npm and fonts-noto-mono (scripts/deps.sh installs both). Does nothing when both are there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fonts="$root/.deps/fonts"
scp_version=2.42.0
scp_sha256=014a0fdf42504ee1faf719a96eab5f9ffdade793f1d5c5729ad4606f2aedc765
noto=/usr/share/fonts/truetype/noto/NotoMono-Regular.ttf

mkdir -p "$fonts"

if [ ! -s "$fonts/DroidSansMono.ttf" ]; then
  [ -f "$noto" ] || { echo "fonts.sh: $noto missing: install fonts-noto-mono" >&2; exit 1; }
  cp "$noto" "$fonts/DroidSansMono.ttf.part" && mv "$fonts/DroidSansMono.ttf.part" "$fonts/DroidSansMono.ttf"
fi

if [ ! -s "$fonts/SCP_SB_NS.ttf" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "source-code-pro@$scp_version" >/dev/null)
  tar -xzf "$work/source-code-pro-$scp_version.tgz" -C "$work" package/TTF/SourceCodePro-Semibold.ttf
  # The release is fixed, so is its file: anything else is refused rather than embedded.
  echo "$scp_sha256  $work/package/TTF/SourceCodePro-Semibold.ttf" | sha256sum --check --quiet -
  cp "$work/package/TTF/SourceCodePro-Semibold.ttf" "$fonts/SCP_SB_NS.ttf.part"
  mv "$fonts/SCP_SB_NS.ttf.part" "$fonts/SCP_SB_NS.ttf"
fi
