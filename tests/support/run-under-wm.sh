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

log=$(mktemp /tmp/fobbet-openbox-XXXXXX)
wm=
stop_wm() {
  if [ -n "$wm" ]; then
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
  fi
  rm -f "$log"
}
trap stop_wm EXIT

wm_is_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# Starts openbox and waits until it has named itself on the root window
# (_NET_SUPPORTING_WM_CHECK), which it does after taking the WM selection.
# Fails when openbox ends first or takes longer than 5 s.
start_wm() {
  openbox --sm-disable >"$log" 2>&1 &
  wm=$!
  for _ in $(seq 1 100); do
    wm_is_ready && return 0
    if ! kill -0 "$wm" 2>/dev/null; then
      wait "$wm" 2>/dev/null
      wm=
      return 1
    fi
    sleep 0.05
  done
  wm_is_ready
}

# A fresh X server that is still settling (under load, a connection can be
# refused while it resets after its first short-lived client) can make
# openbox give up at once: try again before calling the display unusable.
for attempt in 1 2 3; do
  start_wm && break
  if [ "$attempt" -eq 3 ]; then
    echo "run-under-wm.sh: openbox did not take the screen; its output:" >&2
    cat "$log" >&2
    exit 2
  fi
  sleep 0.5
done

"$@"
