#!/usr/bin/env bash
# Installs what is missing, configures and builds under one preset (default: default): everything,
# or only the targets named after the preset.
set -euo pipefail
preset=${1:-default}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
if [ -f tests/e2e/package.json ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund --silent)
fi
cmake --preset "$preset"
[ $# -eq 0 ] || set -- --target "$@"
cmake --build --preset "$preset" -j "$(nproc)" "$@"
