#!/usr/bin/env bash
# Runs a GUI test program on a Wayland desktop of its own: a headless sway,
# with the program on GDK_BACKEND=wayland, everything stopped at the end.
#   tests/support/run-under-sway.sh PROGRAM [ARGS...]
# sway refuses to run as root: run as root (as CI does), it and the program
# run as the unprivileged user nobody, from a copy of the program in a
# private folder that user can read, with that user's own 0700 runtime
# folder.
set -u
program=$1
shift
limit=${FOBBET_SWAY_TEST_SECONDS:-300}

work=$(mktemp -d /tmp/fobbet-sway-XXXXXX)
chmod 755 "$work"
sway_pid=
cleanup() {
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

cp "$program" "$work/program"
chmod 755 "$work/program"
mkdir -m 700 "$work/run"
mkdir -m 700 "$work/home"
printf 'output HEADLESS-1 mode --custom 1280x1024\n' >"$work/sway.conf"
chmod 644 "$work/sway.conf"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$work/run" "$work/home"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
base_env=(env -i "PATH=$PATH" "HOME=$work/home" "XDG_RUNTIME_DIR=$work/run" "LANG=C.UTF-8")

"${as_user[@]}" "${base_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway --config "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!

socket=
for _ in $(seq 1 200); do
  for candidate in "$work"/run/wayland-*; do
    case "$candidate" in
    *.lock | *"*") ;;
    *) [ -S "$candidate" ] && socket=$(basename "$candidate") ;;
    esac
  done
  [ -n "$socket" ] && break
  if ! kill -0 "$sway_pid" 2>/dev/null; then
    break
  fi
  sleep 0.05
done
if [ -z "$socket" ]; then
  echo "run-under-sway.sh: sway did not start:" >&2
  cat "$work/sway.log" >&2
  exit 2
fi

swaysock=$(ls "$work"/run/sway-ipc.*.sock 2>/dev/null | head -n 1)
# The display by its full path: test fixtures move XDG_RUNTIME_DIR, and the
# clients a test starts must still find the compositor.
timeout "$limit" "${as_user[@]}" "${base_env[@]}" "WAYLAND_DISPLAY=$work/run/$socket" "SWAYSOCK=$swaysock" GDK_BACKEND=wayland \
  "$work/program" "$@"
status=$?
if [ "$status" -ne 0 ]; then
  echo "run-under-sway.sh: the program ended with $status; sway's log:" >&2
  tail -n 30 "$work/sway.log" >&2
fi
exit "$status"
