#!/usr/bin/env bash
# Installs, from Debian's own archive, whatever the build and the program
# (and with "test", the test suite) need and this machine lacks. Safe to run
# again: packages already present are left alone and apt is not touched at
# all then.
set -euo pipefail

# To build, and what the program loads at run time: Qt's X11 platform, Qt's
# own Japanese texts and the Japanese font.
build_pkgs=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev
  libsndfile1-dev libpulse-dev
  fonts-ipafont-gothic
)
# To test: the test frameworks, X and Wayland servers (weston, with Qt's
# Wayland platform), the sound servers, the screen-reader bus (and its C
# client library, which a benchmark reads the window through), and the tools
# that judge the package and its files.
test_pkgs=(
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  xvfb openbox xdotool x11-utils imagemagick
  weston qt6-wayland
  pulseaudio pulseaudio-utils sox
  pipewire pipewire-bin wireplumber pipewire-pulse
  dbus dbus-daemon at-spi2-core libatspi2.0-dev python3 python3-pyatspi
  orca speech-dispatcher
  desktop-file-utils appstream lintian man-db
)
# The fuzz targets (fuzz/): clang with libFuzzer and the sanitizers.
test_pkgs+=(clang-14 libclang-rt-14-dev)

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
