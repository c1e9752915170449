#!/usr/bin/env bash
# Renders the windows in their main states to build/screenshots/*.png, on a
# private X server (Xvfb, 1280x1024) with a window manager (openbox) as on a
# user's desktop, and with a private home, so nothing of the user's own
# settings is read or changed. The same shots again under a dark theme
# (build/screenshots/dark) and at twice the scale, as on a HiDPI screen
# (build/screenshots/scale2, on a screen twice as large).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target fobbet-screenshots

out=build/screenshots
rm -rf "$out"
mkdir -p "$out"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# shoot FOLDER SCREEN [VARIABLE=VALUE...]: every shot into FOLDER, each run
# with a fresh private home.
shoot() {
  local folder="$1" screen="$2"
  shift 2
  rm -rf "$home"/*
  # HOME as well: the export window offers its default files in the documents
  # folder, which is the home folder when the user has named none.
  mkdir -p "$folder" "$home/state"
  env HOME="$home" XDG_STATE_HOME="$home/state" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$@" \
    xvfb-run -a -s "-screen 0 ${screen}x24 -nolisten tcp" \
    tests/support/run-under-wm.sh build/tools/screenshots/fobbet-screenshots "$folder"
}

shoot "$out" 1280x1024
shoot "$out/dark" 1280x1024 GTK_THEME=Adwaita:dark
shoot "$out/scale2" 2560x2048 GDK_SCALE=2
