#!/usr/bin/env bash
# The Windows leg: installs what is missing, cross-builds with mingw-w64 and runs the tests under
# Wine, in a fresh Wine prefix of the build tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
cmake --preset windows
cmake --build --preset windows -j "$(nproc)"
ctest --preset windows -j "$(nproc)" --timeout 300
