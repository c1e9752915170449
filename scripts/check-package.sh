#!/usr/bin/env bash
# Checks what Fobbet installs. `cmake --install` into a scratch prefix and the
# .deb that CPack builds must both hold the programs, the desktop entry, the
# icons and the metainfo, valid and consistent with each other. As root (or
# with password-less sudo) the .deb is also installed with apt, checked in
# place and removed again. Builds in build/, as scripts/test.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

app_id=org.fobbet.Fobbet
expected=build/packaging/expected-files.txt
read -r -a programs < build/packaging/programs.txt
scratch="$(mktemp -d)"
installed_by_us=
service_pid=
SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; fi
  if [ -n "$installed_by_us" ]; then
    $SUDO apt-get remove -y -qq --purge fobbet >/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

# Width and height of a PNG file, from its header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

# The installed fobbet-cli fetches a vault from the local test service: it
# finds libcurl, which it opens at run time, through the package's Depends.
installed_fetches() {
  local password="check package" email="package@fobbet.example" banner port
  printf '{"accounts": [{"email": "%s", "password": "%s", "vault": {"sites": 3}}]}\n' \
    "$email" "$password" >"$scratch/accounts.json"
  coproc SERVICE { exec build/tools/testservice/fobbet-testservice --accounts "$scratch/accounts.json"; }
  service_pid=$SERVICE_PID
  read -r -t 20 banner <&"${SERVICE[0]}" || fail "the test service did not start"
  port="${banner##*:}"
  printf '%s\n' "$password" |
    XDG_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state" XDG_DATA_HOME="$scratch/data" \
      /usr/bin/fobbet-cli fetch --email "$email" --server "http://127.0.0.1:$port/" --format csv >"$scratch/fetched.csv" ||
    fail "the installed fobbet-cli does not fetch from the test service"
  [ "$(head -n 1 "$scratch/fetched.csv")" = "url,username,password,extra,name,grouping,fav" ] ||
    fail "the installed fobbet-cli fetched no vault: $(head -c 200 "$scratch/fetched.csv")"
  kill "$service_pid"
  wait "$service_pid" 2>/dev/null || true
  service_pid=
}

# The program $1 is built hardened: relocations read-only and bound before
# main (-z relro -z now), a stack protector, and checked memory and string
# calls (_FORTIFY_SOURCE).
check_hardening() {
  local binary=$1 segments dynamic symbols
  # Read whole first: grep -q would stop reading early, and under pipefail the
  # writer's broken pipe would count as a failed check.
  segments=$(readelf -lW "$binary")
  dynamic=$(readelf -dW "$binary")
  symbols=$(readelf -W --dyn-syms "$binary")
  grep -q GNU_RELRO <<<"$segments" || fail "$binary: no read-only relocations (RELRO)"
  grep -Eq "BIND_NOW|FLAGS.* NOW" <<<"$dynamic" || fail "$binary: symbols are bound lazily (no -z now)"
  grep -q " __stack_chk_fail" <<<"$symbols" || fail "$binary: no stack protector"
  grep -Eq " __[a-z0-9_]+_chk(@| |$)" <<<"$symbols" || fail "$binary: no checked calls (FORTIFY)"
}

# Checks an installation below prefix $1.
check_tree() {
  local prefix=$1 file size
  while read -r file; do
    [ -f "$prefix/$file" ] || fail "$prefix: $file is missing"
  done < "$expected"
  for program in "${programs[@]}"; do
    [ -x "$prefix/bin/$program" ] || fail "$prefix: bin/$program is not executable"
    check_hardening "$prefix/bin/$program"
  done
  local desktop="$prefix/share/applications/$app_id.desktop"
  desktop-file-validate "$desktop"
  appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml"
  grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry does not name the icon $app_id"
  for file in "$prefix"/share/icons/hicolor/*x*/apps/"$app_id".png; do
    size=$(basename "$(dirname "$(dirname "$file")")")
    [ "$(png_size "$file")" = "$size" ] || fail "$file is $(png_size "$file"), not $size"
  done
  head -c 200 "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" | grep -q "<svg" ||
    fail "the scalable icon is not an SVG file"
}

if [[ " ${programs[*]} " == *" fobbet "* ]]; then
  grep -qx "Exec=fobbet" "packaging/$app_id.desktop" || fail "the desktop entry does not start fobbet"
else
  echo "check-package: the windowed program is not built yet; bin/fobbet is not checked"
fi

echo "== cmake --install"
cmake --install build --prefix "$scratch/stage" >/dev/null
check_tree "$scratch/stage"

echo "== .deb"
rm -rf build/packaging/deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/packaging/deb/fobbet_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = fobbet ] || fail "$deb: wrong package name"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libcurl4 libwxbase3.2; do
  [[ "$depends" == *"$library"* ]] || fail "$deb: Depends lacks $library ($depends)"
done
dpkg-deb -x "$deb" "$scratch/deb"
check_tree "$scratch/deb/usr"
echo "Depends: $depends"

if [ -n "$SUDO" ] && ! sudo -n true 2>/dev/null; then
  echo "check-package: not root and no password-less sudo; the .deb was not installed"
  exit 0
fi
echo "== apt-get install ./$(basename "$deb")"
installed_by_us=1
$SUDO apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$PWD/$deb" >/dev/null
check_tree /usr
for program in "${programs[@]}"; do
  if ldd "/usr/bin/$program" | grep -q "not found"; then
    fail "/usr/bin/$program misses libraries: $(ldd "/usr/bin/$program" | grep "not found")"
  fi
done
/usr/bin/fobbet-cli --help >/dev/null || fail "the installed fobbet-cli does not start"
installed_fetches
$SUDO apt-get remove -y -qq -o DPkg::Lock::Timeout=300 --purge fobbet >/dev/null
installed_by_us=
[ ! -e /usr/bin/fobbet-cli ] || fail "removing the package left /usr/bin/fobbet-cli"
echo "check-package: the installed tree and the .deb are complete; the .deb installs and removes cleanly"
