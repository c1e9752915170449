#!/usr/bin/env bash
# Runs a GUI test program where a screen reader could read it: on an X server
# of its own (Xvfb, started here when there is no DISPLAY) with a window
# manager (run-under-wm.sh), inside a private D-Bus session that carries its
# own accessibility bus and registry, so the test reads its own widgets only
# and never the user's desktop.
#   tests/support/run-with-a11y.sh PROGRAM [ARGS...]
# The program finds the accessibility bus through the session bus, as GTK and
# AT-SPI clients (tests/support/atspi_tree.py) do on a desktop.
set -u
here="$(cd "$(dirname "$0")" && pwd)"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$here/run-with-a11y.sh" "$@"
fi

if [ -z "${FOBBET_A11Y_BUS:-}" ]; then
  # A private session bus: its org.a11y.Bus service starts the accessibility
  # bus launcher on first use.
  export FOBBET_A11Y_BUS=1
  exec dbus-run-session -- "$here/run-with-a11y.sh" "$@"
fi

# GTK 3 exposes its widgets through its AT-SPI bridge unless told not to.
unset NO_AT_BRIDGE

# The session bus starts the accessibility bus launcher on first use (its
# org.a11y.Bus service), and the launcher starts the registry; both end with
# the session. Asking for the bus's address here starts them before the
# program does, and tells whether at-spi2-core is there.
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
    break
  fi
  sleep 0.05
done
if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
  echo "run-with-a11y.sh: no accessibility bus within 5 s (scripts/install-deps.sh installs at-spi2-core)" >&2
  exit 2
fi
# Named directly too: GTK and the AT-SPI clients then find the bus even in a
# test that hides the session bus from the program (a private home does).
AT_SPI_BUS_ADDRESS="$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')"
export AT_SPI_BUS_ADDRESS

"$here/run-under-wm.sh" "$@"
