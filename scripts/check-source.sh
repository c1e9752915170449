#!/usr/bin/env bash
# Checks the source tree's shape, which the compiler alone does not enforce:
#  - every C++ file is formatted as .clang-format says;
#  - the layers below the windows never include a window header, and
#    platform/ includes nothing else of the project;
#  - no product source file is longer than 700 lines.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
product_dirs=(app cli crypto messaging net platform ui vault)
headless_dirs=(app crypto messaging net platform vault)
max_lines=700

mapfile -t cxx_files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${cxx_files[@]}"; then
  echo "check-source: files above are not formatted; run: git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
  status=1
fi

if git grep -n -E '#include [<"](ui/|wx/(frame|window|dialog|button|textctrl|listctrl|msgdlg|app)\.h)' -- \
  "${headless_dirs[@]/%//*.cpp}" "${headless_dirs[@]/%//*.h}"; then
  echo "check-source: a headless layer includes a window header (above)" >&2
  status=1
fi

if git grep -n -E '#include "' -- 'platform/*.cpp' 'platform/*.h' | grep -v '#include "platform/'; then
  echo "check-source: platform/ includes another part of the project (above)" >&2
  status=1
fi

for dir in "${product_dirs[@]}"; do
  while IFS= read -r file; do
    lines=$(wc -l <"$file")
    if [ "$lines" -gt "$max_lines" ]; then
      echo "check-source: $file has $lines lines (at most $max_lines)" >&2
      status=1
    fi
  done < <(git ls-files "$dir/*.cpp" "$dir/*.h")
done

exit "$status"
