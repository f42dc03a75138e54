#!/usr/bin/env bash
# Builds the Debian package of Morvesta and prints its path; `apt-get
# install` of that file then brings in what it needs. It builds into
# build-package/, or into the folder given as the first argument (the
# package test builds its own); further arguments go to cmake, such as
# -DMORVESTA_MAINTAINER="Name <address>".
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
shift || true
scripts/deps.sh

# Debian's hardening, as its own packages are built: every flag
# dpkg-buildflags gives, bindnow included.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DMORVESTA_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/morvesta_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$(cd "$build" && pwd)"/morvesta_*.deb
