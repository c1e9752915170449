#!/usr/bin/env bash
# The demo: builds everything, writes a demo data file, starts the local test
# service on 127.0.0.1 with two demo accounts holding the same kind of vault
# (one plain, one behind a grid), points a private configuration under
# build/demo/ at it and starts fobbet. Everything it started is stopped when
# fobbet ends. Without a display, fobbet runs under Xvfb long enough for a
# screenshot of the main window with the open window over it, and the
# command-line tool shows the same vault instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

demo="$PWD/build/demo"
rm -rf "$demo"
mkdir -p "$demo/config/Tessarin" "$demo/state" "$demo/data"
chmod 700 "$demo"

email="demo@fobbet.example"
grid_email="grid@fobbet.example"
password="correct horse battery staple"
grid_challenge="A1 B2 C3 D4"
grid_answers=(7 3 9 1)
datafile="$demo/demo_tsn.xml"

build/tools/generator/fobbet-gen --email "$email" --password "$password" --sites 25 --form xml --out "$datafile"

cat >"$demo/accounts.json" <<EOF
{
  "accounts": [
    {"email": "$email", "password": "$password", "vault": {"sites": 25}},
    {"email": "$grid_email", "password": "$password", "vault": {"sites": 25}, "factor": "grid",
     "grid": {"challenge": "$grid_challenge",
              "answers": ["${grid_answers[0]}", "${grid_answers[1]}", "${grid_answers[2]}", "${grid_answers[3]}"]}}
  ]
}
EOF

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

coproc SERVICE { exec build/tools/testservice/fobbet-testservice --accounts "$demo/accounts.json"; }
pids+=("$SERVICE_PID")
read -r -t 20 banner <&"${SERVICE[0]}"
port="${banner##*:}"
url="http://127.0.0.1:$port/"

# A private configuration: the service override, settings, keys and data
# folder all live under build/demo, never in the user's own folders.
printf 'URLPrefix2=%s\n' "$url" >"$demo/config/Tessarin/Tessarin.conf"
export XDG_CONFIG_HOME="$demo/config" XDG_STATE_HOME="$demo/state" XDG_DATA_HOME="$demo/data"

cat <<EOF
Fobbet demo (local test service at $url)
  data file:        $datafile
  email:            $email  (opens from the file or from the service)
  grid account:     $grid_email  (from the service; grid challenge $grid_challenge, values ${grid_answers[*]})
  master password:  $password
EOF

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/ui/fobbet
  exit 0
fi

# No display: show the windowed program under Xvfb in a screenshot, then the
# command-line tool opening the same vault from the file and the service.
shot="$demo/fobbet-demo.png"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
  build/ui/fobbet & app=$!
  sleep 5
  import -window root "$1"
  kill "$app"
' _ "$shot"
echo "No display: a screenshot of the main window with the open window over it is in $shot"

echo
echo "fobbet-cli export $datafile:"
printf '%s\n' "$password" | build/cli/fobbet-cli export --email "$email" "$datafile"
echo
echo
echo "fobbet-cli fetch from the service, grid account:"
printf '%s\n%s\n' "$password" "${grid_answers[*]}" |
  build/cli/fobbet-cli fetch --email "$grid_email" --server "$url" --format csv
echo
