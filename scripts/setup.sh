#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the client need.
# Does nothing when everything is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools
  # Qt Charts; its CMake package needs Qt OpenGL's, which Debian's package does not pull in.
  qt6-charts-dev libqt6opengl6-dev
  libqt6sql6-sqlite libqt6sql6-psql libqt6printsupport6 libqt6network6 libqt6widgets6
  qt6-qpa-plugins libgl-dev qt6-translations-l10n
  libpugixml-dev zlib1g-dev libxlsxwriter-dev googletest libgtest-dev libgmock-dev
  libmicrohttpd-dev
  fonts-wqy-microhei
  g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-i686-dev
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine32:i386 wine64 xvfb xauth x11-utils
  poppler-utils file
  python3 locales openssl
  postgresql postgresql-client postgresql-contrib
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Wine tests of bootreg.exe run under a Chinese locale, so that Wine's ANSI code page is 936.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
