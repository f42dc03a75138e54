#!/usr/bin/env bash
# Installs, from Debian's own archive, whatever the build and the program
# (and with "test", the test suite) need and this machine lacks. Safe to run
# again: packages already present are left alone and apt is not touched at
# all then.
set -euo pipefail
cd "$(dirname "$0")/.."

# The lists stand in packaging/debian-packages.txt, one group a line.
group() {
  sed -n "s/^$1:[[:space:]]*//p" packaging/debian-packages.txt
}
read -ra build_pkgs <<<"$(group build) $(group run)"
read -ra test_pkgs <<<"$(group test)"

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
