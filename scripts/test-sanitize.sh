#!/usr/bin/env bash
# The headless tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# CI fails on a warning in our own code; elsewhere warnings are only shown.
werror=OFF
if [ "${CI:-}" = true ]; then
  werror=ON
fi
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DFOBBET_SANITIZE=ON -DFOBBET_BENCH=OFF -DFOBBET_WERROR="$werror" >/dev/null
cmake --build build-sanitize -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" -L headless
