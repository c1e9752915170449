#!/usr/bin/env bash
# The program's main job until the windows exist: build everything, make a
# sample data file and open it with fobbet-cli, printing the vault as CSV.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

email="sample@fobbet.example"
password="correct horse battery staple"
sample=build/sample/sample_tsn.xml
mkdir -p build/sample
build/tools/generator/fobbet-gen --email "$email" --password "$password" --sites 25 --form xml --out "$sample"

# The master password goes in on standard input, never on fobbet-cli's command line.
printf '%s\n' "$password" | build/cli/fobbet-cli export --email "$email" "$sample"
# The CSV ends without a line break; keep the prompt on its own line.
if [ -t 1 ]; then echo; fi
