#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test under one preset (default: default).
set -euo pipefail
preset=${1:-default}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/build.sh "$preset"
ctest --preset "$preset" -j "$(nproc)" --timeout 300
