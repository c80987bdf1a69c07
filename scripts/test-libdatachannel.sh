#!/usr/bin/env bash
# The project against the real libdatachannel: builds the reference copy into a prefix inside the
# build tree (kept while its stamp matches the source), configures the project against it with
# BRIDGE_RTC=system in a build directory of its own, and runs rtc's interface tests, the streaming
# library's tests and the browser tests there. LIBDATACHANNEL_SOURCE overrides where the source is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}
source=${LIBDATACHANNEL_SOURCE:-$root/../shared/reference/libdatachannel-0.22.6}
prefix=$root/build/libdatachannel-prefix
reference_build=$root/build/libdatachannel-reference
build=$root/build/with-libdatachannel

if [ ! -f "$source/CMakeLists.txt" ]; then
  echo "test-libdatachannel: no libdatachannel source at $source (set LIBDATACHANNEL_SOURCE)" >&2
  exit 1
fi
source=$(cd "$source" && pwd)

bash scripts/setup.sh
if [ -f tests/e2e/package.json ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund --silent)
fi

stamp="$source $(cksum <"$source/CMakeLists.txt")"
if [ "$(cat "$prefix/.source" 2>/dev/null)" != "$stamp" ]; then
  rm -rf "$prefix" "$reference_build"
  cmake -S "$source" -B "$reference_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DUSE_NICE=ON -DUSE_SYSTEM_SRTP=ON -DUSE_SYSTEM_USRSCTP=ON -DNO_EXAMPLES=ON -DNO_TESTS=ON \
    -DNO_WEBSOCKET=ON -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --build "$reference_build" -j "$jobs" --target install
  echo "$stamp" >"$prefix/.source"
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIDGE_RTC=system \
  -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$build" -j "$jobs"
# Folders rather than names: whatever tests these folders gain later run here too.
for dir in tests/rtc tests/streaming tests/e2e; do
  ctest --test-dir "$build/$dir" -j "$jobs" --timeout 300 --output-on-failure --no-tests=error
done
