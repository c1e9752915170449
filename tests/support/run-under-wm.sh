#!/usr/bin/env bash
# Runs a GUI test program under a window manager (openbox) inside the X
# session that xvfb-run started: windows are then mapped, stacked and focused
# as on a user's desktop, which a bare X server does not do.
#   xvfb-run -a ... tests/support/run-under-wm.sh PROGRAM [ARGS...]
set -u
if [ -z "${DISPLAY:-}" ]; then
  echo "run-under-wm.sh: no DISPLAY (run it under xvfb-run)" >&2
  exit 2
fi

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
stop_wm() {
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
}
trap stop_wm EXIT

# The manager is ready once it has named itself on the root window
# (_NET_SUPPORTING_WM_CHECK), which it does after taking the WM selection.
for _ in $(seq 1 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    break
  fi
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "run-under-wm.sh: openbox did not start" >&2
    exit 2
  fi
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "run-under-wm.sh: openbox did not take the screen within 5 s" >&2
  exit 2
fi

"$@"
