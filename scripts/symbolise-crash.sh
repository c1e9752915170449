#!/usr/bin/env bash
# Prints the functions and source lines of the stack in a crash report
# ("ts.dmp" in ~/.local/state/fobbet/), looked up with addr2line in the modules
# it names. The modules must be the builds the report's build ids name (with
# their debug information for file names and lines).
set -euo pipefail
report="${1:?usage: symbolise-crash.sh REPORT}"

# Return addresses point after their call: all frames but the first are
# looked up one byte earlier. A frame outside any module (a call through a
# null or dangling pointer stops there) is printed as it stands.
grep -E '^#[0-9]+ 0x[0-9a-f]+( |$)' "$report" | while read -r index address place; do
  if [ -z "$place" ]; then
    echo "$index $address"
    continue
  fi
  module="${place%+0x*}"
  offset=$((${place##*+}))
  if [ "$index" != "#0" ]; then offset=$((offset - 1)); fi
  if [ "$module" = "$place" ] || [ ! -r "$module" ]; then
    echo "$index $address $place"
    continue
  fi
  where=$(addr2line -f -C -e "$module" "$(printf '0x%x' "$offset")" | paste -sd ' ')
  echo "$index $address $place  $where"
done
