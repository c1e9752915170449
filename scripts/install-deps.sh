#!/usr/bin/env bash
# Installs every Debian package Fobbet needs to build, test, fuzz and benchmark.
# README and .ci/run both call this script, so the list lives in one place.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libwxgtk3.2-dev libglib2.0-dev
  libicu-dev
  libpugixml-dev
  libssl-dev openssl
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev
  nlohmann-json3-dev
  libcurl4-openssl-dev zlib1g-dev
  libcpp-httplib-dev
  libtinyxml-dev
  clang clang-format libclang-rt-14-dev
  librsvg2-bin desktop-file-utils appstream dpkg-dev binutils
  xvfb xauth xclip adwaita-icon-theme imagemagick
  libgtk-3-dev
  openbox x11-utils xdotool
  sway wl-clipboard wtype
  libsecret-1-dev
  gnome-keyring libsecret-tools dbus-daemon dbus-bin
  at-spi2-core gir1.2-atspi-2.0 python3-gi
)

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
