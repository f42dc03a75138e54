#!/usr/bin/env bash
# Installs, from Debian's own archive, whatever the build (and with "test",
# the test suite) needs and this machine lacks. Safe to run again: packages
# already present are left alone and apt is not touched at all then.
set -euo pipefail

build_pkgs=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libsndfile1-dev libpulse-dev
  fonts-ipafont-gothic
)
test_pkgs=(
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  xvfb openbox xdotool x11-utils imagemagick
  pulseaudio pulseaudio-utils sox
  pipewire pipewire-bin wireplumber pipewire-pulse
  dbus dbus-daemon at-spi2-core python3 python3-pyatspi
  orca speech-dispatcher
  desktop-file-utils
)

want=("${build_pkgs[@]}")
if [[ "${1:-}" == "test" ]]; then
  want+=("${test_pkgs[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $EUID -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "deps: need root (or sudo) to install: ${missing[*]}" >&2
  exit 1
fi
echo "deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
